// Loading a module of the program's own, or a system library, at run time, and the mark
// that makes a module's entry point visible to the program that loads it.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32
#define KESTREL_MODULE_EXPORT __declspec(dllexport)
#else
#define KESTREL_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace kestrel::platform {

#ifdef _WIN32
inline constexpr std::string_view module_suffix = ".dll";
#else
inline constexpr std::string_view module_suffix = ".so";
#endif

// Loads `file_name` from the first folder of the program's own search path that holds it:
// on Linux LD_LIBRARY_PATH, the program's run path, then the system's folders; on Windows
// the program's folder, whose libraries then serve the module too. Never unloaded. Null
// with the reason in `error`.
void* load_program_module(const std::string& file_name, std::string& error);

// The system's library of ICU-style `name` and major `version` ("icuuc", 72), loaded as the
// system finds libraries, or null; never unloaded.
void* load_versioned_library(std::string_view name, int version);

// The file from which a module of this file name was loaded into the process; empty while
// none is.
std::string loaded_module_file(const std::string& file_name);

// The address of `symbol` in a loaded module, or null.
void* module_symbol(void* module, const char* symbol);

} // namespace kestrel::platform
