// The files around a batch's records: its input, read twice, and the folder the records go
// to, checked before any is written.
#pragma once

#include "fd_stream.hpp"
#include "kestrel/unique_fd.hpp"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace kestrel::cli {

// The input of a batch as a descriptor that can be read from the start again: a regular
// file as it is, anything else (standard input, a pipe, a device) copied first into a
// temporary file of its own, unlinked as soon as it is made.
class rereadable_input {
public:
    rereadable_input() = default;
    rereadable_input(const rereadable_input&) = delete;
    rereadable_input& operator=(const rereadable_input&) = delete;

    // A regular file, open at `fd` (which stays the caller's), of `size` bytes.
    void use(int fd, std::size_t size);

    // Copies `source` whole into TMPDIR (else /tmp); false with the reason on `err`.
    // `name` names the input in messages.
    bool spool(std::streambuf& source, const std::string& name, std::ostream& err);

    // A fresh buffer over the input from its start; nothing, with the reason on `err`.
    fd_inbuf* from_start(const std::string& name, std::ostream& err);

    [[nodiscard]] std::size_t size() const { return size_; }

private:
    platform::unique_fd spool_; // the copy, when one was made
    int fd_ = -1;
    std::size_t size_ = 0;
    std::optional<fd_inbuf> buf_;
};

// Makes the folder with its parents, and checks that each named record ("" for none) can go
// there without replacing a file (unless `overwrite`) or a folder. 0, or 2 with the reason
// on `err`, nothing written.
int prepare_record_folder(const std::string& folder, const std::vector<std::string>& names,
                          bool overwrite, std::ostream& err);

// The folder as the start of its files' paths: one '/' at its end.
std::string folder_prefix(const std::string& folder);

} // namespace kestrel::cli
