#include "site_summary.hpp"

#include "csv.hpp"
#include "csv_numbers.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/file_status.hpp"
#include "kestrel/safe_file.hpp"
#include "kestrel/standard_streams.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <tuple>

namespace kestrel::cli {
namespace {

// A site's place, as at() on a container would check it.
std::size_t checked(std::size_t index, std::size_t count) {
    if (index >= count) {
        throw std::out_of_range("no such site in the summary");
    }
    return index;
}

// What the index of the sites is keyed by: a few multiplications for a short name, as
// names are, where the standard hash costs several times more.
std::size_t name_hash(std::string_view name) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15U;
    constexpr std::uint64_t k2 = 0xBF58476D1CE4E5B9U;
    std::uint64_t h = name.size() * k1;
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, 8);
        h = (h ^ word) * k2;
        h ^= h >> 31U;
    }
    std::uint64_t tail = 0;
    for (std::size_t i = at; i < name.size(); ++i) {
        tail |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8U * (i - at));
    }
    h = (h ^ tail) * k1;
    h ^= h >> 29U;
    h *= k2;
    return static_cast<std::size_t>(h ^ (h >> 32U));
}

// Whether two names are the same, without a call for the short ones names usually are.
inline bool same_text(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) {
        return false;
    }
    if (n > 16 || n < 4) {
        return a == b;
    }
    // The first bytes and the last, which overlap: eight each from 8 on, four below. Each
    // load of a fixed size, so that it is one instruction, not pieces put together.
    const auto same = [&](auto word) {
        constexpr std::size_t w = sizeof word;
        decltype(word) a1 = 0;
        decltype(word) b1 = 0;
        decltype(word) a2 = 0;
        decltype(word) b2 = 0;
        std::memcpy(&a1, a.data(), w);
        std::memcpy(&b1, b.data(), w);
        std::memcpy(&a2, a.data() + n - w, w);
        std::memcpy(&b2, b.data() + n - w, w);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    };
    return n >= 8 ? same(std::uint64_t{}) : same(std::uint32_t{});
}

} // namespace

void site_partials::add(std::string_view site, bool failed, bool record_failed, double ratio_public,
                        double ratio_occupational, const std::vector<std::string>* notes) {
    // A row without a site is a site of its own; a site's next row goes on with its run.
    if (site.empty() || used_ == 0 || !same_text(name_of(parts_[used_ - 1]), site)) {
        if (used_ == parts_.size()) {
            parts_.emplace_back();
        }
        // Field by field: a whole new part is written with a string instruction whose
        // stores the next reads cannot take from the store buffer.
        part& p = parts_[used_++];
        p.transmitters = p.failed = p.records_not_written = 0;
        p.total_public = p.total_occupational = 0.0;
        p.every_ratio = true;
        p.hash = name_hash(site);
        p.name_at = names_.size();
        p.name_size = site.size();
        names_.append(site);
        p.ratios_at = p.ratios_end = ratios_.size();
        p.notes_at = p.notes_end = notes_used_;
    }
    part& p = parts_[used_ - 1];
    ++p.transmitters;
    p.records_not_written += record_failed ? 1 : 0;
    if (failed) {
        ++p.failed;
    } else if (std::isnan(ratio_public) || std::isnan(ratio_occupational)) {
        p.every_ratio = false;
    } else {
        p.total_public += ratio_public;
        p.total_occupational += ratio_occupational;
        ratios_.emplace_back(ratio_public, ratio_occupational);
        p.ratios_end = ratios_.size();
    }
    if (notes == nullptr) {
        return;
    }
    for (const std::string& note : *notes) {
        const auto first = notes_.begin() + static_cast<std::ptrdiff_t>(p.notes_at);
        const auto end = notes_.begin() + static_cast<std::ptrdiff_t>(p.notes_end);
        if (std::find(first, end, note) != end) {
            continue;
        }
        if (notes_used_ == notes_.size()) {
            notes_.emplace_back();
        }
        notes_[notes_used_++] = note;
        p.notes_end = notes_used_;
    }
}

void site_partials::clear() {
    used_ = 0;
    names_.clear();
    ratios_.clear();
    notes_used_ = 0;
    lines_.clear();
}

site_summary::extra& site_summary::extra_of(site& s) {
    if (s.extra == 0) {
        extras_.emplace_back();
        s.extra = static_cast<std::uint32_t>(extras_.size());
    }
    return extras_[s.extra - 1];
}

