#include "cli.hpp"
#include "fd_stream.hpp"
#include "kestrel/standard_streams.hpp"
#include "kestrel/unique_fd.hpp"

#include <cerrno>
#include <iostream>
#include <new>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    namespace platform = kestrel::platform;
    platform::prepare_standard_streams();
    std::ios::sync_with_stdio(false);
    int status = 2;
    bool written = false;
    {
        kestrel::cli::fd_inbuf in_buf(platform::standard_input);
        kestrel::cli::fd_outbuf out_buf(platform::standard_output);
        std::istream in(&in_buf);
        std::ostream out(&out_buf);
        try {
            const std::vector<std::string> args(argv + 1, argv + argc);
            status = kestrel::cli::run(args, in, out, std::cerr,
                                       platform::is_terminal(platform::standard_error));
        } catch (const std::bad_alloc&) {
            std::cerr << "kestrel-eirp: out of memory\n";
            return 2;
        }
        written = out_buf.error() == 0;
    }
    // Some file systems report a failed write only when the file is closed.
    std::string error;
    if (written && !platform::unique_fd(platform::standard_output).close(error) && errno != EINTR &&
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
