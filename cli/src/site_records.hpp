// A batch's site records: each site's rows gathered as they come in input order, and its
// record made as soon as its last row is in.
#pragma once

#include "batch_header.hpp"
#include "batch_records.hpp"
#include "kestrel/record_data.hpp"
#include "site_summary.hpp"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrel::cli {

// One site's record on its way: made on the reading thread, painted and written on any,
// reported on the reading thread again, in the order the sites were completed.
struct site_record_job {
    std::size_t site = 0;
    site_record_data data;
    std::string path;
    bool written = false;
    std::string error, warnings;
};

// Memory holds the rows of the sites still open, a few numbers and strings each: the sites
// whose first row was read and whose last was not. A file that lists its sites' rows
// together keeps one site at a time; one that spreads every site over the whole file keeps
// them all to its end.
class site_records {
public:
    site_records(const record_job& job, const layout& l, std::ostream& err);

    // Takes rows' lines for their sites' records, in input order, leaving `lines` empty.
    void take(std::vector<site_record_row>& lines);

    // Whether a site's last row came in.
    [[nodiscard]] bool ready() const { return !ready_.empty(); }

    // The records of the sites whose last row came in, ready to be painted, with what
    // `summary` says of each site so far.
    std::vector<site_record_job> take_ready(const site_summary& summary);

    // Paints and writes one; safe to call from several threads at once.
    void write(site_record_job& job) const;

    // Says on `err` what went wrong with a written job, and counts a failed one in its
    // site's line of `summary`.
    void report(const site_record_job& job, site_summary& summary);

    // Writes and reports those of the sites whose last row came in, then those of the sites
    // still open, at the end of the input.
    void finish(site_summary& summary);

    [[nodiscard]] std::size_t failed() const { return failed_; }

private:
    void take(site_record_row& line);
    site_record_job make(std::size_t site, const site_summary& summary);

    const record_job& job_;
    std::ostream& err_;
    bool solved_;
    std::vector<std::string> columns_;
    std::unordered_map<std::size_t, site_record_data> open_; // by site
    std::vector<std::size_t> ready_;                         // sites whose rows are all in
    std::size_t failed_ = 0;
};

} // namespace kestrel::cli
