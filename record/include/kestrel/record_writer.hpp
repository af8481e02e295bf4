// Writes assessment records through the record module, which is loaded only when a record is
// asked for: a program that writes none never loads Qt. No Qt here.
#pragma once

#include "kestrel/record_data.hpp"

#include <cstddef>
#include <optional>
#include <string>

// The module's one entry point. `kind` says what `data` points to: a kestrel::record_data
// (record_kind_transmitter) or a kestrel::site_record_data (record_kind_site), of
// `data_size` bytes. With `data` null it checks that the module was built with the same
// data and starts Qt (0 when both went well), or with `overwrite` record_check_lone only
// checks, Qt then started by the one record that follows, with the fonts that record
// needs; otherwise it writes one record and returns 0,
// with what it could not draw in `error` (empty when all was drawn). On failure it fills
// `error` (UTF-8, cut to `error_size` including the terminating zero) and returns non-zero.
// Safe to call from several threads at once.
extern "C" {
using kestrel_record_write_fn = int (*)(int abi_version, int kind, std::size_t data_size,
                                        const void* data, const char* path, const char* picture_dir,
                                        int overwrite, char* error, std::size_t error_size);
}

namespace kestrel {

// The module's file name: the system's suffix for a module after this.
inline constexpr const char* record_module_stem = "kestrel-record";
std::string record_module_name();
inline constexpr const char* record_entry_name = "kestrel_record_write";
inline constexpr int record_kind_transmitter = 0;
inline constexpr int record_kind_site = 1;
// The check at load of a program that writes one record, from the thread it writes it on.
inline constexpr int record_check_lone = 2;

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
    // A site's record, in the same way; its target's picture folder is not read.
    bool write(const site_record_data& data, const record_target& target, std::string& error,
               std::string& warnings) const;

private:
    explicit record_writer(kestrel_record_write_fn entry) : entry_(entry) {}
    bool call(int kind, std::size_t size, const void* data, const record_target& target,
              std::string& error, std::string& warnings) const;
    friend std::optional<record_writer> load_record_writer(std::string& error, bool lone);
    kestrel_record_write_fn entry_;
};

// Loads the module through the program's run path (so an installed program finds its
// installed module), checks that it belongs to this build and starts Qt without a display.
// Call it before starting threads of your own. Nothing, with the reason in `error`, when it
// cannot. The module stays loaded for the life of the process. A program that writes one
// transmitter record and no other (`lone`) has Qt started by that record's write, on the
// thread that loads the module, with only the fonts the record needs where they suffice.
std::optional<record_writer> load_record_writer(std::string& error, bool lone = false);

} // namespace kestrel
