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
#include <functional>
#include <ostream>
#include <string_view>
#include <thread>
#include <tuple>

namespace kestrel::cli {

site_partials::part& site_partials::fresh() {
    if (used_ == parts_.size()) {
        ++used_;
        return parts_.emplace_back();
    }
    part& p = parts_[used_++];
    p.name.clear();
    p.transmitters = p.failed = p.records_not_written = 0;
    p.every_ratio = true;
    p.total_public = p.total_occupational = 0.0;
    p.ratios.clear();
    p.notes.clear();
    return p;
}

void site_partials::add(std::string_view site, bool failed, bool record_failed, double ratio_public,
                        double ratio_occupational, const std::vector<std::string>* notes) {
    // A row without a site is a site of its own; a site's next row goes on with its run.
    const bool goes_on = !site.empty() && used_ > 0 && parts_[used_ - 1].name == site;
    part& p = goes_on ? parts_[used_ - 1] : fresh();
    if (!goes_on) {
        p.name = site;
        p.hash = std::hash<std::string_view>{}(site);
    }
    ++p.transmitters;
    p.records_not_written += record_failed ? 1 : 0;
    if (failed) {
        ++p.failed;
    } else if (std::isnan(ratio_public) || std::isnan(ratio_occupational)) {
        p.every_ratio = false;
    } else {
        p.total_public += ratio_public;
        p.total_occupational += ratio_occupational;
        p.ratios.emplace_back(ratio_public, ratio_occupational);
    }
    if (notes == nullptr) {
        return;
    }
    for (const std::string& note : *notes) {
        if (std::find(p.notes.begin(), p.notes.end(), note) == p.notes.end()) {
            p.notes.push_back(note);
        }
    }
}

void site_partials::clear() {
    used_ = 0;
    lines_.clear();
}

void site_summary::make_room(std::size_t more) {
    const std::size_t wanted = 2 * (sites_.size() + more); // at most half full
    if (wanted <= slots_.size()) {
        return;
    }
    std::size_t size = std::max<std::size_t>(64, slots_.size());
    while (size < 2 * wanted) { // and room to grow before the next time
        size *= 2;
    }
    std::vector<std::pair<std::size_t, std::size_t>> before(size);
    before.swap(slots_); // slots_ is the larger table now, empty
    const std::size_t mask = slots_.size() - 1;
    for (const auto& slot : before) {
        if (slot.second != 0) {
            std::size_t k = slot.first & mask;
            while (slots_[k].second != 0) {
                k = (k + 1) & mask;
            }
            slots_[k] = slot;
        }
    }
}

std::pair<std::size_t, bool> site_summary::find_or_add(const std::string& name, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        auto& [h, place] = slots_[k];
        if (place == 0) {
            h = hash;
            place = sites_.size() + 1;
            return {sites_.size(), true};
        }
        if (h == hash && sites_[place - 1].name == name) {
            return {place - 1, false};
        }
    }
}

