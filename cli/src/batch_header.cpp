#include "batch_header.hpp"

#include <algorithm>
#include <deque>
#include <ostream>
#include <vector>

namespace kestrel::cli {
namespace {

// The installation's EIRP comes from one of these, in its unit.
constexpr std::array<std::pair<column, power_unit>, 3> eirp_columns{
    {{c_eirp, power_unit::w}, {c_eirp_dbm, power_unit::dbm}, {c_eirp_dbw, power_unit::dbw}}};
constexpr std::array<column, 4> required_columns{c_range, c_acc, c_dir, c_h};

// The unit each column is read in ("" for a column of codes or names), as canonical_unit
// spells it.
constexpr std::array<std::string_view, column_count> column_units{
    "", "", "", "MHz", "m", "m", "m", "m", "dB", "deg", "deg", "W", "dBm", "dBW", ""};

// Whether a header's unit fits its column; the EIRP column takes any power unit, which
// then is the unit of its bare numbers. False, with the reason on `err`, when it does not.
bool take_unit(std::string_view field, const header_name& n, column c, layout& l,
               std::ostream& err) {
    const std::optional<std::string> unit = canonical_unit(n.unit);
    const std::string_view wanted = column_units[c];
    if (wanted.empty()) {
        if (!unit) {
            return true; // a remark in brackets beside a code or a name
        }
        err << "kestrel-eirp: the column '" << trim(field) << "' gives a unit, " << *unit
            << ", but " << column_names[c] << " takes none\n";
        return false;
    }
    if (c == c_eirp && unit && (*unit == "W" || *unit == "dBm" || *unit == "dBW")) {
        l.eirp_column_unit = *unit == "W"     ? power_unit::w
                             : *unit == "dBm" ? power_unit::dbm
                                              : power_unit::dbw;
        return true;
    }
    if (unit && *unit == wanted) {
        return true;
    }
    err << "kestrel-eirp: the column '" << trim(field) << "' gives its values in "
        << (n.unit.empty() ? std::string("no unit") : std::string(n.unit)) << ", but "
        << column_names[c] << " is read in " << wanted << "\n";
    return false;
}

// A note on the columns that are not read though their names start like one that is:
// "EIRP_Watt" is most likely meant as the EIRP. Names of one or two letters (h, f, a, d)
// start too many other words to tell.
void note_unread_columns(const std::vector<std::string_view>& names, const layout& l,
                         std::ostream& err) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::find(l.index.begin(), l.index.end(), i) != l.index.end()) {
            continue;
        }
        const std::string_view name = trim(names[i]);
        std::string known;
        for (const std::string_view column : column_names) {
            bool starts = false;
            for (const std::string_view prefix : column_names) {
                starts = starts || (prefix.size() >= 3 && name.size() > prefix.size() &&
                                    same_letters(name.substr(0, prefix.size()), prefix) &&
                                    column.starts_with(prefix));
            }
            if (starts) {
                known += (known.empty() ? "" : ", ") + std::string(column);
            }
        }
        if (!known.empty()) {
            err << "kestrel-eirp: note: column '" << name << "' is not read (known: " << known
                << ")\n";
        }
    }
}

// Picks the one EIRP column of the header; false, with a message, when there are several.
bool take_eirp_column(layout& l, std::ostream& err) {
    std::string named;
    for (const auto& [col, unit] : eirp_columns) {
        if (l.index[col] == absent) {
            continue;
        }
        if (l.eirp != absent) {
            err << "kestrel-eirp: the header names two EIRP columns, " << named << " and "
                << column_names[col] << ": keep one\n";
            return false;
        }
        l.eirp = l.index[col];
        l.eirp_unit = col == c_eirp ? l.eirp_column_unit : unit;
        named = column_names[col];
    }
    return true;
}

// A NUL byte in the header's text: a binary file, as the end of a sentence naming it.
std::optional<std::string> nul_problem(std::string_view header) {
    if (const std::size_t nul = header.find('\0'); nul != std::string_view::npos) {
        return " holds a NUL byte in its header (byte " + std::to_string(nul + 1) +
               "): it is not a text CSV file";
    }
    return std::nullopt;
}

