/*
 * Writes a file so that its name never shows half-written content. The bytes go to a new temporary
 * file in the target's folder, which is moved to the final name once written and closed; a failure
 * before that leaves an existing target untouched.
 */
#include "record_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace kestrel {
namespace {

std::string reason(int error_number) {
    return std::generic_category().message(error_number);
}

// A name beside the target no other writer in this or another process picks.
std::string temporary_name(const std::string& path) {
    // The process number separates processes, and the atomic counter separates threads and
    // successive calls within one.
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    // The same folder, because a rename cannot cross file systems.
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name.substr(0, 100) + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1)) + ".part";
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // May take fewer bytes than offered, so the rest is offered again.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of nothing sets no errno, and the caller would report a stale one.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Moves the finished file into place, refusing to replace anything that is there.
int rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only a missing flag or system call leads to the fallback; other errors, such as a taken
    // name, are final.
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
    // O_EXCL makes the open fail if the name exists.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = path + ": " + reason(errno);
        return false;
    }
    const bool written = write_all(fd, bytes);
    // Saved at once, since close and unlink may change errno.
    const int write_errno = errno;
    // Some file systems report a failed write only on closing.
    const bool closed = ::close(fd) == 0;
    const int close_errno = errno;
    if (!written || !closed) {
        ::unlink(part.c_str());
        error = path + ": " + reason(!written ? write_errno : close_errno);
        return false;
    }
    const int moved = overwrite ? (::rename(part.c_str(), path.c_str()) == 0 ? 0 : errno)
                                : rename_no_replace(part, path);
    if (moved != 0) {
        ::unlink(part.c_str());
        error = path + ": " + (moved == EEXIST ? std::string("exists already") : reason(moved));
        return false;
    }
    return true;
}

} // namespace kestrel
