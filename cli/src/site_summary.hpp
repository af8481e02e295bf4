// One line per site of a batch: the transmitters' exposure ratios added up, and whether the
// site as a whole is compliant.
#pragma once

#include "kestrel/assessment.hpp"
#include "kestrel/record_data.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::cli {

// The rows of a stretch of a batch folded, on the thread that worked them, into one part for
// each run of rows of one site (a site's rows usually come together), so that the summary
// adds up runs rather than rows. Memory grows with the stretch.
class site_partials {
public:
    // One row: its site, trimmed (empty: a site of its own); `failed`: the row has an error,
    // nothing of it is known; `record_failed`: computed, but its record was not written; the
    // ratios are not a number where the row has none.
    void add(std::string_view site, bool failed, bool record_failed, double ratio_public,
             double ratio_occupational, const std::vector<std::string>* notes);
    // What the site's record lists of the row just added, when the run makes site records.
    site_record_row& add_line() { return lines_.emplace_back(); }

    // Forgets the rows, keeping the buffers.
    void clear();
    [[nodiscard]] bool empty() const { return used_ == 0 && lines_.empty(); }

    // The lines of the stretch's rows for their site records, in row order.
    [[nodiscard]] std::vector<site_record_row>& lines() { return lines_; }

private:
    friend class site_summary;

    // Flat, its name, ratios and notes in the partials' own buffers, so that a row costs
    // no allocation and a stretch none but its first.
    struct part {
        std::size_t hash = 0; // of the name, for the summary's index
        std::size_t name_at = 0;
        std::size_t name_size = 0;
        std::size_t transmitters = 0;
        std::size_t failed = 0;
        std::size_t records_not_written = 0;
        // From zero in row order: what a site first seen in this run totals, bit for bit.
        double total_public = 0.0;
        double total_occupational = 0.0;
        // Each ratio added, in row order, for a site seen before, whose total goes on from
        // where it was: ratios_[ratios_at, ratios_end).
        std::size_t ratios_at = 0;
        std::size_t ratios_end = 0;
        std::size_t notes_at = 0; // distinct, all of them: notes_[notes_at, notes_end)
        std::size_t notes_end = 0;
        bool every_ratio = true;
    };

    [[nodiscard]] std::string_view name_of(const part& p) const {
        return {names_.data() + p.name_at, p.name_size};
    }

    std::vector<part> parts_; // the first used_ are this stretch's
    std::size_t used_ = 0;
    std::string names_;
    std::vector<std::pair<double, double>> ratios_;
    std::vector<std::string> notes_; // the first notes_used_ are this stretch's
    std::size_t notes_used_ = 0;
    std::vector<site_record_row> lines_;
};

// Memory grows with the sites and the distinct notes kept for each (a few), not the rows:
// a few dozen bytes a site, so that a summary of a million sites touches little memory.
class site_summary {
public:
    // Stretches in input order, so that the sums do not depend on how the rows were shared
    // out. Takes the notes, so `rows` is to be cleared before it is used again.
    void add(site_partials& rows);

    // How the summary is written: as the batch's own output is.
    struct format {
        char delimiter = ',';
        std::string terminator = "\n";
        char decimal_mark = '.';
        bool bom = false;
    };

    // A site as its line in the summary gives it, for the records of its transmitters.
    struct site_totals {
        std::size_t transmitters = 0;
        std::optional<double> total_public, total_occupational; // when every row has a ratio
        bool public_compliant = false, occupational_compliant = false;

        // The verdict a site's line and records give for a population.
        [[nodiscard]] static std::string_view verdict_of(bool compliant) {
            return verdict_text(compliant ? verdict::compliant : verdict::assess_further);
        }
    };
    // The sites in the order each first appears, as write() lists them.
    [[nodiscard]] std::vector<site_totals> totals() const;
    [[nodiscard]] std::size_t size() const { return count_; }

    // Site `index` (in the order of first appearance) as its line gives it so far: the
    // totals, the verdicts and the notes.
    [[nodiscard]] site_totals totals_of(std::size_t index) const;
    [[nodiscard]] std::vector<std::string> notes_of(std::size_t index) const;
    [[nodiscard]] std::string_view name_of(std::size_t index) const;
    // A record of site `index` beyond its rows' could not be written: its site record.
    void record_not_written(std::size_t index);

    // The header; the lines of sites [first, last) in the order each first appeared.
    void write_header(std::string& out, const format& f) const;
    void write_sites(std::string& out, const format& f, std::size_t first, std::size_t last) const;

private:
    static constexpr std::size_t kept_notes = 8;

