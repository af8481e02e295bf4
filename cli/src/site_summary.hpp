// One line per site of a batch: the transmitters' exposure ratios added up, and whether the
// site as a whole is compliant.
#pragma once

#include "kestrel/record_data.hpp"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel::cli {

// What a batch row leaves for its site.
struct site_row {
    std::string site;           // trimmed; empty: the row is a site of its own
    bool failed = false;        // the row has an error: nothing of it is known
    bool record_failed = false; // computed, but its record was not written
    double ratio_public = 0.0;  // not a number where the row has no ratio
    double ratio_occupational = 0.0;
    std::vector<std::string> notes;
    std::size_t row = 0;                 // in the input, from 1, when the run makes site records
    std::optional<site_record_row> line; // what the site's record lists of the row
};

// Memory grows with the sites and the distinct notes kept for each (a few), not the rows.
class site_summary {
public:
    // Rows in input order, so that the sums do not depend on how the rows were shared out.
    void add(site_row& row);

    // How the summary is written: as the batch's own output is.
    struct format {
        char delimiter = ',';
        std::string terminator = "\n";
        char decimal_mark = '.';
        bool bom = false;
    };

    // The header and the sites in the order each first appears.
    void write(std::string& out, const format& f) const;

    // A site as its line in the summary gives it, for the records of its transmitters.
    struct site_totals {
        std::size_t transmitters = 0;
        std::optional<double> total_public, total_occupational; // when every row has a ratio
        bool public_compliant = false, occupational_compliant = false;
    };
    // The sites in the order each first appears, as write() lists them.
    [[nodiscard]] std::vector<site_totals> totals() const;

    // Site `index` (in the order of first appearance) as its line gives it so far: the
    // totals, the verdicts and the notes.
    [[nodiscard]] site_totals totals_of(std::size_t index) const;
    [[nodiscard]] std::vector<std::string> notes_of(std::size_t index) const;
    [[nodiscard]] const std::string& name_of(std::size_t index) const {
        return sites_.at(index).name;
    }
    // A record of site `index` beyond its rows' could not be written: its site record.
    void record_not_written(std::size_t index);

private:
    static constexpr std::size_t kept_notes = 8;

    struct site {
        std::string name;
        std::size_t transmitters = 0;
        std::size_t failed = 0;
        std::size_t records_not_written = 0;
        bool every_ratio = true; // every row that computed has both ratios
        double total_public = 0.0;
        double total_occupational = 0.0;
        std::vector<std::string> notes; // distinct, at most kept_notes
        bool more_notes = false;
    };

    static site_totals totals_of(const site& s);
    static std::vector<std::string> notes_of(const site& s);

    std::vector<site> sites_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Where a site summary may go, checked before any row is read: a path where nothing is, or
// a regular file, but not the batch's input (the file named, or standard input when it is
// the same file). False, with the reason on `err`.
bool check_site_summary_path(const std::string& path, const std::string& input, std::ostream& err);

// Writes the summary through a temporary file beside it, renamed into place only when
// whole, so that what was at the path stays untouched by a run that stops; false, with the
// reason on `err`.
bool write_site_summary(const site_summary& summary, const std::string& path,
                        const site_summary::format& f, std::ostream& err);

} // namespace kestrel::cli
