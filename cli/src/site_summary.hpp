// One line per site of a batch: the transmitters' exposure ratios added up, and whether the
// site as a whole is compliant.
#pragma once

#include <cstddef>
#include <fstream>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel::cli {

// What a batch row leaves for its site.
struct site_row {
    std::string site;          // trimmed; empty: the row is a site of its own
    bool failed = false;       // the row has an error: nothing of it is known
    double ratio_public = 0.0; // not a number where the row has no ratio
    double ratio_occupational = 0.0;
    std::vector<std::string> notes;
};

// Memory grows with the sites and the distinct notes kept for each (a few), not the rows.
class site_summary {
public:
    // Rows in input order, so that the sums do not depend on how the rows were shared out.
    void add(site_row& row);

    // The header and the sites in the order each first appears.
    void write(std::string& out, char delimiter, const std::string& terminator) const;

private:
    static constexpr std::size_t kept_notes = 8;

    struct site {
        std::string name;
        std::size_t transmitters = 0;
        std::size_t failed = 0;
        bool every_ratio = true; // every row that computed has both ratios
        double total_public = 0.0;
        double total_occupational = 0.0;
        std::vector<std::string> notes; // distinct, at most kept_notes
        bool more_notes = false;
    };

    std::vector<site> sites_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Opens the summary file for writing before the rows are read, so that a path that cannot
// be written stops the run at once; refuses the input file itself.
bool open_site_summary(const std::string& path, const std::string& input, std::ofstream& file,
                       std::ostream& err);

// Writes the summary, checking every write; false (with a message) when it failed.
bool write_site_summary(const site_summary& summary, const std::string& path, std::ofstream& file,
                        char delimiter, const std::string& terminator, std::ostream& err);

// Removes the summary of a run that stopped before its end: its sums would be partial.
void discard_site_summary(const std::string& path, std::ofstream& file, std::ostream& err);

} // namespace kestrel::cli
