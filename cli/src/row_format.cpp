#include "row_format.hpp"

#include "csv.hpp"
#include "csv_numbers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace kestrel::cli {
namespace {

// The fields re-quoted, to the header's width at least, for a row whose record is not
// written as it came. Rare, and apart so as not to crowd the common row's registers.
[[gnu::noinline]] void append_requoted(std::string& out, const layout& l,
                                       const std::vector<std::string_view>& fields) {
    for (std::size_t i = 0; i < std::max(l.field_count, fields.size()); ++i) {
        if (i > 0) {
            out += l.delimiter;
        }
        append_field(out, i < fields.size() ? fields[i] : std::string_view{}, l.delimiter);
    }
}

// h * 1000 rounded half away from zero, as llround gives it, where 0 <= h * 1000 < 2^52
// (there the cast and the difference are exact); -1 elsewhere. Without a call, as a row
// with solved heights has four of them or more.
long long millimetres(double h) {
    const double x = h * 1000.0;
    if (!(x >= 0.0 && x < 4503599627370496.0)) {
        return -1;
    }
    auto mm = static_cast<long long>(x);
    if (x - static_cast<double>(mm) >= 0.5) {
        ++mm;
    }
    return mm;
}

// The solved columns' small pieces, gathered on the stack and appended to `out` in one go:
// a row writes a dozen of them.
class piece_buffer {
public:
    static constexpr std::size_t most = 32; // the longest piece put at once

    explicit piece_buffer(std::string& out) : out_(out) {}

