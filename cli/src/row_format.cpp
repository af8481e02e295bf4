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

} // namespace

// Flattened: a row is a dozen small appends, which must not each become a call.
[[gnu::flatten]] void append_output_row(std::string& out, const layout& l, std::string_view record,
                       const std::vector<std::string_view>& fields, const row_outcome& row) {
    const char d = l.delimiter;
    append_input_columns(out, l, record, fields);
    out += d;
    if (row.result != nullptr) {
        append_number(out, row.result->result.values.eirp_public);
    }
    out += d;
    if (row.result != nullptr) {
        append_number(out, row.result->result.values.eirp_occupational);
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
                append_number(out, ratio);
            }
        }
    }
    if (l.solve_h) {
        for (const auto& h : {row.heights.public_m, row.heights.occupational_m}) {
            out += d;
            if (row.judged && h) {
                append_number(out, *h);
            }
        }
    }
    out += d;
    if (row.result != nullptr) {
        append_field(out, joined(row.result->result.notes), d);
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
