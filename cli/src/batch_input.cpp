#include "batch_input.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <ostream>
#include <sys/stat.h>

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
    input.file.reset(::open(options.file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.file.valid()) {
        err << "kestrel-eirp: cannot read " << input.name << ": " << std::strerror(errno) << '\n';
        return false;
    }
    struct stat st {};
    if (::fstat(input.file.get(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            err << "kestrel-eirp: cannot read " << input.name << ": it is a directory\n";
            return false;
        }
        input.regular = S_ISREG(st.st_mode);
        input.regular_size = input.regular ? static_cast<std::size_t>(st.st_size) : 0;
    }
    input.source = &input.file_buf.emplace(input.file.get());
    return true;
}

std::optional<std::string> reading_problem(const csv_reader& reader, const std::string& name,
                                           bool regular, std::size_t regular_size,
                                           std::optional<std::size_t> rows) {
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