// The encoding that ASCII header text without a byte-order mark shows by its NUL bytes.
const char* encoding_by_nul_bytes(std::string_view head) {
    if (head.size() < 4) {
        return nullptr;
    }
    const bool z0 = head[0] == 0;
    const bool z1 = head[1] == 0;
    const bool z2 = head[2] == 0;
    const bool z3 = head[3] == 0;
    if (!z0 && z1 && z2 && z3) {
        return "UTF-32 (little-endian)";
    }
    if (z0 && z1 && z2 && !z3) {
        return "UTF-32 (big-endian)";
    }
    if (!z0 && z1 && !z2 && z3) {
        return "UTF-16 (little-endian)";
    }
    if (z0 && !z1 && z2 && !z3) {
        return "UTF-16 (big-endian)";
    }
    return nullptr;
}

// Why the first bytes cannot be read as UTF-8 CSV, as the end of a sentence naming the
// input; nothing when they can.
std::optional<std::string> encoding_problem(std::string_view head) {
    using namespace std::string_view_literals;
    const auto starts = [&](std::string_view prefix) { return head.starts_with(prefix); };
    const char* encoding = nullptr;
    if (starts("\x00\x00\xFE\xFF"sv)) {
        encoding = "UTF-32 (big-endian)";
    } else if (starts("\xFF\xFE\x00\x00"sv)) {
        encoding = "UTF-32 (little-endian)";
    } else if (starts("\xFE\xFF"sv)) {
        encoding = "UTF-16 (big-endian)";
    } else if (starts("\xFF\xFE"sv)) {
        encoding = "UTF-16 (little-endian)";
    } else {
        encoding = encoding_by_nul_bytes(head);
    }
    if (encoding != nullptr) {
        return std::string(" is ") + encoding + " text: save it as UTF-8 CSV";
    }
    return nul_problem(head.substr(0, head.find_first_of("\r\n")));
}

// Of the delimiters a batch takes, the one that splits the header into the most fields;
// the first of them on a tie.
char detect_delimiter(std::string_view header) {
    std::vector<std::string_view> fields;
    std::deque<std::string> unescaped;
    char best = ',';
    std::size_t most = 0;
    for (const char d : batch_delimiters) {
        split_fields(header, d, fields, unescaped);
        if (fields.size() > most) {
            most = fields.size();
            best = d;
        }
    }
    return best;
}

// The header without the byte-order mark some spreadsheets write.
std::string_view without_bom(std::string_view header) {
    return header.starts_with("\xEF\xBB\xBF") ? header.substr(3) : header;
}

// The header record, read with the delimiter it uses; false, with the reason on `err`, when
// there is none or it cannot be text.
bool take_header_record(csv_reader& reader, const batch_options& options, const std::string& name,
                        std::string_view& raw_header, layout& l, std::ostream& err) {
    if (options.delimiter) {
        reader.set_delimiter(*options.delimiter);
    }
    if (const auto problem = encoding_problem(reader.peek())) {
        err << "kestrel-eirp: " << name << *problem << '\n';
        return false;
    }
    if (!reader.next(raw_header)) {
        if (reader.error()) {
            err << "kestrel-eirp: cannot read " << name << ": " << reader.error().message() << '\n';
        } else if (reader.too_long()) {
            err << "kestrel-eirp: " << name << ", line 1: record longer than "
                << (csv_reader::max_record >> 20U) << " MiB\n";
        } else {
            err << "kestrel-eirp: " << name << " is empty: a header row is needed\n";
        }
        return false;
    }
    if (options.delimiter) {
        l.delimiter = *options.delimiter;
    } else {
        // The header was read with any delimiter opening a quote; again with the one it uses.
        l.delimiter = detect_delimiter(without_bom(raw_header));
        reader.set_delimiter(l.delimiter);
        reader.unread();
        reader.next(raw_header);
    }
    if (const auto problem = nul_problem(raw_header)) {
        err << "kestrel-eirp: " << name << *problem << '\n';
        return false;
    }
    if (reader.unterminated()) {
        err << "kestrel-eirp: " << name << ": the quoted field opened on line "
            << reader.quote_line() << " of the header is not closed before the end of the file\n";
        return false;
    }
    l.terminator = reader.terminator();
    return true;
}

