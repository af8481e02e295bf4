// Writes assessment records through the record module, which is loaded only when a record is
// asked for: a program that writes none never loads Qt. No Qt here.
#pragma once

#include "kestrel/record_data.hpp"

#include <cstddef>
#include <optional>
#include <string>

// The module's one entry point. With `data` null it checks that the module was built with
// the same record_data and starts Qt (0 when both went well); otherwise it writes one record
// and returns 0, with what it could not draw in `error` (empty when all was drawn). On failure
// it fills `error` (UTF-8, cut to `error_size` including the
// terminating zero) and returns non-zero. Safe to call from several threads at once.
extern "C" {
using kestrel_record_write_fn = int (*)(int abi_version, std::size_t data_size,
                                        const kestrel::record_data* data, const char* path,
                                        const char* picture_dir, int overwrite, char* error,
                                        std::size_t error_size);
}

namespace kestrel {

// The module's file name: the system's suffix for a module after this.
inline constexpr const char* record_module_stem = "kestrel-record";
std::string record_module_name();
inline constexpr const char* record_entry_name = "kestrel_record_write";

// Where one record goes.
struct record_target {
    std::string path;        // the PDF file to write
    std::string picture_dir; // the folder holding the six category pictures
    bool overwrite = false;  // replace a file already there
};

class record_writer {
public:
    // Writes one record; false with the reason in `error`. A failed write leaves no file,
    // and without `overwrite` an existing one is never replaced. Thread-safe.
    bool write(const record_data& data, const record_target& target, std::string& error) const;
    // The same; `warnings` gets the characters no installed font has, one a line.
    bool write(const record_data& data, const record_target& target, std::string& error,
               std::string& warnings) const;

private:
    explicit record_writer(kestrel_record_write_fn entry) : entry_(entry) {}
    friend std::optional<record_writer> load_record_writer(std::string& error);
    kestrel_record_write_fn entry_;
};

// Loads the module through the program's run path (so an installed program finds its
// installed module), checks that it belongs to this build and starts Qt without a display.
// Call it before starting threads of your own. Nothing, with the reason in `error`, when it
// cannot. The module stays loaded for the life of the process.
std::optional<record_writer> load_record_writer(std::string& error);

} // namespace kestrel
