// Work on a run of items shared among threads so that the result is the same however many
// threads there are: the items are cut into a fixed number of contiguous chunks, each with
// a slot of its own, and the caller reads the slots in chunk order.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <vector>

namespace kestrel::cli {

class ordered_runner {
public:
    // Items [first, last) of chunk `chunk`, whose state and output are the chunk's alone.
    using chunk_work = std::function<void(unsigned chunk, std::size_t first, std::size_t last)>;
    // Told how many threads started, when fewer than the chunks could.
    using shortage_note = std::function<void(unsigned started, unsigned wanted)>;

    // `chunks`: how many chunks a run cuts its items into, and the most threads it uses
    // (at least 1).
    explicit ordered_runner(unsigned chunks, shortage_note on_shortage = {});

    [[nodiscard]] unsigned chunks() const { return chunks_; }

    // Does `work` once for every chunk of `count` items (some chunks may be empty), on the
    // calling thread and up to chunks() - 1 others, and returns when all are done. An
    // exception from a chunk is thrown here once every chunk has ended, the first chunk's
    // first. A thread that cannot start lowers the number of threads for good; the chunks
    // are the same.
    void run(std::size_t count, const chunk_work& work);

private:
    unsigned chunks_;
    unsigned thread_limit_;
    shortage_note on_shortage_;
    std::vector<std::exception_ptr> thrown_;
};

} // namespace kestrel::cli
