#include "kestrel/file_open.hpp"

#include <cerrno>
#include <fcntl.h>
#ifdef _WIN32
#include "kestrel/file_status.hpp"
#include "windows_text.hpp"

#include <io.h>
#endif

namespace kestrel::platform {

#ifdef _WIN32
int open_to_read(const std::string& path, bool /*never_block*/) {
    const int fd = ::_wopen(detail::wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    // Windows refuses to open a folder with EACCES, which would read as a permission problem.
    if (fd < 0 && errno == EACCES && is_folder(path)) {
        errno = EISDIR;
    }
    return fd;
}
#else
int open_to_read(const std::string& path, bool never_block) {
    if (!never_block) {
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}
#endif

} // namespace kestrel::platform
