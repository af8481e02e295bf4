/*
 * Finds the folder of the running executable, without a slash at the end and with forward slashes
 * on both branches; a failed query gives an empty string.
 */
#include "kestrel/program_path.hpp"

#ifdef _WIN32
#include "windows_text.hpp"

#include <windows.h>
#else
#include <array>
#include <climits>
#include <unistd.h>
#endif

namespace kestrel::platform {

#ifdef _WIN32
std::string program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        // A cut path fills the whole buffer, so only a count below its size is a full length.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2); // cut short: a long path
    }
    std::string exe = detail::narrow(path);
    for (char& c : exe) {
        if (c == '\\') {
            c = '/';
        }
    }
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}
#else
std::string program_folder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the count it returned sets the length.
    std::string exe(path.data(), static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}
#endif

} // namespace kestrel::platform
