/*
 * Prepares what is needed to write records and passes each one on to the writer.
 * `record_session::start` loads the writer, finds the pictures and reads the clock, and yields no
 * session if the writer cannot be loaded. The `write` overloads then join the session's picture
 * folder to the caller's path and overwrite flag. `kind_of` reduces a platform path type to the
 * three kinds that a check of target paths tells apart.
 */
#include "records.hpp"

#include "kestrel/file_status.hpp"
#include "kestrel/program_path.hpp"
#include "kestrel/record_builder.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ostream>
#include <utility>

// Where the category pictures are, relative to the folder of the program: installed, and in
// the build tree, which the file below its top marks.
#ifndef KESTREL_INSTALLED_PICTURES
#define KESTREL_INSTALLED_PICTURES "../share/kestrel/pictures"
#endif
#ifndef KESTREL_BUILD_PICTURES
#define KESTREL_BUILD_PICTURES "../pictures"
#endif
#ifndef KESTREL_BUILD_MARK
#define KESTREL_BUILD_MARK "../CMakeCache.txt"
#endif

namespace kestrel::cli {
namespace {

// The installed folder beside the program; in the build tree, the one the build draws. An
// installed program never looks into a build tree.
std::string picture_folder(bool& found) {
    const std::string bin = platform::program_folder();
    const std::string installed = bin + "/" + KESTREL_INSTALLED_PICTURES;
    found = true;
    if (platform::is_folder(installed)) {
        return installed;
    }
    // Both tests are needed: without the mark, an installed program could pick up an unrelated
    // pictures folder that happens to sit there.
    if (const std::string built = bin + "/" + KESTREL_BUILD_PICTURES;
        platform::exists(bin + "/" + KESTREL_BUILD_MARK) && platform::is_folder(built)) {
        return built;
    }
    found = false;
    // The installed path is returned even when it is absent, so that the caller's note can name
    // it.
    return installed;
}

} // namespace

std::optional<record_session> record_session::start(const number_conventions& conventions,
                                                    std::ostream& err, bool lone) {
    std::string error;
    std::optional<record_writer> writer = load_record_writer(error, lone);
    if (!writer) {
        err << "kestrel-eirp: no record written: " << error << '\n';
        return std::nullopt;
    }
    bool found = false;
    std::string pictures = picture_folder(found);
    if (!found) {
        err << "kestrel-eirp: note: no category pictures in '" << pictures
            << "': records show a framed note in place of each sketch\n";
    }
    // The time is fixed here, when the session starts, not when a record is written.
    return record_session(*writer, std::move(pictures), record_timestamp(std::time(nullptr)),
                          conventions);
}

bool record_session::write(const record_data& data, const std::string& path, bool overwrite,
                           std::string& error) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error);
}

bool record_session::write(const record_data& data, const std::string& path, bool overwrite,
                           std::string& error, std::string& warnings) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error, warnings);
}

bool record_session::write(const site_record_data& data, const std::string& path, bool overwrite,
                           std::string& error, std::string& warnings) const {
    return writer_.write(data, {path, picture_dir_, overwrite}, error, warnings);
}

bool kind_of(const std::string& path, path_kind& kind, std::string& error) {
    platform::path_type type = platform::path_type::none;
    // On failure `kind` is left as it was, so callers must look at the result first. `errno` is
    // read at once, before another call can change it.
    if (!platform::type_at(path, type)) {
        error = std::strerror(errno);
        return false;
    }
    // Whatever is present but not a folder becomes `other`, which `prepare_record_folder` counts
    // as something a record would replace.
    kind = type == platform::path_type::none     ? path_kind::none
           : type == platform::path_type::folder ? path_kind::folder
                                                 : path_kind::other;
    return true;
}

} // namespace kestrel::cli
