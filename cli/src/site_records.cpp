/*
 * Gathers a batch's rows by site and turns each finished group into a record file. Rows enter
 * through take, which follows the plan to find their site and marks the site ready when its last
 * position arrives. take_ready then moves the gathered data out into jobs, which write paints and
 * report accounts for, while finish does the same for whatever is left at the end of the input.
 * The totals and notes are read when a job is made, so the summary must have received the site's
 * rows by then.
 */
#include "site_records.hpp"

#include "kestrel/assessment.hpp"
#include "kestrel/record_builder.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

namespace kestrel::cli {

// The job and the error stream are held by reference and must outlive this object, while the
// column names are copied from the layout.
site_records::site_records(const record_job& job, const layout& l, std::ostream& err)
    : job_(job), err_(err), solved_(l.solve_h) {
    for (const auto& [at, header_name] : l.carried) {
        columns_.push_back(header_name);
    }
}

void site_records::take(std::vector<site_record_row>& lines) {
    for (site_record_row& line : lines) {
        take(line);
    }
    lines.clear();
}

void site_records::take(site_record_row& line) {
    const record_plan& plan = *job_.plan;
    // Rows count from 1, so 0 and numbers beyond the plan belong to no site and are passed over.
    if (line.row == 0 || line.row > plan.row_sites.size()) {
        return;
    }
    const record_plan::row_site& at = plan.row_sites[line.row - 1];
    if (at.site >= plan.site_files.size() || plan.site_files[at.site].empty()) {
        return;
    }
    // The first row of a site creates its entry here.
    site_record_data& d = open_[at.site];
    d.rows.push_back(std::move(line));
    // Positions are compared with the planned count, not the rows gathered: with three
    // transmitters, the row at position 3 completes the site. This relies on rows coming in input
    // order.
    if (static_cast<std::size_t>(at.position) == plan.sites[at.site].transmitters) {
        ready_.push_back(at.site);
    }
}

std::vector<site_record_job> site_records::take_ready(const site_summary& summary) {
    std::vector<site_record_job> jobs;
    jobs.reserve(ready_.size());
    for (const std::size_t site : ready_) {
        if (open_.count(site) != 0) {
            jobs.push_back(make(site, summary));
        }
    }
    ready_.clear();
    return jobs;
}

void site_records::finish(site_summary& summary) {
    // Has to run before the open sites are listed, since making a job removes its site from open_
    // and so keeps it from being written twice.
    std::vector<site_record_job> jobs = take_ready(summary);
    std::vector<std::size_t> rest;
    rest.reserve(open_.size());
    for (const auto& [site, data] : open_) {
        rest.push_back(site);
    }
    // In the order the sites first appeared, as the summary lists them.
    std::sort(rest.begin(), rest.end());
    for (const std::size_t site : rest) {
        jobs.push_back(make(site, summary));
    }
    for (site_record_job& job : jobs) {
        write(job);
        report(job, summary);
    }
}

site_record_job site_records::make(std::size_t site, const site_summary& summary) {
    site_record_job job;
    job.site = site;
    const auto it = open_.find(site);
    // Moved out and erased at once, which frees the site's place in memory. The entry must exist,
    // as the iterator is not checked.
    site_record_data d = std::move(it->second);
    open_.erase(it);
    const site_summary::site_totals t = summary.totals_of(site);
    d.site = summary.name_of(site);
    d.timestamp = job_.session->timestamp();
    d.conventions = job_.session->conventions();
    d.source = job_.plan->source;
    d.columns = columns_;
    d.solved = solved_;
    d.total_public = t.total_public;
    d.total_occupational = t.total_occupational;
    d.public_verdict = site_summary::site_totals::verdict_of(t.public_compliant);
    d.occupational_verdict = site_summary::site_totals::verdict_of(t.occupational_compliant);
    d.notes = summary.notes_of(site);
    d.paper = job_.paper;
    job.data = build_site_record(std::move(d));
    job.path = job_.folder + site_records_folder + '/' + job_.plan->site_files[site];
    return job;
}

void site_records::write(site_record_job& job) const {
    job.written = job_.session->write(job.data, job.path, job_.overwrite, job.error, job.warnings);
    job.data = {}; // painted: only the outcome is kept
}

void site_records::report(const site_record_job& job, site_summary& summary) {
    if (!job.written) {
        err_ << "kestrel-eirp: site record not written: " << job.error << '\n';
        // Marks the failure in the site's own line, so the summary should be written only after
        // the reports.
        summary.record_not_written(job.site);
        ++failed_;
        return;
    }
    std::size_t start = 0;
    while (start < job.warnings.size()) {
        const std::size_t end = std::min(job.warnings.find('\n', start), job.warnings.size());
        err_ << "kestrel-eirp: warning: " << job.path << ": no installed font has "
             << job.warnings.substr(start, end - start) << "; the record names it\n";
        start = end + 1;
    }
}

} // namespace kestrel::cli