void site_summary::add(site_partials& rows) {
    // The slots of all the stretch's sites asked for at once, so that their cache misses
    // overlap: with many sites the index is far larger than the cache.
    make_room(rows.used_);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < rows.used_; ++k) {
        __builtin_prefetch(&slots_[rows.parts_[k].hash & mask]);
    }
    for (std::size_t k = 0; k < rows.used_; ++k) {
        site_partials::part& p = rows.parts_[k];
        std::size_t i = sites_.size();
        bool fresh = true;
        if (!p.name.empty()) {
            if (i > 0 && sites_[last_].name == p.name) {
                i = last_;
                fresh = false;
            } else {
                std::tie(i, fresh) = find_or_add(p.name, p.hash);
            }
            last_ = i;
        }
        if (fresh) {
            site& s = sites_.emplace_back();
            s.name = std::move(p.name);
            s.total_public = p.total_public;
            s.total_occupational = p.total_occupational;
        } else {
            // Added one by one, as if the rows had come to this total one at a time.
            site& s = sites_[i];
            for (const auto& [public_ratio, occupational_ratio] : p.ratios) {
                s.total_public += public_ratio;
                s.total_occupational += occupational_ratio;
            }
        }
        site& s = sites_[i];
        s.transmitters += p.transmitters;
        s.failed += p.failed;
        s.records_not_written += p.records_not_written;
        s.every_ratio = s.every_ratio && p.every_ratio;
        for (std::string& note : p.notes) {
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
}

template <class Take> void site_summary::each_note(const site& s, Take take) {
    if (s.failed > 0) {
        take(std::to_string(s.failed) + (s.failed == 1 ? " row failed" : " rows failed"));
    }
    // The exposure of such a row was computed, so the totals and verdicts stand.
    if (s.records_not_written > 0) {
        take(std::to_string(s.records_not_written) +
             (s.records_not_written == 1 ? " record not written" : " records not written"));
    }
    for (const std::string& note : s.notes) {
        take(note);
    }
    if (s.more_notes) {
        take("more notes in the site's rows");
    }
}

std::vector<std::string> site_summary::write(const format& f, unsigned threads) const {
    // Each thread its share of the sites, in a piece of its own; the first piece has the
    // header too.
    constexpr std::size_t fewest_per_thread = 4096;
    const std::size_t shares =
        std::clamp<std::size_t>(sites_.size() / fewest_per_thread, 1, std::max(threads, 1U));
    std::vector<std::string> parts(shares);
    std::string& out = parts[0];
    const char d = f.delimiter;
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
    out += f.terminator;

    std::vector<std::thread> started;
    started.reserve(shares - 1);
    const auto bound = [&](std::size_t k) { return sites_.size() * k / shares; };
    std::size_t k = 1;
    try {
        for (; k < shares; ++k) {
            started.emplace_back(&site_summary::write_sites, this, std::ref(parts[k]), std::cref(f),
                                 bound(k), bound(k + 1));
        }
    } catch (const std::exception&) {
        // No thread to spare: the shares not started are formatted here.
    }
    write_sites(out, f, 0, bound(1));
    for (std::size_t rest = k; rest < shares; ++rest) {
        write_sites(parts[rest], f, bound(rest), bound(rest + 1));
    }
    for (std::thread& t : started) {
        t.join();
    }
    return parts;
}

void site_summary::write_sites(std::string& out, const format& f, std::size_t first,
                               std::size_t last) const {
    const char d = f.delimiter;
    const std::string& terminator = f.terminator;
    std::string notes;
    for (std::size_t at = first; at < last; ++at) {
        const site& s = sites_[at];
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
        const site_totals t = totals_of(s);
        for (const bool compliant : {t.public_compliant, t.occupational_compliant}) {
            out += d;
            out += site_totals::verdict_of(compliant);
        }
        out += d;
        notes.clear();
        each_note(s, [&notes](std::string_view note) {
            notes += notes.empty() ? "" : "; ";
            notes += note;
        });
        append_field(out, notes, d);
        out += terminator;
    }
}

site_summary::site_totals site_summary::totals_of(const site& s) {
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
    return t;
}

std::vector<std::string> site_summary::notes_of(const site& s) {
    std::vector<std::string> notes;
    each_note(s, [&notes](std::string_view note) { notes.emplace_back(note); });
    return notes;
}

std::vector<site_summary::site_totals> site_summary::totals() const {
    std::vector<site_totals> all;
    all.reserve(sites_.size());
    for (const site& s : sites_) {
        all.push_back(totals_of(s));
    }
    return all;
}

site_summary::site_totals site_summary::totals_of(std::size_t index) const {
    return totals_of(sites_.at(index));
}

std::vector<std::string> site_summary::notes_of(std::size_t index) const {
    return notes_of(sites_.at(index));
}

void site_summary::record_not_written(std::size_t index) {
    ++sites_.at(index).records_not_written;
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
                        const site_summary::format& f, unsigned threads, std::ostream& err) {
    std::string error;
    if (!write_file_safely(path, summary.write(f, threads), true, error)) {
        err << "kestrel-eirp: writing the site summary failed: " << error << '\n';
        return false;
    }
    return true;
}

} // namespace kestrel::cli
