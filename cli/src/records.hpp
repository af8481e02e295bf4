// Assessment records from the command line. The record module, which paints them with Qt,
// is loaded only when a record is asked for, so that a calculation without one never
// starts Qt.
#pragma once

#include "box_view.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/record_data.hpp"
#include "kestrel/record_writer.hpp"

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel::cli {

// The boxes' texts as they were given, before the request's side-lobe sign step.
using typed_texts = std::array<std::string_view, all_entry_fields.size()>;
typed_texts typed_texts_of(const box_view& view);

// What one computed request gives its record.
struct computed_request {
    const choice& codes;
    const box_view& view; // as the request left it
    const typed_texts& typed;
    const inputs& in;
    const assessment& result;
    std::optional<double> eirp_w;
    installation_verdicts verdicts{}; // with an EIRP
    bool solved = false;
    minimum_heights heights; // when solved
};

// What the records of one run share, and the module that writes them.
class record_session {
public:
    // Loads the module (before the run starts threads of its own), finds the category
    // pictures (a note on `err` when there are none) and takes the time the records show.
    // Nothing, with the reason on `err`, when the module cannot be loaded.
    static std::optional<record_session> start(const number_conventions& conventions,
                                               std::ostream& err);

    [[nodiscard]] record_data record_of(std::string_view site,
                                        const computed_request& request) const;

    // Writes one record; false with the reason. Safe to call from several threads at once.
    bool write(const record_data& data, const std::string& path, bool overwrite,
               std::string& error) const;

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
