/*
 * Puts the null device in place of standard streams that are closed, so that a file opened later
 * does not take such a number and receive output meant for the stream. It also tells terminals
 * from other descriptors.
 */
#include "kestrel/standard_streams.hpp"

#include "kestrel/unique_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <utility>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kestrel::platform {

#ifdef _WIN32
void prepare_standard_streams() {
    for (const auto& [fd, mode] :
         {std::pair{standard_input, _O_WRONLY}, std::pair{standard_output, _O_RDONLY},
          std::pair{standard_error, _O_RDONLY}}) {
        if (::_get_osfhandle(fd) == -1) {
            unique_fd held(::_open("NUL", mode | _O_BINARY));
            if (held.get() == fd) {
                (void)held.release();
            } else if (held.valid()) {
                ::_dup2(held.get(), fd);
            }
        }
        ::_setmode(fd, _O_BINARY);
    }
}

bool is_terminal(int fd) {
    return ::_isatty(fd) != 0;
}
#else
void prepare_standard_streams() {
    // The modes are the wrong way round on purpose: reading a missing input or writing to a
    // missing output fails instead of seeming to work.
    for (const auto& [fd, mode] :
         {std::pair{standard_input, O_WRONLY}, std::pair{standard_output, O_RDONLY},
          std::pair{standard_error, O_RDONLY}}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            unique_fd held(::open("/dev/null", mode));
            if (held.get() == fd) {
                (void)held.release(); // the lowest free number: the stand-in is in place
            } else if (held.valid()) {
                ::dup2(held.get(), fd);
            }
        }
    }
}

bool is_terminal(int fd) {
    return ::isatty(fd) == 1;
}
#endif

} // namespace kestrel::platform