site_summary::site& site_summary::emplace(const site_partials& rows, const site_partials::part& p) {
    if (count_ == capacity_) {
        const std::size_t size = first_block << std::min<std::size_t>(blocks_.size(), doublings);
        blocks_.emplace_back(new site[size]); // left as it is, not zeroed
        capacity_ += size;
    }
    const std::string_view name = rows.name_of(p);
    if (name.size() > name_room_) {
        // Each block of names at least twice the one before.
        constexpr std::size_t first_names = 16U << 10U;
        const std::size_t size =
            std::max(name.size(), first_names << std::min<std::size_t>(name_blocks_.size(), 8));
        name_blocks_.emplace_back(new char[size]);
        name_free_ = name_blocks_.back().get();
        name_room_ = size;
    }
    // Written whole, once: read back field by field at once, its pieces would wait for
    // one another in the store buffer.
    site& s = at(count_++);
    s = site{p.total_public,
             p.total_occupational,
             p.transmitters,
             p.every_ratio ? 1U : 0U,
             name_free_,
             p.hash,
             static_cast<std::uint32_t>(name.size()),
             0};
    if (!name.empty()) {
        std::memcpy(name_free_, name.data(), name.size());
        name_free_ += name.size();
        name_room_ -= name.size();
    }
    return s;
}

namespace {

std::uint8_t tag_of(std::size_t hash) {
    const auto tag = static_cast<std::uint8_t>(hash >> 56U);
    return tag == 0 ? 1 : tag;
}

} // namespace

void site_summary::index(std::size_t place, std::size_t hash) {
    const std::size_t mask = tags_.size() - 1;
    std::size_t k = hash & mask;
    while (tags_[k] != 0) {
        k = (k + 1) & mask;
    }
    tags_[k] = tag_of(hash);
    places_[k] = static_cast<std::uint32_t>(place);
}

void site_summary::make_room(std::size_t more) {
    const std::size_t wanted = 2 * (count_ + more); // at most half full
    if (wanted <= tags_.size()) {
        return;
    }
    std::size_t size = std::max<std::size_t>(64, 2 * tags_.size());
    while (size < wanted) {
        size *= 2;
    }
    tags_.assign(size, 0);
    places_.resize(size);
    for (std::size_t place = 0; place < count_; ++place) {
        const site& s = at(place);
        if (s.name_size != 0) {
            index(place, s.hash);
        }
    }
}

std::pair<std::size_t, bool> site_summary::find_or_add(std::string_view name, std::size_t hash) {
    const std::size_t mask = tags_.size() - 1;
    const std::uint8_t tag = tag_of(hash);
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        if (tags_[k] == 0) {
            tags_[k] = tag;
            places_[k] = static_cast<std::uint32_t>(count_);
            return {count_, true};
        }
        if (tags_[k] == tag && same_text(this->name(at(places_[k])), name)) {
            return {places_[k], false};
        }
    }
}

void site_summary::add(site_partials& rows) {
    // The slots of the sites a few parts ahead asked for, so that their cache misses
    // overlap: with many sites the index is far larger than the cache. Asking for all the
    // stretch's at once fills the memory's queue, and the first are gone when they are read.
    make_room(rows.used_);
    const std::size_t mask = tags_.size() - 1;
    constexpr std::size_t ahead = 16;
    // The place is written for a new site: a store that misses holds back every store
    // after it, so its line is asked for too.
    const auto ask = [&](std::size_t k) {
        const std::size_t slot = rows.parts_[k].hash & mask;
        __builtin_prefetch(&tags_[slot]);
        __builtin_prefetch(&places_[slot], 1);
    };
    for (std::size_t k = 0; k < std::min(ahead, rows.used_); ++k) {
        ask(k);
    }
    for (std::size_t k = 0; k < rows.used_; ++k) {
        if (k + ahead < rows.used_) {
            ask(k + ahead);
        }
        const site_partials::part& p = rows.parts_[k];
        const std::string_view part_name = rows.name_of(p);
        // The places of the sites and the lengths of their names are kept in 32 bits.
        constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max() - 1;
        if (count_ >= most || part_name.size() > most) {
            throw std::length_error("more sites, or a longer name, than a site summary holds");
        }
        std::size_t i = count_;
        bool fresh = true;
        if (!part_name.empty()) {
            if (i > 0 && last_hash_ == p.hash && same_text(name(at(last_)), part_name)) {
                i = last_;
                fresh = false;
            } else {
                std::tie(i, fresh) = find_or_add(part_name, p.hash);
            }
            last_ = i;
            last_hash_ = p.hash;
        }
        site& s = fresh ? emplace(rows, p) : at(i);
        if (!fresh) {
            // Added one by one, as if the rows had come to this total one at a time.
            for (std::size_t r = p.ratios_at; r < p.ratios_end; ++r) {
                s.total_public += rows.ratios_[r].first;
                s.total_occupational += rows.ratios_[r].second;
            }
            s.transmitters = s.transmitters + p.transmitters;
            s.every_ratio = s.every_ratio && p.every_ratio ? 1 : 0;
        }
        if (p.failed == 0 && p.records_not_written == 0 && p.notes_at == p.notes_end) {
            continue;
        }
        extra& e = extra_of(s);
        e.failed += p.failed;
        e.records_not_written += p.records_not_written;
        for (std::size_t n = p.notes_at; n < p.notes_end; ++n) {
            std::string& note = rows.notes_[n];
            if (std::find(e.notes.begin(), e.notes.end(), note) != e.notes.end()) {
                continue;
            }
            if (e.notes.size() < kept_notes) {
                e.notes.push_back(std::move(note));
            } else {
                e.more_notes = true;
            }
        }
    }
}

