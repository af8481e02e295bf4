/*
 * Binds a batch's input to one stream buffer and turns the ways reading can end early into
 * messages. Opening records whether the input is a regular file and its size then; after the
 * reading, those values let a short read be told from a normal end.
 */
#include "batch_input.hpp"

#include "kestrel/file_open.hpp"
#include "kestrel/file_status.hpp"

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

namespace kestrel::cli {

bool open_batch_input(const batch_options& options, std::istream& standard_input,
                      batch_input& input, std::ostream& err) {
    const bool from_stdin = options.file == "-";
    input.name = from_stdin ? "standard input" : "'" + options.file + "'";
    input.source = standard_input.rdbuf();
    if (from_stdin) {
        return true;
    }
    // Opened as it is, so that a pipe, a FIFO or /dev/stdin is read like standard input.
    input.file.reset(platform::open_to_read(options.file));
    if (!input.file.valid()) {
        err << "kestrel-eirp: cannot read " << input.name << ": "
            << (errno == EISDIR ? "it is a directory" : std::strerror(errno)) << '\n';
        return false;
    }
    platform::open_file_info info;
    // Opening a directory for reading can succeed, so the type is checked here too. If the query
    // fails, `regular` stays false and the size check is skipped.
    if (platform::info_of(input.file.get(), info)) {
        if (info.type == platform::path_type::folder) {
            err << "kestrel-eirp: cannot read " << input.name << ": it is a directory\n";
            return false;
        }
        input.regular = info.type == platform::path_type::file;
        input.regular_size = static_cast<std::size_t>(info.size);
    }
    // `source` points into `input` itself, so `input` must stay in place while it is read.
    input.source = &input.file_buf.emplace(input.file.get());
    return true;
}

std::optional<std::string> reading_problem(const csv_reader& reader, const std::string& name,
                                           bool regular, std::size_t regular_size,
                                           std::optional<std::size_t> rows) {
    // Tests whether `rows` is present, not its value: a count of 0 gives "after 0 rows".
    if (reader.too_long()) {
        return name + ", line " + std::to_string(reader.line()) + ": record longer than " +
               std::to_string(csv_reader::max_record >> 20U) + " MiB; " +
               (rows ? "the run stopped after " + count_of(*rows, "row")
                     : std::string("no record was written"));
    }
    if (reader.error()) {
        return "reading " + name +
               (rows ? " failed after " + count_of(*rows, "row") + ": " + reader.error().message()
                     : " failed: " + reader.error().message() + "; no record was written");
    }
    // Comes last because the stops above also leave bytes unread. Reading 900 of 1000 bytes is
    // reported; a file that grew is not.
    if (regular && reader.bytes_read() < regular_size) {
        return name + " shrank while it was read (" + std::to_string(reader.bytes_read()) + " of " +
               std::to_string(regular_size) + " bytes): rows may be missing";
    }
    return std::nullopt;
}

std::string count_of(std::size_t n, std::string_view thing) {
    return std::to_string(n) + ' ' + std::string(thing) + (n == 1 ? "" : "s");
}

} // namespace kestrel::cli