    // Room for `most` characters; `commit` says how many were written.
    char* room() {
        if (size_ + most > sizeof text_) {
            flush();
        }
        return text_ + size_;
    }
    void commit(std::size_t n) { size_ += n; }
    void put(char c) { *room() = c, ++size_; }
    // The text so far in `out`, for a piece written there.
    std::string& flushed() {
        flush();
        return out_;
    }
    void flush() {
        out_.append(text_, size_);
        size_ = 0;
    }

private:
    std::string& out_;
    char text_[512];
    std::size_t size_ = 0;
};

// Whole metres, then the millimetres without trailing zeros: 1000000, 3.2. At most 22
// characters for 0 <= mm < 2^63.
std::size_t grid_digits(char* to, long long mm, char decimal_mark) {
    char* end = to;
    if (mm < 0) {
        *end++ = '-';
        mm = -mm;
    }
    const long long whole = mm / 1000;
    if (whole < 100) { // most heights, in one or two digits
        if (whole >= 10) {
            *end++ = static_cast<char>('0' + whole / 10);
        }
        *end++ = static_cast<char>('0' + whole % 10);
    } else if (mm == 1'000'000'000) { // the top of the grid, where most intervals end
        std::memcpy(end, "1000000", 7);
        return static_cast<std::size_t>(end + 7 - to);
    } else {
        end = std::to_chars(end, to + 24, whole).ptr;
    }
    const int fraction = static_cast<int>(mm % 1000);
    if (fraction != 0) {
        const int rest = fraction % 100;
        *end++ = decimal_mark;
        *end++ = static_cast<char>('0' + fraction / 100);
        if (rest != 0) {
            *end++ = static_cast<char>('0' + rest / 10);
            if (rest % 10 != 0) {
                *end++ = static_cast<char>('0' + rest % 10);
            }
        }
    }
    return static_cast<std::size_t>(end - to);
}

// A height on the millimetre grid in plain digits, never with an exponent.
void put_height(piece_buffer& out, double h, char decimal_mark) {
    long long mm = millimetres(h);
    if (mm < 0) {
        mm = std::llround(h * 1000.0);
    }
    out.commit(grid_digits(out.room(), mm, decimal_mark));
}

// A minimum height as append_number writes it, its digits kept when they are the grid's:
// its last interval most often starts there and writes the same.
struct minimum_text {
    double h = 0.0;
    std::size_t size = 0; // 0: not written in the grid's digits
    char digits[24] = {};
};

// In millimetres below 100 km, where the shortest decimal of a grid value is the grid's and
// never in exponent form.
void put_grid_height(piece_buffer& out, double h, char decimal_mark, minimum_text& kept) {
    const long long mm = h < 100000.0 ? millimetres(h) : -1;
    if (mm >= 0 && static_cast<double>(mm) / 1000.0 == h) {
        kept.h = h;
        kept.size = grid_digits(kept.digits, mm, decimal_mark);
        // The whole array: a copy of a fixed size, without a call.
        std::memcpy(out.room(), kept.digits, sizeof kept.digits);
        out.commit(kept.size);
    } else {
        append_number(out.flushed(), h, decimal_mark);
    }
}

// "3.2-14.987 25.013-1000000": each compliant interval, from and to.
void put_intervals(piece_buffer& out, const std::vector<height_interval>* intervals,
                   char decimal_mark, const minimum_text& minimum) {
    if (intervals == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < intervals->size(); ++i) {
        if (i > 0) {
            out.put(' ');
        }
        const double from = (*intervals)[i].from_m;
        if (minimum.size > 0 && from == minimum.h) {
            std::memcpy(out.room(), minimum.digits, sizeof minimum.digits);
            out.commit(minimum.size);
        } else {
            put_height(out, from, decimal_mark);
        }
        out.put('-');
        put_height(out, (*intervals)[i].to_m, decimal_mark);
    }
}

// The minimum heights, then the compliant intervals, each column after a delimiter.
[[gnu::noinline]] void append_solved_heights(std::string& to, const layout& l,
                                             const row_outcome& row) {
    piece_buffer out(to);
    std::array<minimum_text, 2> minimum;
    const std::array<std::optional<double>, 2> heights{row.heights.public_m,
                                                       row.heights.occupational_m};
    for (std::size_t p = 0; p < heights.size(); ++p) {
        out.put(l.delimiter);
        if (row.judged && heights[p]) {
            put_grid_height(out, *heights[p], l.decimal_mark, minimum[p]);
        }
    }
    const compliant_heights* all = row.judged && row.result != nullptr && row.result->compliant
                                       ? &*row.result->compliant
                                       : nullptr;
    const std::array<const std::vector<height_interval>*, 2> intervals{
        all ? &all->public_m : nullptr, all ? &all->occupational_m : nullptr};
    for (std::size_t p = 0; p < intervals.size(); ++p) {
        out.put(l.delimiter);
        put_intervals(out, intervals[p], l.decimal_mark, minimum[p]);
    }
    out.flush();
}

// The computed columns, from the delimiter after the input's to the ratios, written in place
// in room made for the longest and cut back: pieces stored on the stack and copied out at
// once wait for every store to reach the cache.
constexpr std::size_t computed_room = (4 * number_room) + (2 * verdict_room) + 8;

void append_computed(std::string& out, const layout& l, const row_outcome& row) {
    const char d = l.delimiter;
    const std::size_t start = out.size();
    out.resize(start + computed_room);
    char* const first = out.data() + start;
    char* p = first;
    *p++ = d;
    if (row.result != nullptr) {
        p = put_number(p, row.result->result.values.eirp_public, l.decimal_mark);
    }
    *p++ = d;
    if (row.result != nullptr) {
        p = put_number(p, row.result->result.values.eirp_occupational, l.decimal_mark);
    }
    if (l.eirp != absent) {
        *p++ = d;
        if (row.judged) {
            p = put_verdict(p, row.verdicts.public_verdict);
        }
        *p++ = d;
        if (row.judged) {
            p = put_verdict(p, row.verdicts.occupational_verdict);
        }
        *p++ = d;
        if (row.judged && !std::isnan(row.verdicts.ratio_public)) {
            p = put_number(p, row.verdicts.ratio_public, l.decimal_mark);
        }
        *p++ = d;
        if (row.judged && !std::isnan(row.verdicts.ratio_occupational)) {
            p = put_number(p, row.verdicts.ratio_occupational, l.decimal_mark);
        }
    }
    out.resize(start + static_cast<std::size_t>(p - first));
}

// The notes and the errors, each after a delimiter, then the line's end: for the rows that
// have any, apart from the common row.
[[gnu::noinline]] void append_notes_and_errors(std::string& out, const layout& l,
                                               const row_outcome& row) {
    const char d = l.delimiter;
    const std::vector<std::string>* notes =
        row.result != nullptr ? &row.result->result.notes : nullptr;
    out += d;
    if (notes == nullptr || notes->empty()) {
        if (row.remarks.size() == 1) {
            append_field(out, row.remarks.front(), d);
        } else if (!row.remarks.empty()) {
            append_field(out, joined(row.remarks), d);
        }
    } else if (notes->size() == 1 && row.remarks.empty()) {
        append_field(out, notes->front(), d);
    } else {
        std::string all = joined(*notes);
        for (const std::string& r : row.remarks) {
            all += all.empty() ? "" : "; ";
            all += r;
        }
        append_field(out, all, d);
    }
    out += d;
    if (row.errors.size() == 1) {
        append_field(out, row.errors.front(), d);
    } else if (!row.errors.empty()) {
        append_field(out, joined(row.errors), d);
    }
    out += l.terminator;
}

} // namespace

// Flattened: a row is a dozen small appends, which must not each become a call.
[[gnu::flatten]] void append_output_row(std::string& out, const layout& l, std::string_view record,
                                        const std::vector<std::string_view>& fields,
                                        const row_outcome& row) {
    const char d = l.delimiter;
    if (!record.empty()) {
        out.append(record);
    } else {
        append_requoted(out, l, fields);
    }
    append_computed(out, l, row);
    if (l.solve_h) {
        append_solved_heights(out, l, row);
    }
    const std::vector<std::string>* notes =
        row.result != nullptr ? &row.result->result.notes : nullptr;
    const std::size_t note_count = (notes != nullptr ? notes->size() : 0) + row.remarks.size();
    if (note_count == 0 && row.errors.empty() && l.terminator.size() == 1) {
        // Most rows: two empty columns and the line's end, in one move.
        const char tail[3] = {d, d, l.terminator[0]};
        out.append(tail, sizeof tail);
        return;
    }
    append_notes_and_errors(out, l, row);
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) {
        all += all.empty() ? "" : "; ";
        all += t;
    }
    return all;
}

} // namespace kestrel::cli
