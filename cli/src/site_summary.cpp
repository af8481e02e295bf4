#include "site_summary.hpp"

#include "csv.hpp"
#include "csv_numbers.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/file_status.hpp"
#include "kestrel/safe_file.hpp"
#include "kestrel/standard_streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ostream>

namespace kestrel::cli {

void site_summary::add(site_row& row) {
    std::size_t i = sites_.size();
    if (row.site.empty()) {
        sites_.emplace_back();
    } else {
        const auto [at, fresh] = index_.try_emplace(row.site, i);
        i = at->second;
        if (fresh) {
            sites_.emplace_back().name = std::move(row.site);
        }
    }
    site& s = sites_[i];
    ++s.transmitters;
    s.records_not_written += row.record_failed ? 1 : 0;
    if (row.failed) {
        ++s.failed;
    } else if (std::isnan(row.ratio_public) || std::isnan(row.ratio_occupational)) {
        s.every_ratio = false;
    } else {
        s.total_public += row.ratio_public;
        s.total_occupational += row.ratio_occupational;
    }
    for (std::string& note : row.notes) {
        if (std::find(s.notes.begin(), s.notes.end(), note) != s.notes.end()) {
            continue;
        }
        if (s.notes.size() < kept_notes) {
            s.notes.push_back(std::move(note));
        } else {
            s.more_notes = true;
        }
    }
}

void site_summary::write(std::string& out, const format& f) const {
    const char d = f.delimiter;
    const std::string& terminator = f.terminator;
    if (f.bom) {
        out += "\xEF\xBB\xBF";
    }
    bool first = true;
    for (const char* name :
         {"site", "transmitters", "total_exposure_ratio_public",
          "total_exposure_ratio_occupational", "public_verdict", "occupational_verdict", "notes"}) {
        if (!first) {
            out += d;
        }
        out += name;
        first = false;
    }
    out += terminator;

    for (const site& s : sites_) {
        append_field(out, s.name, d);
        out += d;
        out += std::to_string(s.transmitters);
        // Sums only where every transmitter contributed: a partial sum would understate.
        const bool known = s.failed == 0 && s.every_ratio;
        for (const double total : {s.total_public, s.total_occupational}) {
            out += d;
            if (known) {
                append_number(out, total, f.decimal_mark);
            }
        }
        const bool clean = known && s.notes.empty() && !s.more_notes;
        for (const double total : {s.total_public, s.total_occupational}) {
            out += d;
            out +=
                verdict_text(clean && total <= 1.0 ? verdict::compliant : verdict::assess_further);
        }
        out += d;
        std::string notes;
        const auto add = [&](const std::string& note) {
            notes += notes.empty() ? "" : "; ";
            notes += note;
        };
        if (s.failed > 0) {
            add(std::to_string(s.failed) + (s.failed == 1 ? " row failed" : " rows failed"));
        }
        // The exposure of such a row was computed, so the totals and verdicts stand.
        if (s.records_not_written > 0) {
            add(std::to_string(s.records_not_written) +
                (s.records_not_written == 1 ? " record not written" : " records not written"));
        }
        for (const std::string& note : s.notes) {
            add(note);
        }
        if (s.more_notes) {
            add("more notes in the site's rows");
        }
        append_field(out, notes, d);
        out += terminator;
    }
}

std::vector<site_summary::site_totals> site_summary::totals() const {
    std::vector<site_totals> all;
    all.reserve(sites_.size());
    for (const site& s : sites_) {
        site_totals t;
        t.transmitters = s.transmitters;
        const bool known = s.failed == 0 && s.every_ratio;
        const bool clean = known && s.notes.empty() && !s.more_notes;
        if (known) {
            t.total_public = s.total_public;
            t.total_occupational = s.total_occupational;
        }
        t.public_compliant = clean && s.total_public <= 1.0;
        t.occupational_compliant = clean && s.total_occupational <= 1.0;
        all.push_back(t);
    }
    return all;
}

bool check_site_summary_path(const std::string& path, const std::string& input, std::ostream& err) {
    platform::path_type at = platform::path_type::none;
    const bool known = platform::type_at(path, at);
    if (!known || at == platform::path_type::none) {
        // Nothing there: its folder must take a new file.
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const int why = known ? platform::folder_takes_files(folder) : errno;
        if (why == 0) {
            return true;
        }
        err << "kestrel-eirp: cannot write the site summary '" << path
            << "': " << std::strerror(why) << '\n';
        return false;
    }
    if (at != platform::path_type::file) {
        err << "kestrel-eirp: the site summary '" << path << "' is "
            << (at == platform::path_type::link     ? "a link"
                : at == platform::path_type::folder ? "a folder"
                                                    : "not a regular file")
            << ": give the name of a file to write\n";
        return false;
    }
    const bool same = input == "-" ? platform::same_file(path, platform::standard_input)
                                   : platform::same_file(path, input);
    if (same) {
        err << "kestrel-eirp: the site summary '" << path << "' would overwrite the input\n";
        return false;
    }
    return true;
}

bool write_site_summary(const site_summary& summary, const std::string& path,
                        const site_summary::format& f, std::ostream& err) {
    std::string text;
    summary.write(text, f);
    std::string error;
    if (!write_file_safely(path, text, true, error)) {
        err << "kestrel-eirp: writing the site summary failed: " << error << '\n';
        return false;
    }
    return true;
}

} // namespace kestrel::cli