// Where the header puts each column; false, with the reason on `err`, when it names one
// twice or lacks a needed one.
bool find_columns(std::string_view header, layout& l, std::ostream& err) {
    l.index.fill(absent);
    std::vector<std::string_view> names;
    std::deque<std::string> unescaped;
    split_fields(header, l.delimiter, names, unescaped);
    l.field_count = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const header_name n = split_header_name(names[i]);
        for (std::size_t c = 0; c < column_count; ++c) {
            if (!same_letters(n.name, column_names[c])) {
                continue;
            }
            if (l.index[c] != absent) {
                err << "kestrel-eirp: the header names the column '" << column_names[c]
                    << "' twice\n";
                return false;
            }
            if (n.bracketed && !take_unit(names[i], n, static_cast<column>(c), l, err)) {
                return false;
            }
            l.index[c] = i;
        }
    }
    note_unread_columns(names, l, err);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::find(l.index.begin(), l.index.end(), i) == l.index.end()) {
            l.carried.emplace_back(i, std::string(trim(names[i])));
        }
    }
    std::string missing;
    for (const column c : required_columns) {
        if (l.index[c] == absent) {
            missing += (missing.empty() ? "" : ", ") + std::string(column_names[c]);
        }
    }
    if (!missing.empty()) {
        err << "kestrel-eirp: the header lacks the column"
            << (missing.find(',') != std::string::npos ? "s " : " ") << missing << " (delimiter '"
            << (l.delimiter == '\t' ? std::string("tab") : std::string(1, l.delimiter)) << "')\n";
        return false;
    }
    return true;
}

} // namespace

std::string added_columns(const layout& l) {
    std::vector<std::string_view> names{"eirp_public_w", "eirp_occupational_w"};
    if (l.eirp != absent) {
        names.insert(names.end(), {"public_verdict", "occupational_verdict",
                                   "exposure_ratio_public", "exposure_ratio_occupational"});
    }
    if (l.solve_h) {
        names.insert(names.end(), {"min_h_public_m", "min_h_occupational_m", "compliant_h_public_m",
                                   "compliant_h_occupational_m"});
    }
    names.insert(names.end(), {"notes", "error"});
    std::string head;
    for (const std::string_view name : names) {
        head += l.delimiter;
        head += name;
    }
    return head;
}

std::optional<layout> read_header(csv_reader& reader, const batch_options& options,
                                  const std::string& name, std::string_view& raw_header,
                                  std::ostream& err) {
    layout l;
    if (!take_header_record(reader, options, name, raw_header, l, err) ||
        !find_columns(without_bom(raw_header), l, err) || !take_eirp_column(l, err)) {
        return std::nullopt;
    }
    l.solve_h = options.solve_h;
    l.summarize = !options.site_summary_path.empty();
    l.decimal_mark = options.decimal_mark.value_or(l.delimiter == ';' ? ',' : '.');
    if (l.decimal_mark == l.delimiter) {
        err << "kestrel-eirp: --decimal-mark " << l.decimal_mark << " is the delimiter of " << name
            << ": numbers would split into two fields\n";
        return std::nullopt;
    }
    l.bom = raw_header.starts_with("\xEF\xBB\xBF");
    if ((l.solve_h || l.summarize) && l.eirp == absent) {
        err << "kestrel-eirp: " << (l.solve_h ? "--solve h" : "--site-summary")
            << " needs the installation's EIRP: a column eirp, eirp_dbm or eirp_dbw\n";
        return std::nullopt;
    }
    return l;
}

} // namespace kestrel::cli
