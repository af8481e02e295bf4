/*
 * Hands record data to a module loaded at run time, through one plain function pointer.
 * load_record_writer() loads the module, finds its entry point and makes a trial call, and only
 * then returns a record_writer holding that pointer. The write() overloads all end in call(),
 * which passes the kind and size of the data and turns the status into a bool with texts.
 */
#include "kestrel/record_writer.hpp"

#include "kestrel/shared_module.hpp"

#include <array>
#include <cstddef>

namespace kestrel {

// For callers that want no warnings; they are dropped here.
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

// `kind` and `size` must describe the struct behind the untyped pointer, as the compiler cannot
// check it. The one message buffer serves both outcomes: on failure it fills `error`, on success
// `warnings`, and the other string is left untouched.
bool record_writer::call(int kind, std::size_t size, const void* data, const record_target& target,
                         std::string& error, std::string& warnings) const {
    std::array<char, 4096> message{};
    const int status = entry_(record_abi_version, kind, size, data, target.path.c_str(),
                              target.picture_dir.c_str(), target.overwrite ? 1 : 0, message.data(),
                              message.size());
    if (status != 0) {
        error = message.data();
        // A failure must not reach the user without a reason, so the path is named at least.
        if (error.empty()) {
            error = target.path + ": the record could not be written";
        }
        return false;
    }
    warnings = message.data();
    return true;
}

std::string record_module_name() {
    return record_module_stem + std::string(platform::module_suffix);
}

std::optional<record_writer> load_record_writer(std::string& error, bool lone) {
    // Never unloaded, since Qt cannot be.
    std::string why;
    void* module = platform::load_program_module(record_module_name(), why);
    if (module == nullptr) {
        error = "cannot load the record module: " + why;
        return std::nullopt;
    }
    void* symbol = platform::module_symbol(module, record_entry_name);
    if (symbol == nullptr) {
        error = std::string("the record module has no entry point ") + record_entry_name;
        return std::nullopt;
    }
    const auto entry = reinterpret_cast<kestrel_record_write_fn>(symbol);
    std::array<char, 1024> message{};
    // A trial call without data or paths: a status other than 0 means the module refuses, and its
    // message becomes the error. The argument that carries the overwrite flag in call() carries
    // record_check_lone here.
    if (entry(record_abi_version, record_kind_transmitter, sizeof(record_data), nullptr, nullptr,
              nullptr, lone ? record_check_lone : 0, message.data(), message.size()) != 0) {
        error = message.data();
        return std::nullopt;
    }
    return record_writer(entry);
}

} // namespace kestrel
