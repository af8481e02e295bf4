/*
 * Runs a program in a child process and collects its standard output through a pipe; its error
 * output is left alone.
 */
#include "pdf_tools.hpp"

#include <array>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrel::pdf_tools {

bool can_run() {
    return true;
}

std::string run(const std::vector<std::string>& command, int& status) {
    // Holds for the early returns, when there is no pipe or no child.
    status = -1;
    int out[2];
    if (::pipe(out) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : command) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    std::array<char, 65536> buf{};
    // Reads to the end before waiting: a child with a full pipe would otherwise never exit.
    for (;;) {
        const ssize_t n = ::read(out[0], buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        output.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int wstatus = 0;
    while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // 127 when execvp failed, -1 when a signal ended the child.
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return output;
}

} // namespace kestrel::pdf_tools