    // What few sites have: failed rows, records not written, notes.
    struct extra {
        std::size_t failed = 0;
        std::size_t records_not_written = 0;
        std::vector<std::string> notes; // distinct, at most kept_notes
        bool more_notes = false;
    };
    // Trivial, so that a block is not filled when it is allocated: a page is touched when
    // a site first reaches it.
    struct site {
        double total_public;
        double total_occupational;
        std::uint64_t transmitters : 63;
        std::uint64_t every_ratio : 1; // every row that computed has both ratios
        const char* name;              // in one of name_blocks_
        std::size_t hash;              // of the name, for the index to grow without the names
        std::uint32_t name_size;
        std::uint32_t extra; // its place in extras_ plus one; 0: none
    };
    // The sites in blocks that never move, each twice the one before up to the tenth, the
    // first of first_block sites, so that a small summary takes little and a large one
    // few blocks: block b < doublings holds the sites from first_block * (2^b - 1) on.
    static constexpr unsigned first_block_bits = 10;
    static constexpr std::size_t first_block = std::size_t{1} << first_block_bits;
    static constexpr unsigned doublings = 9;
    static constexpr std::size_t last_block = first_block << doublings;
    static constexpr std::size_t doubled = (first_block << doublings) - first_block;

    [[nodiscard]] const site& at(std::size_t index) const {
        if (index < doubled) {
            // Block b starts at first_block * (2^b - 1): 2^b is the power of two at or
            // below index / first_block + 1.
            const std::size_t power = std::bit_floor((index >> first_block_bits) + 1);
            return blocks_[static_cast<std::size_t>(std::countr_zero(power))]
                .get()[index - ((power - 1) << first_block_bits)];
        }
        const std::size_t past = index - doubled;
        return blocks_[doublings + past / last_block].get()[past % last_block];
    }
    site& at(std::size_t index) { return const_cast<site&>(std::as_const(*this).at(index)); }
    [[nodiscard]] static std::string_view name(const site& s) { return {s.name, s.name_size}; }
    [[nodiscard]] const extra* extra_of(const site& s) const {
        return s.extra == 0 ? nullptr : &extras_[s.extra - 1];
    }
    extra& extra_of(site& s);
    // A new site from the part that first names it.
    site& emplace(const site_partials& rows, const site_partials::part& p);
    [[nodiscard]] site_totals totals_of(const site& s) const;
    // Calls `take` with each note of the site's line, in order.
    template <class Take> void each_note(const site& s, Take take) const;
    // Room in the index for `more` sites.
    void make_room(std::size_t more);
    // The named site `name`, added when new (the index has room); second: it was.
    std::pair<std::size_t, bool> find_or_add(std::string_view name, std::size_t hash);
    void index(std::size_t place, std::size_t hash);
    // The lines of sites [first, last).

    std::vector<std::unique_ptr<site[]>> blocks_;
    std::size_t capacity_ = 0; // of the blocks
    std::size_t count_ = 0;
    std::size_t last_ = 0; // the site added last, and the hash of its name
    std::size_t last_hash_ = 0;
    // The sites' names one after another, in blocks that never move.
    std::vector<std::unique_ptr<char[]>> name_blocks_;
    char* name_free_ = nullptr;
    std::size_t name_room_ = 0;
    std::deque<extra> extras_;
    // The named sites by the hash of their names, open addressing: for each slot a byte of
    // the hash (0: an empty slot) and the site's place. The bytes alone are read until one
    // matches, and they are few enough to stay in the cache, so that a site seen for the
    // first time costs no read from memory.
    std::vector<std::uint8_t> tags_;
    std::vector<std::uint32_t> places_;
};

// Where a site summary may go, checked before any row is read: a path where nothing is, or
// a regular file, but not the batch's input (the file named, or standard input when it is
// the same file). False, with the reason on `err`.
bool check_site_summary_path(const std::string& path, const std::string& input, std::ostream& err);

// Writes the summary through a temporary file beside it, renamed into place only when
// whole, so that what was at the path stays untouched by a run that stops; false, with the
// reason on `err`. The lines are formatted in blocks on `threads` threads (at least 1) while
// the blocks before are written, so that the whole text is never held at once.
bool write_site_summary(const site_summary& summary, const std::string& path,
                        const site_summary::format& f, unsigned threads, std::ostream& err);

} // namespace kestrel::cli
