#include "kestrel/record_writer.hpp"

#include <array>
#include <cstddef>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace kestrel {

bool record_writer::write(const record_data& data, const record_target& target,
                          std::string& error) const {
    std::string warnings;
    return write(data, target, error, warnings);
}

bool record_writer::write(const record_data& data, const record_target& target, std::string& error,
                          std::string& warnings) const {
    return call(record_kind_transmitter, sizeof(record_data), &data, target, error, warnings);
}

bool record_writer::write(const site_record_data& data, const record_target& target,
                          std::string& error, std::string& warnings) const {
    return call(record_kind_site, sizeof(site_record_data), &data, target, error, warnings);
}

bool record_writer::call(int kind, std::size_t size, const void* data, const record_target& target,
                         std::string& error, std::string& warnings) const {
    std::array<char, 4096> message{};
    const int status = entry_(record_abi_version, kind, size, data, target.path.c_str(),
                              target.picture_dir.c_str(), target.overwrite ? 1 : 0, message.data(),
                              message.size());
    if (status != 0) {
        error = message.data();
        if (error.empty()) {
            error = target.path + ": the record could not be written";
        }
        return false;
    }
    warnings = message.data();
    return true;
}

namespace {

// Marks the object this loader is linked into: the program, for the command line.
const char anchor = 0;

// The folders the dynamic loader searches for a library this object needs, in its order:
// LD_LIBRARY_PATH, then the object's run path with $ORIGIN expanded, then the system's.
// Asked for explicitly, since a dlopen interposed (as by the address sanitizer) would search
// on behalf of another object, without this one's run path.
std::vector<std::string> search_path() {
    Dl_info info{};
    void* self = nullptr;
    if (::dladdr1(&anchor, &info, &self, RTLD_DL_LINKMAP) == 0 || self == nullptr) {
        return {};
    }
    Dl_serinfo size{};
    if (::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0) {
        return {};
    }
    std::vector<std::max_align_t> storage((size.dls_size / sizeof(std::max_align_t)) + 1);
    auto* list = reinterpret_cast<Dl_serinfo*>(storage.data());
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

} // namespace

std::optional<record_writer> load_record_writer(std::string& error) {
    // Never unloaded, since Qt cannot be.
    void* module = nullptr;
    std::string first_failure;
    for (const std::string& folder : search_path()) {
        const std::string candidate = folder + "/" + record_module_name;
        if (::access(candidate.c_str(), F_OK) != 0) {
            continue;
        }
        module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (module != nullptr) {
            break;
        }
        if (first_failure.empty()) {
            const char* why = ::dlerror();
            first_failure = why != nullptr ? why : candidate;
        }
    }
    if (module == nullptr) {
        error = "cannot load the record module: " +
                (first_failure.empty() ? std::string(record_module_name) + " not found"
                                       : first_failure);
        return std::nullopt;
    }
    void* symbol = ::dlsym(module, record_entry_name);
    if (symbol == nullptr) {
        error = std::string("the record module has no entry point ") + record_entry_name;
        return std::nullopt;
    }
    const auto entry = reinterpret_cast<kestrel_record_write_fn>(symbol);
    std::array<char, 1024> message{};
    if (entry(record_abi_version, record_kind_transmitter, sizeof(record_data), nullptr, nullptr,
              nullptr, 0, message.data(), message.size()) != 0) {
        error = message.data();
        return std::nullopt;
    }
    return record_writer(entry);
}

} // namespace kestrel