template <class Take> void site_summary::each_note(const site& s, Take take) const {
    const extra* e = extra_of(s);
    if (e == nullptr) {
        return;
    }
    if (e->failed > 0) {
        take(std::to_string(e->failed) + (e->failed == 1 ? " row failed" : " rows failed"));
    }
    // The exposure of such a row was computed, so the totals and verdicts stand.
    if (e->records_not_written > 0) {
        take(std::to_string(e->records_not_written) +
             (e->records_not_written == 1 ? " record not written" : " records not written"));
    }
    for (const std::string& note : e->notes) {
        take(note);
    }
    if (e->more_notes) {
        take("more notes in the site's rows");
    }
}

void site_summary::write_header(std::string& out, const format& f) const {
    if (f.bom) {
        out += "\xEF\xBB\xBF";
    }
    bool first = true;
    for (const char* name :
         {"site", "transmitters", "total_exposure_ratio_public",
          "total_exposure_ratio_occupational", "public_verdict", "occupational_verdict", "notes"}) {
        if (!first) {
            out += f.delimiter;
        }
        out += name;
        first = false;
    }
    out += f.terminator;
}

void site_summary::write_sites(std::string& out, const format& f, std::size_t first,
                               std::size_t last) const {
    const char d = f.delimiter;
    const std::string& terminator = f.terminator;
    std::string notes;
    for (std::size_t index = first; index < last; ++index) {
        const site& s = at(index);
        append_field(out, name(s), d);
        const site_totals t = totals_of(s);
        // The short fields written in place in room made for the longest, then cut back.
        constexpr std::size_t room = 24 + (2 * number_room) + (2 * verdict_room) + 8;
        const std::size_t start = out.size();
        out.resize(start + room);
        char* const begin = out.data() + start;
        char* p = begin;
        *p++ = d;
        p = std::to_chars(p, p + 24, static_cast<std::uint64_t>(s.transmitters)).ptr;
        *p++ = d;
        // Sums only where every transmitter contributed: a partial sum would understate.
        if (t.total_public) {
            p = put_number(p, *t.total_public, f.decimal_mark);
        }
        *p++ = d;
        if (t.total_occupational) {
            p = put_number(p, *t.total_occupational, f.decimal_mark);
        }
        for (const bool compliant : {t.public_compliant, t.occupational_compliant}) {
            *p++ = d;
            p = put_verdict(p, compliant ? verdict::compliant : verdict::assess_further);
        }
        *p++ = d;
        out.resize(start + static_cast<std::size_t>(p - begin));
        if (s.extra != 0) {
            notes.clear();
            each_note(s, [&notes](std::string_view note) {
                notes += notes.empty() ? "" : "; ";
                notes += note;
            });
            append_field(out, notes, d);
        }
        out += terminator;
    }
}

site_summary::site_totals site_summary::totals_of(const site& s) const {
    site_totals t;
    t.transmitters = s.transmitters;
    const extra* e = extra_of(s);
    const bool known = (e == nullptr || e->failed == 0) && s.every_ratio != 0;
    const bool clean = known && (e == nullptr || (e->notes.empty() && !e->more_notes));
    if (known) {
        t.total_public = s.total_public;
        t.total_occupational = s.total_occupational;
    }
    t.public_compliant = clean && s.total_public <= 1.0;
    t.occupational_compliant = clean && s.total_occupational <= 1.0;
    return t;
}

std::vector<site_summary::site_totals> site_summary::totals() const {
    std::vector<site_totals> all;
    all.reserve(count_);
    for (std::size_t index = 0; index < count_; ++index) {
        all.push_back(totals_of(at(index)));
    }
    return all;
}

site_summary::site_totals site_summary::totals_of(std::size_t index) const {
    return totals_of(at(checked(index, count_)));
}

std::vector<std::string> site_summary::notes_of(std::size_t index) const {
    std::vector<std::string> notes;
    each_note(at(checked(index, count_)),
              [&notes](std::string_view note) { notes.emplace_back(note); });
    return notes;
}

