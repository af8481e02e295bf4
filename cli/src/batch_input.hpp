// The input of a batch: opened and told apart (a regular file, whose size is known, or a
// stream), and what its reading can tell about it.
#pragma once

#include "batch.hpp"
#include "csv.hpp"
#include "fd_stream.hpp"
#include "kestrel/unique_fd.hpp"

#include <algorithm>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace kestrel::cli {

struct batch_input {
    std::string name; // as messages name it
    platform::unique_fd file;
    std::optional<fd_inbuf> file_buf;
    std::streambuf* source = nullptr; // the file's buffer or standard input's
    bool regular = false;
    std::size_t regular_size = 0; // of a regular file when opened, to tell that it shrank
};

// Opens the file the options name, or takes standard input for "-"; false, with the reason
// on `err`, when it cannot be read.
bool open_batch_input(const batch_options& options, std::istream& standard_input,
                      batch_input& input, std::ostream& err);

// Why the reading stopped before the end of the input, as a sentence naming it and saying
// how many rows were written (or, without `rows`, that no record was); nothing when it read
// the input whole.
std::optional<std::string> reading_problem(const csv_reader& reader, const std::string& name,
                                           bool regular, std::size_t regular_size,
                                           std::optional<std::size_t> rows);

// "1 row", "2 rows".
std::string count_of(std::size_t n, std::string_view thing);

// Nothing but spaces: a blank line, which carries no row.
inline bool is_blank(std::string_view record, char delimiter) {
    return std::all_of(record.begin(), record.end(),
                       [&](char c) { return c == ' ' || (c == '\t' && delimiter != '\t'); });
}

} // namespace kestrel::cli
