#include "row_format.hpp"

#include "csv.hpp"
#include "csv_numbers.hpp"

#include <algorithm>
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
    const auto mm = static_cast<long long>(std::llround(h * 1000.0));
    out += std::to_string(mm / 1000);
    std::string fraction = std::to_string(1000 + mm % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        out += decimal_mark;
        out += fraction;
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
                append_number(out, *h, l.decimal_mark);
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
