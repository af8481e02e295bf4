/*
 * Gives a batch an input it can read more than once, and vets the output folder before records go
 * there. An input is set up by `use` or `spool`, which both leave a descriptor in `fd_` and a byte
 * count in `size_`; `from_start` then rewinds that descriptor for each pass.
 * `prepare_record_folder` makes and tests the folder, then looks up each target path, stopping at
 * the first hard obstacle but gathering files that would be replaced into one message.
 */
#include "record_files.hpp"

#include "kestrel/fd_io.hpp"
#include "kestrel/file_status.hpp"
#include "kestrel/temporary_file.hpp"
#include "records.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <unistd.h>

namespace kestrel::cli {

void rereadable_input::use(int fd, std::size_t size) {
    fd_ = fd;
    size_ = size;
}

bool rereadable_input::spool(std::streambuf& source, const std::string& name, std::ostream& err) {
    const std::string folder = platform::temporary_folder();
    const auto failed = [&](int error_number) {
        err << "kestrel-eirp: cannot keep a copy of " << name << " for the records in '" << folder
            << "': " << std::strerror(error_number) << '\n';
        return false;
    };
    spool_.reset(platform::open_scratch_file(folder, "kestrel-eirp"));
    if (!spool_.valid()) {
        return failed(errno);
    }
    std::array<char, 64U << 10U> buf{};
    try {
        for (;;) {
            const std::streamsize n = source.sgetn(buf.data(), buf.size());
            if (n <= 0) {
                break;
            }
            std::string reason; // named by `failed`, with the folder
            if (!platform::write_all(spool_.get(), {buf.data(), static_cast<std::size_t>(n)},
                                     reason)) {
                return failed(errno);
            }
            // Adds to `size_` without resetting it, so the count is right only on an object that
            // has not been filled before.
            size_ += static_cast<std::size_t>(n);
        }
    } catch (const std::system_error& e) {
        err << "kestrel-eirp: cannot read " << name << ": " << e.code().message() << '\n';
        return false;
    }
    // Set only once the whole copy has succeeded; `spool_` keeps ownership, so `fd_` must not be
    // closed separately.
    fd_ = spool_.get();
    return true;
}

fd_inbuf* rereadable_input::from_start(const std::string& name, std::ostream& err) {
    // The descriptor has one file offset, so rewinding it disturbs a reader still using it. The
    // `emplace` below also destroys the previous buffer, so a pointer from an earlier call is dead
    // once this one succeeds.
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        err << "kestrel-eirp: cannot read " << name << " again: " << std::strerror(errno) << '\n';
        return nullptr;
    }
    return &buf_.emplace(fd_);
}

std::string folder_prefix(const std::string& folder) {
    std::string prefix = folder;
    // The size test keeps a bare root: "out//" ends as "out/", and "///" as "/" rather than "//".
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    if (prefix != "/") {
        prefix += '/';
    }
    return prefix;
}

int prepare_record_folder(const std::string& folder, const std::vector<std::string>& names,
                          bool overwrite, std::ostream& err) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder's presence decides, not `ec`: a path that exists goes on to the tests below, so a
    // plain file gets its own message.
    if (!platform::exists(folder)) {
        err << "kestrel-eirp: cannot make the records folder '" << folder
            << "': " << (ec ? ec.message() : std::string(std::strerror(errno))) << '\n';
        return 2;
    }
    if (!platform::is_folder(folder)) {
        err << "kestrel-eirp: the records folder '" << folder << "' is a file\n";
        return 2;
    }
    if (const int why = platform::folder_takes_files(folder); why != 0) {
        err << "kestrel-eirp: cannot write records in '" << folder << "': " << std::strerror(why)
            << '\n';
        return 2;
    }
    const std::string prefix = folder_prefix(folder);
    std::vector<std::string> shown; // the first few that are taken
    std::size_t taken = 0;
    for (const std::string& file : names) {
        if (file.empty()) {
            continue;
        }
        path_kind kind = path_kind::none;
        std::string error;
        if (!kind_of(prefix + file, kind, error)) {
            err << "kestrel-eirp: cannot look for '" << prefix << file << "': " << error << '\n';
            return 2;
        }
        if (kind == path_kind::folder) {
            err << "kestrel-eirp: '" << prefix << file
                << "' is a folder, which no record replaces; nothing was written\n";
            return 2;
        }
        // The order of the tests matters: `++taken` runs only for a file that may not be replaced,
        // and it counts on past five while `shown` stops there. Seven such files give five names
        // and ", ...".
        if (kind == path_kind::other && !overwrite && ++taken <= 5) {
            shown.push_back(file);
        }
    }
    if (taken > 0) {
        err << "kestrel-eirp: " << taken << (taken == 1 ? " record" : " records")
            << (taken == 1 ? " would replace a file in '" : " would replace files in '") << folder
            << "': ";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            err << (i == 0 ? "" : ", ") << shown[i];
        }
        err << (taken > shown.size() ? ", ..." : "") << "; give --overwrite to replace "
            << (taken == 1 ? "it" : "them") << ". Nothing was written\n";
        return 2;
    }
    return 0;
}

} // namespace kestrel::cli
