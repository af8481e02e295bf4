#include "site_summary.hpp"

#include "csv.hpp"
#include "csv_numbers.hpp"
#include "kestrel/assessment.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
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

void site_summary::write(std::string& out, char delimiter, const std::string& terminator) const {
    const char d = delimiter;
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
                append_number(out, total);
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

bool open_site_summary(const std::string& path, const std::string& input, std::ofstream& file,
                       std::ostream& err) {
    std::error_code ec;
    if (input != "-" && std::filesystem::equivalent(path, input, ec)) {
        err << "kestrel-eirp: the site summary '" << path << "' would overwrite the input\n";
        return false;
    }
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        err << "kestrel-eirp: cannot write the site summary '" << path
            << "': " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

bool write_site_summary(const site_summary& summary, const std::string& path, std::ofstream& file,
                        char delimiter, const std::string& terminator, std::ostream& err) {
    std::string text;
    summary.write(text, delimiter, terminator);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        err << "kestrel-eirp: writing the site summary '" << path
            << "' failed: " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

void discard_site_summary(const std::string& path, std::ofstream& file, std::ostream& err) {
    file.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    err << "kestrel-eirp: no site summary written: the run stopped before the end\n";
}

} // namespace kestrel::cli
