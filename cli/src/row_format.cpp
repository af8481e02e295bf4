#include "row_format.hpp"

#include "csv.hpp"
#include "csv_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestrel::cli {
namespace {

void append_input_columns(std::string& out, const layout& l, std::string_view record,
                          const std::vector<std::string_view>& fields) {
    if (!record.empty()) {
        out.append(record);
        return;
    }
    for (std::size_t i = 0; i < std::max(l.field_count, fields.size()); ++i) {
        if (i > 0) {
            out += l.delimiter;
        }
        append_field(out, i < fields.size() ? fields[i] : std::string_view{}, l.delimiter);
    }
}

// A height on the millimetre grid in plain digits, never with an exponent: 1000000, 3.2.
void append_height(std::string& out, double h, char decimal_mark) {
    // On the millimetre grid: whole metres, then the millimetres without trailing zeros,
    // written in place, as every row with solved heights writes four of them or more.
    long long mm = std::llround(h * 1000.0);
    char digits[24];
    char* end = digits;
    if (mm < 0) {
        *end++ = '-';
        mm = -mm;
    }
    end = std::to_chars(end, digits + sizeof digits, mm / 1000).ptr;
    int fraction = static_cast<int>(mm % 1000);
    if (fraction != 0) {
        *end++ = decimal_mark;
        for (int unit = 100; fraction != 0; unit /= 10) {
            *end++ = static_cast<char>('0' + fraction / unit);
            fraction %= unit;
        }
    }
    out.append(digits, end);
}

// A solved height, a value of the grid, as append_number writes it: in millimetres below
// 100 km, where the shortest decimal is the grid's and never in exponent form.
void append_grid_height(std::string& out, double h, char decimal_mark) {
    if (h >= 0.0 && h < 100000.0 && static_cast<double>(std::llround(h * 1000.0)) / 1000.0 == h) {
        append_height(out, h, decimal_mark);
    } else {
        append_number(out, h, decimal_mark);
    }
}

// "3.2-14.987 25.013-1000000": each compliant interval, from and to.
void append_intervals(std::string& out, const std::vector<height_interval>* intervals,
                      char decimal_mark) {
    if (intervals == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < intervals->size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        append_height(out, (*intervals)[i].from_m, decimal_mark);
        out += '-';
        append_height(out, (*intervals)[i].to_m, decimal_mark);
    }
}

} // namespace

// Flattened: a row is a dozen small appends, which must not each become a call.
[[gnu::flatten]] void append_output_row(std::string& out, const layout& l, std::string_view record,
                                        const std::vector<std::string_view>& fields,
                                        const row_outcome& row) {
    const char d = l.delimiter;
    append_input_columns(out, l, record, fields);
    out += d;
    if (row.result != nullptr) {
        append_number(out, row.result->result.values.eirp_public, l.decimal_mark);
    }
    out += d;
    if (row.result != nullptr) {
        append_number(out, row.result->result.values.eirp_occupational, l.decimal_mark);
    }
    if (l.eirp != absent) {
        for (const verdict v : {row.verdicts.public_verdict, row.verdicts.occupational_verdict}) {
            out += d;
            if (row.judged) {
                out += verdict_text(v);
            }
        }
        for (const double ratio : {row.verdicts.ratio_public, row.verdicts.ratio_occupational}) {
            out += d;
            if (row.judged && !std::isnan(ratio)) {
                append_number(out, ratio, l.decimal_mark);
            }
        }
    }
    if (l.solve_h) {
        for (const auto& h : {row.heights.public_m, row.heights.occupational_m}) {
            out += d;
            if (row.judged && h) {
                append_grid_height(out, *h, l.decimal_mark);
            }
        }
        const compliant_heights* all =
            row.judged && row.result->compliant ? &*row.result->compliant : nullptr;
        for (const auto* intervals :
             {all ? &all->public_m : nullptr, all ? &all->occupational_m : nullptr}) {
            out += d;
            append_intervals(out, intervals, l.decimal_mark);
        }
    }
    out += d;
    if (row.result != nullptr || !row.remarks.empty()) {
        std::string notes = row.result != nullptr ? joined(row.result->result.notes) : "";
        for (const std::string& r : row.remarks) {
            notes += notes.empty() ? "" : "; ";
            notes += r;
        }
        append_field(out, notes, d);
    }
    out += d;
    if (!row.errors.empty()) {
        append_field(out, joined(row.errors), d);
    }
    out += l.terminator;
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
