#include "cli.hpp"
#include "fd_stream.hpp"
#include "kestrel/unique_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A standard descriptor the caller closed gets a stand-in that fails as the closed one
// would (reads or writes give EBADF), so that no file opened later takes its number and
// receives the output or feeds the input.
void hold_closed_descriptors() {
    for (const auto& [fd, mode] :
         {std::pair{STDIN_FILENO, O_WRONLY}, std::pair{STDOUT_FILENO, O_RDONLY},
          std::pair{STDERR_FILENO, O_RDONLY}}) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            kestrel::platform::unique_fd held(::open("/dev/null", mode));
            if (held.get() == fd) {
                (void)held.release(); // the lowest free number: the stand-in is in place
            } else if (held.valid()) {
                ::dup2(held.get(), fd);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    hold_closed_descriptors();
    std::ios::sync_with_stdio(false);
    int status = 2;
    bool written = false;
    {
        kestrel::cli::fd_inbuf in_buf(STDIN_FILENO);
        kestrel::cli::fd_outbuf out_buf(STDOUT_FILENO);
        std::istream in(&in_buf);
        std::ostream out(&out_buf);
        try {
            const std::vector<std::string> args(argv + 1, argv + argc);
            status = kestrel::cli::run(args, in, out, std::cerr, ::isatty(STDERR_FILENO) == 1);
        } catch (const std::bad_alloc&) {
            std::cerr << "kestrel-eirp: out of memory\n";
            return 2;
        }
        written = out_buf.error() == 0;
    }
    // Some file systems report a failed write only when the file is closed.
    std::string error;
    if (written && !kestrel::platform::unique_fd(STDOUT_FILENO).close(error) && errno != EINTR &&
        errno != EBADF) {
        std::cerr << "kestrel-eirp: cannot write output: " << error << '\n';
        return 2;
    }
    return status;
}

// The record module's Qt application lives until the process ends, and fontconfig's caches
// with it: not a leak for the leak sanitizer to report, nor to list on stderr.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
