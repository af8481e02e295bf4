#include "kestrel/safe_file.hpp"

#include "kestrel/fd_io.hpp"
#include "kestrel/system_error.hpp"
#include "kestrel/unique_fd.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <utility>
#ifdef _WIN32
#include "windows_text.hpp"

#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kestrel {
namespace {

#ifdef _WIN32
constexpr const char* separators = "/\\";

int process_id() {
    return ::_getpid();
}

// Made new, never through an existing name; binary, and not inherited by child processes.
int create_new(const std::string& path) {
    const int fd =
        ::_wopen(platform::detail::wide(path).c_str(),
                 _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    // Windows says "not found" for a folder that is a file, where Linux says what it is.
    if (fd < 0 && errno == ENOENT) {
        const std::size_t slash = path.find_last_of(separators);
        const DWORD parent =
            slash == std::string::npos
                ? INVALID_FILE_ATTRIBUTES
                : ::GetFileAttributesW(platform::detail::wide(path.substr(0, slash)).c_str());
        if (parent != INVALID_FILE_ATTRIBUTES && (parent & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            errno = ENOTDIR;
        }
    }
    return fd;
}

void remove_file(const std::string& path) {
    ::_wunlink(platform::detail::wide(path).c_str());
}

// MoveFileEx without the flag to replace fails on a taken name, as one step.
int move_into_place(const std::string& from, const std::string& to, bool overwrite) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(platform::detail::wide(from).c_str(), platform::detail::wide(to).c_str(),
                      flags) != 0) {
        return 0;
    }
    return platform::detail::errno_from_last_error();
}
#else
constexpr const char* separators = "/";

int process_id() {
    return static_cast<int>(::getpid());
}

int create_new(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

void remove_file(const std::string& path) {
    ::unlink(path.c_str());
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

int move_into_place(const std::string& from, const std::string& to, bool overwrite) {
    if (overwrite) {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    return rename_no_replace(from, to);
}
#endif

// A name beside the target no other writer in this or another process picks.
std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.find_last_of(separators);
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name.substr(0, 100) + "." + std::to_string(process_id()) + "." +
           std::to_string(counter.fetch_add(1)) + ".part";
}

// Writes the pieces one after another through a temporary file beside `path`, then renames
// it into place.
bool write_pieces(const std::string& path, const std::function<bool(std::string_view&)>& next,
                  bool overwrite, std::string& error) {
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    if (std::string_view(separators).find(path.back()) != std::string_view::npos) {
        error = path + ": is a folder name, not a file name";
        return false;
    }
    const std::string part = temporary_name(path);
    platform::unique_fd fd(create_new(part));
    if (!fd.valid()) {
        error = path + ": " + platform::error_text(errno);
        return false;
    }
    std::string write_error;
    std::string close_error;
    bool written = true;
    try {
        for (std::string_view piece; written && next(piece);) {
            written = platform::write_all(fd.get(), piece, write_error);
        }
    } catch (...) {
        static_cast<void>(fd.close(close_error)); // Windows removes no open file
        remove_file(part);
        throw;
    }
    const bool closed = fd.close(close_error);
    if (!written || !closed) {
        remove_file(part);
        error = path + ": " + (!written ? write_error : close_error);
        return false;
    }
    const int moved = move_into_place(part, path, overwrite);
    if (moved != 0) {
        remove_file(part);
        error = path + ": " +
                (moved == EEXIST ? std::string("exists already") : platform::error_text(moved));
        return false;
    }
    return true;
}

} // namespace

bool write_file_safely(const std::string& path, std::string_view bytes, bool overwrite,
                       std::string& error) {
    bool given = false;
    return write_pieces(
        path,
        [&](std::string_view& piece) {
            piece = bytes;
            return !std::exchange(given, true);
        },
        overwrite, error);
}

bool write_file_safely(const std::string& path, const std::vector<std::string>& pieces,
                       bool overwrite, std::string& error) {
    std::size_t i = 0;
    return write_pieces(
        path,
        [&](std::string_view& piece) {
            if (i == pieces.size()) {
                return false;
            }
            piece = pieces[i++];
            return true;
        },
        overwrite, error);
}

bool write_file_safely(const std::string& path, const std::function<bool(std::string_view&)>& next,
                       bool overwrite, std::string& error) {
    return write_pieces(path, next, overwrite, error);
}

} // namespace kestrel
