#include "kestrel/safe_file.hpp"

#include "kestrel/fd_io.hpp"
#include "kestrel/system_error.hpp"
#include "kestrel/unique_fd.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kestrel {
namespace {

// A name beside the target no other writer in this or another process picks.
std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name.substr(0, 100) + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1)) + ".part";
}

// Moves the finished file into place, refusing to replace anything that is there.
int rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the flag: a hard link fails just as atomically on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

} // namespace

bool write_file_safely(const std::string& path, std::string_view bytes, bool overwrite,
                       std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    if (path.back() == '/') {
        error = path + ": is a folder name, not a file name";
        return false;
    }
    const std::string part = temporary_name(path);
    platform::unique_fd fd(
        ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid()) {
        error = path + ": " + platform::error_text(errno);
        return false;
    }
    std::string write_error;
    std::string close_error;
    const bool written = platform::write_all(fd.get(), bytes, write_error);
    const bool closed = fd.close(close_error);
    if (!written || !closed) {
        ::unlink(part.c_str());
        error = path + ": " + (!written ? write_error : close_error);
        return false;
    }
    const int moved = overwrite ? (::rename(part.c_str(), path.c_str()) == 0 ? 0 : errno)
                                : rename_no_replace(part, path);
    if (moved != 0) {
        ::unlink(part.c_str());
        error = path + ": " +
                (moved == EEXIST ? std::string("exists already") : platform::error_text(moved));
        return false;
    }
    return true;
}

} // namespace kestrel
