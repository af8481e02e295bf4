/*
 * Tells tests what the system supports, makes named pipes and reports how many bytes the process
 * has read, so that tests can adapt to the platform.
 */
#include "kestrel/test_support.hpp"

#include <cerrno>
#ifdef _WIN32
#include <windows.h>
#else
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrel::platform {

#ifdef _WIN32
bool make_named_pipe(const std::string& /*path*/) {
    errno = ENOSYS;
    return false;
}

bool has_symbolic_links() {
    return false;
}

bool folder_modes_bind() {
    return false;
}

std::optional<long long> bytes_read_so_far() {
    IO_COUNTERS counters{};
    if (::GetProcessIoCounters(::GetCurrentProcess(), &counters) == 0) {
        return std::nullopt;
    }
    return static_cast<long long>(counters.ReadTransferCount);
}
#else
bool make_named_pipe(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

bool has_symbolic_links() {
    return true;
}

bool folder_modes_bind() {
    // Root passes permission checks whatever a folder's mode says.
    return ::geteuid() != 0;
}

std::optional<long long> bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Each entry is a key with its colon and a number, such as "rchar: 4096"; rchar counts bytes
    // that read calls returned, even from the page cache.
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return std::nullopt;
}
#endif

} // namespace kestrel::platform
