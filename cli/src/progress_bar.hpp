// A batch's progress on stderr: a bar by bytes when the input's size is known, and the rows
// done, redrawn at most five times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>

namespace kestrel::cli {

class progress_bar {
public:
    // `on`: drawn at all; `total_bytes`: the input's size, 0 when it is not known.
    progress_bar(std::ostream& err, bool on, std::size_t total_bytes)
        : err_(err), on_(on), total_(total_bytes), last_(std::chrono::steady_clock::now()) {}

    // `final`: drawn whatever the time, and the line ended.
    void update(std::size_t rows, std::size_t bytes, bool final = false);

private:
    std::ostream& err_;
    bool on_;
    std::size_t total_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace kestrel::cli
