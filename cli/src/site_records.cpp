#include "site_records.hpp"

#include "kestrel/assessment.hpp"
#include "kestrel/record_builder.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

namespace kestrel::cli {

site_records::site_records(const record_job& job, const layout& l, std::ostream& err)
    : job_(job), err_(err), solved_(l.solve_h) {
    for (const auto& [at, header_name] : l.carried) {
        columns_.push_back(header_name);
    }
}

void site_records::take(site_row& row) {
    const record_plan& plan = *job_.plan;
    if (!row.line || row.row == 0 || row.row > plan.row_sites.size()) {
        return;
    }
    const record_plan::row_site& at = plan.row_sites[row.row - 1];
    if (at.site >= plan.site_files.size() || plan.site_files[at.site].empty()) {
        return;
    }
    site_record_data& d = open_[at.site];
    d.rows.push_back(std::move(*row.line));
    row.line.reset();
    if (static_cast<std::size_t>(at.position) >= plan.sites[at.site].transmitters) {
        ready_.push_back(at.site);
    }
}

void site_records::write_ready(site_summary& summary) {
    for (const std::size_t site : ready_) {
        write(site, summary);
    }
    ready_.clear();
}

void site_records::finish(site_summary& summary) {
    write_ready(summary);
    std::vector<std::size_t> rest;
    rest.reserve(open_.size());
    for (const auto& [site, data] : open_) {
        rest.push_back(site);
    }
    // In the order the sites first appeared, as the summary lists them.
    std::sort(rest.begin(), rest.end());
    for (const std::size_t site : rest) {
        write(site, summary);
    }
}

void site_records::write(std::size_t site, site_summary& summary) {
    const auto it = open_.find(site);
    if (it == open_.end()) {
        return;
    }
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
    d.public_verdict =
        verdict_text(t.public_compliant ? verdict::compliant : verdict::assess_further);
    d.occupational_verdict =
        verdict_text(t.occupational_compliant ? verdict::compliant : verdict::assess_further);
    d.notes = summary.notes_of(site);
    d.paper = job_.paper;
    const site_record_data record = build_site_record(std::move(d));
    const std::string path = job_.folder + site_records_folder + '/' + job_.plan->site_files[site];
    std::string error;
    std::string warnings;
    if (!job_.session->write(record, path, job_.overwrite, error, warnings)) {
        err_ << "kestrel-eirp: site record not written: " << error << '\n';
        summary.record_not_written(site);
        ++failed_;
        return;
    }
    std::size_t start = 0;
    while (start < warnings.size()) {
        const std::size_t end = std::min(warnings.find('\n', start), warnings.size());
        err_ << "kestrel-eirp: warning: " << path << ": no installed font has "
             << warnings.substr(start, end - start) << "; the record names it\n";
        start = end + 1;
    }
}

} // namespace kestrel::cli
