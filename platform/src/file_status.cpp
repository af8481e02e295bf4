/*
 * Answers questions about paths and descriptors from the system's own records, with one set of
 * functions for Windows and one for POSIX systems. Types come from file attributes or stat modes
 * and are reduced to path_type; sameness comes from comparing the identity the file system gives a
 * file, not its name. Nothing is kept between calls, so an answer holds only for the moment it was
 * asked. Failures come back as false or an errno value, and on Windows the path functions
 * translate the last system error into errno themselves.
 */
#include "kestrel/file_status.hpp"

#include <cerrno>
#include <sys/stat.h>
#ifdef _WIN32
#include "windows_text.hpp"

#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kestrel::platform {
namespace {

#ifdef _WIN32
// The volume and index that name a file: Windows' stat gives no inode number.
struct file_id {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
};

// Fails on an invalid handle before asking the system, so a failed _get_osfhandle makes same_file
// answer false.
bool id_of(HANDLE handle, file_id& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || ::GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool id_of(const std::string& path, file_id& id) {
    // Backup semantics, so that a folder opens too.
    HANDLE handle = ::CreateFileW(detail::wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The identity is read while the handle is open, and the handle is closed whether or not that
    // worked.
    const bool got = id_of(handle, id);
    ::CloseHandle(handle);
    return got;
}

// All three parts must match: an index says nothing without its volume, and its two halves make
// one number.
bool same(const file_id& a, const file_id& b) {
    return a.volume == b.volume && a.high == b.high && a.low == b.low;
}

DWORD attributes(const std::string& path) {
    return ::GetFileAttributesW(detail::wide(path).c_str());
}
#endif

} // namespace

#ifdef _WIN32
bool type_at(const std::string& path, path_type& type) {
    const DWORD a = attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) {
        errno = detail::errno_from_last_error();
        if (errno == ENOENT) {
            type = path_type::none;
            return true;
        }
        return false;
    }
    // The reparse test comes first because a link to a folder has both attributes set: tested the
    // other way round, it would be reported as a folder.
    type = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? path_type::link
           : (a & FILE_ATTRIBUTE_DIRECTORY) != 0   ? path_type::folder
                                                   : path_type::file;
    return true;
}

// A link to a folder carries the folder attribute itself; the attributes also take a name
// that ends in a separator, which the C runtime's stat refuses.
bool is_folder(const std::string& path) {
    const DWORD a = attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool exists(const std::string& path) {
    if (attributes(path) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    errno = detail::errno_from_last_error(); // for the caller's message, as access(2) sets it
    return false;
}

int folder_takes_files(const std::string& folder) {
    const DWORD a = attributes(folder);
    if (a == INVALID_FILE_ATTRIBUTES) {
        return detail::errno_from_last_error();
    }
    return (a & FILE_ATTRIBUTE_DIRECTORY) == 0 ? ENOTDIR : 0;
}

bool info_of(int fd, open_file_info& info) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) {
        return false;
    }
    info.type = (st.st_mode & _S_IFMT) == _S_IFREG   ? path_type::file
                : (st.st_mode & _S_IFMT) == _S_IFDIR ? path_type::folder
                                                     : path_type::other;
    // The size stays 0 for whatever is not a regular file, as st_size has no dependable meaning
    // there.
    info.size = info.type == path_type::file ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

bool same_file(const std::string& path, int fd) {
    file_id a;
    file_id b;
    return id_of(path, a) && id_of(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), b) && same(a, b);
}

bool same_file(const std::string& a, const std::string& b) {
    file_id x;
    file_id y;
    return id_of(a, x) && id_of(b, y) && same(x, y);
}
#else
bool type_at(const std::string& path, path_type& type) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is still a link here, while
    // exists, which follows it, says false.
    if (::lstat(path.c_str(), &st) != 0) {
        // Only ENOENT means nothing is there. A path that runs through a regular file, such as
        // "a.txt/b", fails with ENOTDIR and returns false instead.
        if (errno == ENOENT) {
            type = path_type::none;
            return true;
        }
        return false;
    }
    type = S_ISLNK(st.st_mode)   ? path_type::link
           : S_ISDIR(st.st_mode) ? path_type::folder
           : S_ISREG(st.st_mode) ? path_type::file
                                 : path_type::other;
    return true;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

int folder_takes_files(const std::string& folder) {
    // Making an entry in a folder takes write permission on it and search permission too, so both
    // are asked for in one call.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

bool info_of(int fd, open_file_info& info) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    // There is no link case, as fstat describes what was opened; a pipe or a terminal comes out as
    // other.
    info.type = S_ISREG(st.st_mode)   ? path_type::file
                : S_ISDIR(st.st_mode) ? path_type::folder
                                      : path_type::other;
    info.size = info.type == path_type::file ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

bool same_file(const std::string& path, int fd) {
    struct stat a {};
    struct stat b {};
    // Inode numbers repeat between file systems, so the device must match too. stat follows links,
    // so a link to the open file counts as that file, as does another hard link to it.
    return ::stat(path.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}
#endif

} // namespace kestrel::platform
