/*
 * Names the folder for temporary files and opens scratch files in it or another folder. A scratch
 * file lives only as long as its descriptor, so callers have nothing to delete; a negative result
 * means failure.
 */
#include "kestrel/temporary_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#ifdef _WIN32
#include "windows_text.hpp"

#include <array>
#include <atomic>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kestrel::platform {

#ifdef _WIN32
std::string temporary_folder() {
    std::array<wchar_t, MAX_PATH + 1> buffer{};
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // For a buffer that is too small the call returns the size it needs, which is above the
    // buffer's own.
    if (n == 0 || n > buffer.size()) {
        return ".";
    }
    std::string folder = detail::narrow({buffer.data(), n});
    // Three characters stay, so that "C:\" keeps its slash; "C:" alone would mean the current
    // folder of that drive.
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

int open_scratch_file(const std::string& folder, const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    // Removed by the system when the last descriptor closes: an open file cannot be unlinked.
    const int flags =
        _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY | _O_SHORT_LIVED;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "\\" + prefix + "-" + std::to_string(::_getpid()) + "-" +
                                 std::to_string(::GetTickCount64()) + "-" +
                                 std::to_string(counter.fetch_add(1));
        const int fd = ::_wopen(detail::wide(name).c_str(), flags, _S_IREAD | _S_IWRITE);
        // Only a taken name is worth another try, with the next counter value; other errors return
        // at once.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}
#else
std::string temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int open_scratch_file(const std::string& folder, const std::string& prefix) {
    std::string pattern = folder + "/" + prefix + "-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so pattern must be writable and then
    // holds the name that unlink needs.
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::unlink(pattern.c_str());
    }
    return fd;
}
#endif

} // namespace kestrel::platform
