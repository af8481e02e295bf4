// Batch assessment: a CSV file of installations in, the same rows with their thresholds
// (and verdicts, given the installation's own EIRP) out.
#pragma once

#include "kestrel/display.hpp"
#include "kestrel/record_data.hpp"

#include <array>
#include <iosfwd>
#include <optional>
#include <string>

namespace kestrel::cli {

// The delimiters a batch reads and writes: none of them can occur in an added column.
inline constexpr std::array<char, 4> batch_delimiters{',', ';', '\t', '|'};

struct batch_options {
    std::string file;              // "-" for standard input
    std::optional<char> delimiter; // detected from the header when not given
    unsigned jobs = 1;
    bool progress = false;                 // a progress bar on stderr
    bool solve_h = false;                  // add the minimum heights
    std::string site_summary_path;         // a file for the per-site summary, when not empty
    std::string records_dir;               // a folder for the rows' records, when not empty
    bool overwrite = false;                // records may replace files of the same names
    number_conventions record_conventions; // of the numbers the records show
    std::optional<char> decimal_mark;      // of the numbers written; from the delimiter if not
    bool windows_1252 = false;             // the input is Windows-1252, decoded to UTF-8
    paper_size paper = paper_size::a4;     // of the records
};

// Returns the exit status: 0 every row computed, 1 some row failed (a row whose record could
// not be written fails), 2 the input could not be read whole, its header lacks needed
// columns, the site summary could not be written, a record would replace a file without
// `overwrite` (found before any is written), or writing failed. A failed write stops the
// run at once and is left for the caller to name, as the stream is the caller's.
int run_batch(const batch_options& options, std::istream& standard_input, std::ostream& out,
              std::ostream& err);

} // namespace kestrel::cli
