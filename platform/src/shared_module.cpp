/*
 * Loads shared libraries at run time and looks up symbols and files of loaded ones.
 * load_program_module takes the folders from search_path in order, skips those without the file
 * and returns the first candidate that open_module can load. On Windows the one folder is the
 * program's own; elsewhere the dynamic loader reports the list. Handles travel as plain void
 * pointers, which module_symbol accepts, and nothing here unloads them.
 */
#include "kestrel/shared_module.hpp"

#include "kestrel/file_status.hpp"
#include "kestrel/program_path.hpp"

#include <cstddef>
#include <utility>
#include <vector>
#ifdef _WIN32
#include "windows_text.hpp"

#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace kestrel::platform {
namespace {

#ifdef _WIN32
std::vector<std::string> search_path() {
    std::vector<std::string> folders;
    if (std::string folder = program_folder(); !folder.empty()) {
        folders.push_back(std::move(folder));
    }
    return folders;
}

void* open_module(const std::string& path, std::string& failure) {
    // The module's own dependencies from its folder first, as they would be for a program.
    HMODULE module =
        ::LoadLibraryExW(detail::wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        failure =
            path + ": cannot be loaded (Windows error " + std::to_string(::GetLastError()) + ")";
    }
    return reinterpret_cast<void*>(module);
}
#else
// Marks the object this loader is linked into: the program, for the command line.
const char anchor = 0;

// The folders the dynamic loader searches for a library this object needs, in its order:
// LD_LIBRARY_PATH, then the object's run path with $ORIGIN expanded, then the system's.
// Asked for explicitly, since a dlopen interposed (as by the address sanitizer) would search
// on behalf of another object, without this one's run path.
std::vector<std::string> search_path() {
    Dl_info info{};
    void* self = nullptr;
    // The address of anchor leads to the link map of the object that contains it, and dlinfo
    // accepts that link map as a handle.
    if (::dladdr1(&anchor, &info, &self, RTLD_DL_LINKMAP) == 0 || self == nullptr) {
        return {};
    }
    Dl_serinfo size{};
    if (::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return {};
    }
    // Elements of max_align_t align the buffer for Dl_serinfo. The division rounds down, so one
    // more element covers the rest: with 16-byte elements, 100 bytes give 6 + 1 = 7 elements, or
    // 112 bytes.
    std::vector<std::max_align_t> storage((size.dls_size / sizeof(std::max_align_t)) + 1);
    auto* list = reinterpret_cast<Dl_serinfo*>(storage.data());
    // The second dlinfo call needs the size and count from the first one already in the buffer.
    list->dls_size = size.dls_size;
    list->dls_cnt = size.dls_cnt;
    if (::dlinfo(self, RTLD_DI_SERINFO, list) != 0) {
        return {};
    }
    std::vector<std::string> folders;
    for (unsigned i = 0; i < list->dls_cnt; ++i) {
        folders.emplace_back(list->dls_serpath[i].dls_name);
    }
    return folders;
}

void* open_module(const std::string& path, std::string& failure) {
    // RTLD_NOW makes a missing symbol fail here instead of at a later call, and RTLD_NODELETE
    // keeps the module mapped even after a dlclose.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        const char* why = ::dlerror();
        failure = why != nullptr ? why : path;
    }
    return module;
}
#endif

} // namespace

void* load_program_module(const std::string& file_name, std::string& error) {
    std::string first_failure;
    for (const std::string& folder : search_path()) {
        const std::string candidate = folder + "/" + file_name;
        if (!exists(candidate)) {
            continue;
        }
        std::string failure;
        if (void* module = open_module(candidate, failure)) {
            return module;
        }
        // A candidate that fails to load does not end the search; the reason kept is the one from
        // the earliest folder.
        if (first_failure.empty()) {
            first_failure = failure;
        }
    }
    error = first_failure.empty() ? file_name + " not found" : first_failure;
    return nullptr;
}

#ifdef _WIN32
void* load_versioned_library(std::string_view name, int version) {
    const std::string file = std::string(name) + std::to_string(version) + ".dll";
    return reinterpret_cast<void*>(::LoadLibraryW(detail::wide(file).c_str()));
}

std::string loaded_module_file(const std::string& file_name) {
    HMODULE module = ::GetModuleHandleW(detail::wide(file_name).c_str());
    if (module == nullptr) {
        return {};
    }
    // Room for the longest path Windows allows, about 32,767 characters, so no retry is needed. On
    // failure n is 0 and narrow gives an empty string.
    std::wstring path(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    return detail::narrow({path.data(), n});
}

void* module_symbol(void* module, const char* symbol) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), symbol));
}
#else
void* load_versioned_library(std::string_view name, int version) {
    // "foo" and 3 give "libfoo.so.3"; a name without a slash makes dlopen search the library
    // folders itself.
    const std::string file = "lib" + std::string(name) + ".so." + std::to_string(version);
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::string loaded_module_file(const std::string& file_name) {
    // The callback is a plain function pointer and cannot capture, so this pair carries the wanted
    // name in and the path found out.
    std::pair<const std::string*, std::string> search{&file_name, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t /*size*/, void* data) {
            auto* s = static_cast<std::pair<const std::string*, std::string>*>(data);
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const std::size_t slash = name.rfind('/');
            // Only the part after the last slash is compared: "/usr/lib/libfoo.so.3" matches
            // "libfoo.so.3".
            if (name.substr(slash == std::string::npos ? 0 : slash + 1) == *s->first) {
                s->second = name;
                // A value other than zero ends the iteration at the first match.
                return 1;
            }
            return 0;
        },
        &search);
    return search.second;
}

void* module_symbol(void* module, const char* symbol) {
    return ::dlsym(module, symbol);
}
#endif

} // namespace kestrel::platform