std::string_view site_summary::name_of(std::size_t index) const {
    return name(at(checked(index, count_)));
}

void site_summary::record_not_written(std::size_t index) {
    ++extra_of(at(checked(index, count_))).records_not_written;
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

namespace {

// The summary's lines in blocks of sites, formatted by helper threads a few blocks ahead of
// the one being written, and by the writing thread itself when none is ahead.
class summary_blocks {
public:
    summary_blocks(const site_summary& summary, const site_summary::format& f, unsigned threads)
        : summary_(summary), f_(f), blocks_((summary.size() + block_sites - 1) / block_sites),
          buffers_(std::max<std::size_t>(2 * std::max(threads, 1U), 2)),
          ready_(buffers_.size(), none) {
        const std::size_t helpers =
            std::min<std::size_t>(threads - std::min(threads, 1U), blocks_ > 1 ? blocks_ - 1 : 0);
        try {
            for (std::size_t t = 0; t < helpers; ++t) {
                helpers_.emplace_back(&summary_blocks::help, this);
            }
        } catch (const std::exception&) {
            // No thread to spare: this thread formats what the others would have.
        }
    }
    ~summary_blocks() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        for (std::thread& t : helpers_) {
            t.join();
        }
    }
    summary_blocks(const summary_blocks&) = delete;
    summary_blocks& operator=(const summary_blocks&) = delete;

    // The next piece, the header first; false after the last. The piece before is written.
    bool next(std::string_view& piece) {
        if (!header_done_) {
            header_done_ = true;
            header_.clear();
            summary_.write_header(header_, f_);
            piece = header_;
            return true;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        released_ = handed_; // the piece handed last is written: its buffer is free
        room_.notify_all();
        if (handed_ == blocks_) {
            return false;
        }
        const std::size_t block = handed_;
        std::string& buffer = buffers_[block % buffers_.size()].text;
        if (claimed_ == block) {
            // None ahead: formatted here.
            ++claimed_;
            lock.unlock();
            format(block, buffer);
            lock.lock();
        } else {
            done_.wait(lock, [&] { return ready_[block % buffers_.size()] == block || thrown_; });
            if (thrown_) {
                std::rethrow_exception(thrown_);
            }
        }
        ++handed_;
        piece = buffer;
        return true;
    }

private:
    static constexpr std::size_t block_sites = 4096;
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    void format(std::size_t block, std::string& buffer) const {
        buffer.clear();
        // Room for the usual lines at once, rather than growing through every size below.
        buffer.reserve(block_sites * 96);
        summary_.write_sites(buffer, f_, block * block_sites,
                             std::min(summary_.size(), (block + 1) * block_sites));
    }

    void help() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            room_.wait(lock, [this] {
                return stopping_ || thrown_ || claimed_ == blocks_ ||
                       claimed_ < released_ + buffers_.size();
            });
            if (stopping_ || thrown_ || claimed_ == blocks_) {
                return;
            }
            const std::size_t block = claimed_++;
            const std::size_t slot = block % buffers_.size();
            lock.unlock();
            try {
                format(block, buffers_[slot].text);
            } catch (...) {
                lock.lock();
                thrown_ = std::current_exception();
                done_.notify_all();
                return;
            }
            lock.lock();
            ready_[slot] = block;
            done_.notify_all();
        }
    }

    const site_summary& summary_;
    const site_summary::format& f_;
    const std::size_t blocks_;
    std::string header_;
    bool header_done_ = false;
    // Each on cache lines of its own, as the helpers append to them side by side.
    struct alignas(64) buffer {
        std::string text;
    };
    std::vector<buffer> buffers_; // block b in buffers_[b % size]
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable room_; // for the helpers
    std::condition_variable done_; // for the writing thread
    // Under mutex_: blocks claimed by a formatter, handed out to be written, whose
    // buffers are free again; the block each buffer holds, formatted.
    std::size_t claimed_ = 0;
    std::size_t handed_ = 0;
    std::size_t released_ = 0;
    std::vector<std::size_t> ready_;
    bool stopping_ = false;
    std::exception_ptr thrown_;
};

} // namespace

bool write_site_summary(const site_summary& summary, const std::string& path,
                        const site_summary::format& f, unsigned threads, std::ostream& err) {
    std::string error;
    summary_blocks blocks(summary, f, threads);
    if (!write_file_safely(
            path, [&blocks](std::string_view& piece) { return blocks.next(piece); }, true, error)) {
        err << "kestrel-eirp: writing the site summary failed: " << error << '\n';
        return false;
    }
    return true;
}

} // namespace kestrel::cli
