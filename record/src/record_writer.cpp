#include "kestrel/record_writer.hpp"

#include <array>
#include <dlfcn.h>

namespace kestrel {

bool record_writer::write(const record_data& data, const record_target& target,
                          std::string& error) const {
    std::array<char, 1024> message{};
    const int status = entry_(record_abi_version, sizeof(record_data), &data, target.path.c_str(),
                              target.picture_dir.c_str(), target.overwrite ? 1 : 0, message.data(),
                              message.size());
    if (status != 0) {
        error = message.data();
        if (error.empty()) {
            error = target.path + ": the record could not be written";
        }
        return false;
    }
    return true;
}

std::optional<record_writer> load_record_writer(std::string& error) {
    // A bare name: the dynamic loader looks in the calling program's run path. Never
    // unloaded, since Qt cannot be.
    void* module = ::dlopen(record_module_name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        const char* why = ::dlerror();
        error = std::string("cannot load the record module: ") + (why ? why : record_module_name);
        return std::nullopt;
    }
    void* symbol = ::dlsym(module, record_entry_name);
    if (symbol == nullptr) {
        error = std::string("the record module has no entry point ") + record_entry_name;
        return std::nullopt;
    }
    const auto entry = reinterpret_cast<kestrel_record_write_fn>(symbol);
    if (entry(record_abi_version, sizeof(record_data), nullptr, nullptr, nullptr, 0, nullptr, 0) !=
        0) {
        error = "the record module belongs to another build of Kestrel";
        return std::nullopt;
    }
    return record_writer(entry);
}

} // namespace kestrel
