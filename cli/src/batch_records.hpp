// A batch with records: a first reading of the input names every row's record, the folder
// is checked, and only then does the second reading compute the rows and write them.
#pragma once

#include "batch.hpp"
#include "batch_input.hpp"
#include "record_files.hpp"
#include "records.hpp"
#include "site_summary.hpp"

#include <atomic>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrel::cli {

// The first reading of a batch with records: the name of each data row's record, in row
// order ("" for a row that fails), and a hash of each row's text, by which the second
// reading tells that it sees the same rows.
struct record_plan {
    std::vector<std::string> names;
    std::vector<std::size_t> hashes;
    std::size_t count = 0; // rows with a name

    // With a site summary: each row's site (an index into `sites`) and its place among the
    // site's transmitters, from 1; the sites as the summary will give them.
    struct row_site {
        std::size_t site = 0;
        int position = 0;
    };
    std::vector<row_site> row_sites;
    std::vector<site_summary::site_totals> sites;
    std::string source; // the input's name, for "from ..." on the records
    // Each site's record in the sites folder, by site ("" for a row without a site, which
    // is its own record); none without a site summary.
    std::vector<std::string> site_files;
};

// The subfolder of the records folder that holds the site records. A transmitter record's
// name never holds a '/', so none can land there, whatever its site is called.
inline constexpr const char* site_records_folder = "sites";

// What the workers of the second reading need to write the records.
struct record_job {
    const record_plan* plan;
    const record_session* session;
    std::string folder; // with a '/' at the end
    bool overwrite;
    std::atomic<bool>* changed; // set when a row differs from its first reading
    bool site_records;          // the rows hand what their sites' records need
    paper_size paper;
};

inline std::size_t row_hash(std::string_view record) {
    return std::hash<std::string_view>{}(record);
}

// All that a run's records need, kept for the length of the run.
struct batch_records {
    rereadable_input input;
    record_plan plan;
    std::optional<record_session> session; // loaded when some row gets a record
    std::atomic<bool> changed{false};
    std::optional<record_job> job;

    // The job for the workers: none when no row gets a record.
    [[nodiscard]] const record_job* work() const {
        return job && job->session != nullptr ? &*job : nullptr;
    }
};

// Reads `input` a first time, loads the record module when a row gets a record, and checks
// the folder; `input` is regular (a copy, if need be) after. The input again from its
// start, or nothing, with the reason on `err`, when the run cannot go on (status 2).
std::streambuf* prepare_records(batch_records& records, batch_input& input,
                                const batch_options& options, std::ostream& err);

} // namespace kestrel::cli
