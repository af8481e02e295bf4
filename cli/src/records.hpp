// Assessment records from the command line. The record module, which paints them with Qt,
// is loaded only when a record is asked for, so that a calculation without one never
// starts Qt.
#pragma once

#include "kestrel/record_data.hpp"
#include "kestrel/record_writer.hpp"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel::cli {

// What the records of one run share, and the module that writes them.
class record_session {
public:
    // Loads the module (before the run starts threads of its own), finds the category
    // pictures (a note on `err` when there are none) and takes the time the records show.
    // Nothing, with the reason on `err`, when the module cannot be loaded. A run that writes
    // one transmitter record only, from this thread, says so (`lone`): Qt then starts with
    // the fonts that record needs.
    static std::optional<record_session> start(const number_conventions& conventions,
                                               std::ostream& err, bool lone = false);

    // The time the run's records show, ISO 8601 with the local offset.
    [[nodiscard]] const std::string& timestamp() const { return timestamp_; }
    [[nodiscard]] const number_conventions& conventions() const { return conventions_; }

    // Writes one record; false with the reason. Safe to call from several threads at once.
    bool write(const record_data& data, const std::string& path, bool overwrite,
               std::string& error) const;
    // The same; `warnings` gets what no installed font could draw, one a line.
    bool write(const record_data& data, const std::string& path, bool overwrite, std::string& error,
               std::string& warnings) const;
    // A site's record, in the same way.
    bool write(const site_record_data& data, const std::string& path, bool overwrite,
               std::string& error, std::string& warnings) const;

private:
    record_session(record_writer writer, std::string picture_dir, std::string timestamp,
                   const number_conventions& conventions)
        : writer_(writer), picture_dir_(std::move(picture_dir)), timestamp_(std::move(timestamp)),
          conventions_(conventions) {}

    record_writer writer_;
    std::string picture_dir_;
    std::string timestamp_; // ISO 8601, local time with its offset
    number_conventions conventions_;
};

// What stands at `path`: nothing, a folder, or something else (a file, a link, even a
// dangling one); false with the reason when it cannot be told.
enum class path_kind { none, folder, other };
bool kind_of(const std::string& path, path_kind& kind, std::string& error);

} // namespace kestrel::cli
