// Runs a command and prints its wall time in seconds and its peak resident memory in KiB:
// "SECONDS KIB". Standard output of the command goes to /dev/null, or to the file that
// MEASURE_STDOUT names (created or emptied), to weigh writing to a real file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure COMMAND [ARG...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const char* path = std::getenv("MEASURE_STDOUT");
        const int sink = path != nullptr && *path != '\0'
                             ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)
                             : open("/dev/null", O_WRONLY);
        if (sink < 0) {
            _exit(127);
        }
        dup2(sink, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
