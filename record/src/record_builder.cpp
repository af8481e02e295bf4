/*
 * Turns an answered request into a finished record: the inputs its cell reads, the thresholds and
 * verdicts as text, the formulas and terms behind them, and a metadata text with its digest. The
 * longer build_record drives the rest: it copies the results, lets record_inputs, basis_of and
 * record_metadata work on them, and hashes last. One table, record_boxes, gives symbols and order
 * to the inputs and the adjustments, and wording to the pages. The order at the end matters: the
 * metadata is made from fields already filled, and the digest covers its final text.
 */
#include "kestrel/record_builder.hpp"

#include "kestrel/local_time.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#ifndef KESTREL_VERSION
// Used when the build defines no version. It must be a string literal, because
// record_program_version returns a view of it that outlives the call.
#define KESTREL_VERSION "0"
#endif
#ifndef KESTREL_BUILD
#define KESTREL_BUILD ""
#endif

namespace kestrel {
namespace {

struct box_entry {
    entry_field field;
    // Also part of a metadata key, as in box.h', so a changed symbol changes the metadata and the
    // digest.
    const char* symbol;
    const char* description;
    // The unit of the box as typed, not necessarily that of the same quantity in `inputs`.
    const char* unit;
};

// In the order the pages ask for them.
constexpr std::array<box_entry, all_entry_fields.size()> record_boxes{{
    {entry_field::freq, "f", "precise frequency", "MHz"},
    {entry_field::h_txt, "h", "height of the centre of radiation", "m"},
    {entry_field::h2_txt, "h'", "height of the adjacent building", "m"},
    {entry_field::a_txt, "a", "radius of the exclusion area", "m"},
    {entry_field::d_txt, "d", "distance to the adjacent building", "m"},
    {entry_field::Obw_txt, "\u03B8", "vertical half-power beamwidth", "deg"},
    {entry_field::Asl_txt, "A", "maximum side-lobe amplitude with respect to the maximum", "dB"},
    {entry_field::Alpha_txt, "\u03B1", "beam tilt", "deg"},
}};

// NaN becomes no value, which record_metadata writes as "none"; an infinite ratio is kept.
std::optional<double> shown_ratio(double r) {
    return std::isnan(r) ? std::nullopt : std::optional<double>(r);
}

// The shortest text that reads back as the same double, so that a number survives the
// metadata unchanged.
std::string exact(double v) {
    // Spelled out because to_chars may show a NaN's sign or payload, and equal records must give
    // equal text.
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v > 0 ? "inf" : "-inf";
    }
    // The shortest form of a double takes at most 24 characters, as -2.2250738585072014e-308 does,
    // so the conversion cannot run out of room.
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), v).ptr;
    return std::string(text.data(), end);
}

// One line of metadata: the key, '=', the value with its backslashes and control characters
// escaped (\\, \n, \r, \xHH), so that the line stays one line of valid XML text.
void add_line(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    for (const char c : value) {
        // Where char is signed, the bytes of UTF-8 letters would be negative and pass the test for
        // control characters below; as unsigned values they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        // Escaped too, so that a typed backslash followed by n stays distinct from a real line
        // break.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Four characters and the terminator: a tab becomes \x09.
            std::array<char, 8> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
            out += hex.data();
        } else {
            out += c;
        }
    }
    out += '\n';
}

// The two candidates of a cell as the formula table writes them, u = h - 2 m.
struct cell_formulas {
    const char* first;
    const char* second;
};

// Gives text alone; the numbers come from compute_candidates, so a formula changed there needs the
// same change here. The names asl, s, Pd and Pa are explained by the terms basis_of adds.
cell_formulas formulas_of(const choice& c) {
    // Leaving here also keeps codes without a cell out of the default branches below.
    if (!has_cell(c)) {
        return {"", ""};
    }
    // Whatever is neither range 1 nor 2 takes the second text of each pair, whose factors are five
    // times those of range 1: 8π becomes 40π, as 2 W/m² becomes 10 in basis_of.
    const bool r1 = c.range == 1;
    if (c.range == 2) {
        // Both codes in one number, acc as the tens and dir as the units: acc 3 with dir 2 is case
        // 32.
        switch ((c.acc * 10) + c.dir) {
        case 11:
            return {"(f \u00D7 \u03C0 / 50) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / 50) \u00D7 u\u00B2"};
        case 12:
        case 13:
            return {"(f \u00D7 \u03C0 / (200 \u00D7 asl)) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / 200) \u00D7 (u / s)\u00B2"};
        case 21:
            return {"(f \u00D7 \u03C0 / 50) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / 200) \u00D7 d\u00B2"};
        case 22:
            return {"(f \u00D7 \u03C0 / (200 \u00D7 asl)) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / 200) \u00D7 d\u00B2"};
        case 31:
            return {"(f \u00D7 \u03C0 / 50) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / 200) \u00D7 Pd\u00B2"};
        case 32:
            return {"(f \u00D7 \u03C0 / (200 \u00D7 asl)) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / (200 \u00D7 asl)) \u00D7 Pd\u00B2"};
        // The second factor is a quarter of that in case 32, here and in the other ranges: 200
        // becomes 800 in the divisor, and 2π becomes π / 2.
        case 33:
            return {"(f \u00D7 \u03C0 / (200 \u00D7 asl)) \u00D7 u\u00B2",
                    "(f \u00D7 \u03C0 / (800 \u00D7 asl)) \u00D7 Pd\u00B2"};
        // The first candidate has two forms that meet at a = u: Pa is then 2u, and (f π / 200) ×
        // (2u)² equals (f π / 50) × u².
        case 41:
            return {"(f \u00D7 \u03C0 / 50) \u00D7 u\u00B2 when a < u, else (f \u00D7 \u03C0 / "
                    "200) \u00D7 Pa\u00B2",
                    "(f \u00D7 \u03C0 / 200) \u00D7 Pa\u00B2"};
        // What the cases above leave, such as acc 4 with dir 2, which is 42.
        default:
            return {"(f \u00D7 \u03C0 / (200 \u00D7 asl)) \u00D7 Pa\u00B2",
                    "(f \u00D7 \u03C0 / 200) \u00D7 (u / s)\u00B2"};
        }
    }
    switch ((c.acc * 10) + c.dir) {
    case 11:
        return r1 ? cell_formulas{"8\u03C0 \u00D7 u\u00B2", "8\u03C0 \u00D7 u\u00B2"}
                  : cell_formulas{"40\u03C0 \u00D7 u\u00B2", "40\u03C0 \u00D7 u\u00B2"};
    case 12:
    case 13:
        return r1 ? cell_formulas{"(2\u03C0 \u00D7 u\u00B2) / asl", "2\u03C0 \u00D7 (u / s)\u00B2"}
                  : cell_formulas{"(10\u03C0 \u00D7 u\u00B2) / asl",
                                  "10\u03C0 \u00D7 (u / s)\u00B2"};
    case 21:
        return r1 ? cell_formulas{"8\u03C0 \u00D7 u\u00B2", "2\u03C0 \u00D7 d\u00B2"}
                  : cell_formulas{"40\u03C0 \u00D7 u\u00B2", "10\u03C0 \u00D7 d\u00B2"};
    case 22:
        return r1 ? cell_formulas{"(2\u03C0 \u00D7 u\u00B2) / asl", "2\u03C0 \u00D7 d\u00B2"}
                  : cell_formulas{"(10\u03C0 \u00D7 u\u00B2) / asl", "10\u03C0 \u00D7 d\u00B2"};
    case 31:
        return r1 ? cell_formulas{"8\u03C0 \u00D7 u\u00B2", "2\u03C0 \u00D7 Pd\u00B2"}
                  : cell_formulas{"40\u03C0 \u00D7 u\u00B2", "10\u03C0 \u00D7 Pd\u00B2"};
    case 32:
        return r1 ? cell_formulas{"(2\u03C0 \u00D7 u\u00B2) / asl",
                                  "(2\u03C0 / asl) \u00D7 Pd\u00B2"}
                  : cell_formulas{"(10\u03C0 \u00D7 u\u00B2) / asl",
                                  "(10\u03C0 / asl) \u00D7 Pd\u00B2"};
    case 33:
        return r1 ? cell_formulas{"(2\u03C0 \u00D7 u\u00B2) / asl",
                                  "(\u03C0 / (2 \u00D7 asl)) \u00D7 Pd\u00B2"}
                  : cell_formulas{"(10\u03C0 \u00D7 u\u00B2) / asl",
                                  "(2.5\u03C0 / asl) \u00D7 Pd\u00B2"};
    case 41:
        return r1 ? cell_formulas{"8\u03C0 \u00D7 u\u00B2 when a < u, else 2\u03C0 \u00D7 Pa\u00B2",
                                  "2\u03C0 \u00D7 Pa\u00B2"}
                  : cell_formulas{
                        "40\u03C0 \u00D7 u\u00B2 when a < u, else 10\u03C0 \u00D7 Pa\u00B2",
                        "10\u03C0 \u00D7 Pa\u00B2"};
    default:
        return r1 ? cell_formulas{"(2\u03C0 / asl) \u00D7 Pa\u00B2", "2\u03C0 \u00D7 (u / s)\u00B2"}
                  : cell_formulas{"(10\u03C0 / asl) \u00D7 Pa\u00B2",
                                  "10\u03C0 \u00D7 (u / s)\u00B2"};
    }
}

} // namespace

// A field without a row gets empty texts rather than an error.
box_wording wording_of(entry_field field) {
    for (const box_entry& box : record_boxes) {
        if (box.field == field) {
            return {box.symbol, box.description, box.unit};
        }
    }
    return {"", "", ""};
}

// Keeps the typed text beside the number, because record_metadata writes the text and not the
// number. The entries follow the order of record_boxes.
std::vector<record_input> record_inputs(const choice& codes, const request_outcome& request) {
    std::vector<record_input> entries;
    for (const box_entry& box : record_boxes) {
        // A box the cell does not read has no influence on the result and stays out of the record.
        if (!box_read(codes, box.field)) {
            continue;
        }
        const box_reading& reading = request.box(box.field);
        // As read: with the sign the request may have added, in the unit the box shows.
        const double value =
            reading.read ? reading.value : parse_entry(reading.as_read()).value_or(0.0);
        entries.push_back(
            {box.symbol, box.description, box.unit, std::string(reading.typed), value});
    }
    return entries;
}

// Pairs the texts of formulas_of with the numbers of compute_candidates, then adds the power
// densities and the values of the terms those texts name, so that a reader can redo the
// calculation by hand.
method_basis basis_of(const choice& c, const inputs& in) {
    method_basis b;
    const cell_formulas f = formulas_of(c);
    b.formula1 = f.first;
    b.formula2 = f.second;
    const candidates k = compute_candidates(c, in);
    b.candidate1_w = k.eirp1;
    b.candidate2_w = k.eirp2;
    // With both candidates NaN neither governs, and the field keeps its initial value.
    if (!(std::isnan(k.eirp1) && std::isnan(k.eirp2))) {
        // The rule of compute_thresholds: the second unless the first is a smaller number.
        b.governing = (k.eirp1 > k.eirp2 || std::isnan(k.eirp1) || std::isnan(k.eirp2)) ? 2 : 1;
    }
    // The cells' factors are 4π times the power density: 8π for 2 W/m², f π / 50 for f / 200.
    if (c.range == 1) {
        b.public_w_m2 = 2.0;
    } else if (c.range == 2) {
        // At 900 MHz this is 4.5 W/m², and 22.5 W/m² for the occupational limit below.
        b.public_w_m2 = in.f / 200.0;
    } else if (c.range == 3) {
        b.public_w_m2 = 10.0;
    }
    // Other range codes set no public limit, and then there is none to multiply.
    if (b.public_w_m2) {
        b.occupational_w_m2 = *b.public_w_m2 * 5.0;
    }
    // Without a cell the formulas are empty, so there are no terms to explain; a limit set from
    // the range is still returned.
    if (!has_cell(c)) {
        return b;
    }
    // The same u as in the formula texts: h = 12 m gives 10 m.
    const double u = in.h - 2.0;
    b.terms.push_back({"u = h \u2212 2 m", exact(u) + " m"});
    // No formula for dir 1 contains asl. The value is the linear ratio already held in `inputs`: A
    // = -20 dB stands for 0.01.
    if (c.dir != 1) {
        b.terms.push_back({"asl = 10^(A / 10)", exact(in.asl)});
    }
    // Only the formulas of these cells use s, in their second candidate.
    if (c.dir != 1 && (c.acc == 1 || c.acc == 4)) {
        // std::sin takes radians, so alpha and obw are used as radians here, although their boxes
        // show degrees.
        b.terms.push_back({"s = sin(\u03B1 + 1.129 \u00D7 \u03B8)",
                           exact(std::sin(in.alpha + (1.129 * in.obw)))});
    }
    // With d = 10 m, h = 20 m and h' = 15 m, Pd is (100 + 25) / 10 = 12.5 m.
    if (c.acc == 3) {
        b.terms.push_back(
            {"Pd = (d\u00B2 + (h \u2212 h')\u00B2) / d",
             exact(((in.d * in.d) + ((in.h - in.h2) * (in.h - in.h2))) / in.d) + " m"});
    }
    // With a = 5 m and u = 10 m, Pa is (25 + 100) / 5 = 25 m.
    if (c.acc == 4) {
        b.terms.push_back(
            {"Pa = (a\u00B2 + u\u00B2) / a", exact(((in.a * in.a) + (u * u)) / in.a) + " m"});
    }
    return b;
}

// Works on the decimal digits instead of scaling by powers of ten, since a product such as 1.1 ×
// 100 can land just above the whole number and be rounded up wrongly. If ratio_digits were 3,
// 0.12341 would become 0.124 and 0.123 would stay.
double ratio_rounded_up(double ratio) {
    // Zero, negative, infinite and NaN ratios have no digits to round and go back unchanged.
    if (!std::isfinite(ratio) || ratio <= 0) {
        return ratio;
    }
    std::array<char, 40> text{};
    const auto end =
        std::to_chars(text.data(), text.data() + text.size(), ratio, std::chars_format::scientific)
            .ptr;
    const std::string_view t(text.data(), static_cast<std::size_t>(end - text.data()));
    const std::size_t e = t.find('e');
    std::string digits;
    // Without the point, 1.2341e-01 leaves the digits 12341, with the exponent read separately
    // below.
    for (const char ch : t.substr(0, e)) {
        if (ch != '.') {
            digits += ch;
        }
    }
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is skipped.
    std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exponent);
    const auto keep = static_cast<std::size_t>(ratio_digits);
    if (digits.size() > keep) {
        // Digits are raised only if something other than zeros is cut off; an exact value is not
        // pushed up.
        const bool more = digits.find_first_not_of('0', keep) != std::string::npos;
        digits.resize(keep);
        if (more) {
            std::size_t i = keep;
            // The carry: trailing nines turn to zeros until a digit can be raised.
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            // All kept digits were nines: with three kept, 9.996 goes from 999 to 000, then 100
            // with the exponent one higher, which is 10.
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    const std::string rounded =
        digits.substr(0, 1) + '.' + digits.substr(1) + 'e' + std::to_string(exponent);
    // Should the rounded number exceed the largest double, from_chars leaves this value as it is.
    double out = ratio;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), out);
    return out;
}

// The order and spelling of the lines decide the digest, so changing either gives the same record
// another digest. The timestamp, version and build are left out and do not affect it.
std::string record_metadata(const record_data& d) {
    std::string m;
    add_line(m, "range", std::to_string(d.codes.range));
    add_line(m, "acc", std::to_string(d.codes.acc));
    add_line(m, "dir", std::to_string(d.codes.dir));
    for (const record_input& e : d.entries) {
        add_line(m, "box." + e.symbol, e.typed);
    }
    if (d.eirp_w) {
        add_line(m, "eirp_w", exact(*d.eirp_w));
    }
    if (d.eirp_from) {
        add_line(m, "tx_power", d.eirp_from->power_typed);
        add_line(m, "gain", d.eirp_from->gain_typed);
        add_line(m, "loss", d.eirp_from->loss_typed);
    }
    // Tells a record that sought the least heights from one that did not; the heights themselves
    // follow among the results.
    if (d.solved) {
        add_line(m, "solve", "h");
    }
    add_line(m, "site", d.site);
    if (!d.assessor.empty()) {
        add_line(m, "assessor", d.assessor);
    }
    if (!d.organisation.empty()) {
        add_line(m, "organisation", d.organisation);
    }
    for (const record_field& f : d.fields) {
        add_line(m, "field." + f.name, f.value);
    }
    add_line(m, "result.eirp_public_w", exact(d.result.eirp_public));
    add_line(m, "result.eirp_occupational_w", exact(d.result.eirp_occupational));
    // Verdicts and ratios compare an EIRP with the thresholds, so they are written only when one
    // was given.
    if (d.eirp_w) {
        add_line(m, "result.public_verdict", d.public_verdict);
        add_line(m, "result.occupational_verdict", d.occupational_verdict);
        add_line(m, "result.ratio_public",
                 d.ratio_public ? exact(*d.ratio_public) : std::string("none"));
        add_line(m, "result.ratio_occupational",
                 d.ratio_occupational ? exact(*d.ratio_occupational) : std::string("none"));
    }
    if (d.solved) {
        add_line(m, "result.min_h_public_m",
                 d.min_h_public_m ? exact(*d.min_h_public_m) : std::string("none"));
        add_line(m, "result.min_h_occupational_m",
                 d.min_h_occupational_m ? exact(*d.min_h_occupational_m) : std::string("none"));
    }
    // The count comes first, so a reader knows how many numbered notes, starting at 1, belong
    // here.
    add_line(m, "result.notes", std::to_string(d.notes.size()));
    for (std::size_t i = 0; i < d.notes.size(); ++i) {
        add_line(m, "result.note." + std::to_string(i + 1), d.notes[i]);
    }
    return m;
}

std::string record_digest(const std::string& metadata) {
    // FNV-1a, 64 bits: short, the same on every machine, and enough to tell records apart.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : metadata) {
        // The cast keeps bytes above 0x7F from being sign-extended where char is signed, which
        // would make the digest depend on the machine.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    std::array<char, 24> text{};
    // The high half, then the low half, each padded to eight hex digits; empty metadata would give
    // cbf29ce4-84222325.
    std::snprintf(text.data(), text.size(), "%08llx-%08llx",
                  static_cast<unsigned long long>(h >> 32U),
                  static_cast<unsigned long long>(h & 0xffffffffULL));
    return text.data();
}

record_data build_record(const record_request& r) {
    return build_record(r, record_details{});
}

record_data build_record(const record_request& r, const record_details& details) {
    record_data d;
    d.site = r.site;
    d.timestamp = r.timestamp;
    d.program_version = record_program_version();
    d.codes = r.codes;
    // Missing values are replaced by default ones only to fill the field; the basis further down
    // is left out in that case.
    d.values = r.request.values.value_or(inputs{});
    d.entries = record_inputs(r.codes, r.request);
    d.result = r.result.result.values;
    d.public_text = format_eirp(d.result.eirp_public, r.conventions);
    d.occupational_text = format_eirp(d.result.eirp_occupational, r.conventions);
    d.conventions = r.conventions;
    d.notes = r.result.result.notes;
    d.eirp_w = r.result.eirp_w;
    if (r.result.verdicts) {
        const installation_verdicts& v = *r.result.verdicts;
        d.public_verdict = verdict_text(v.public_verdict);
        d.occupational_verdict = verdict_text(v.occupational_verdict);
        d.ratio_public = shown_ratio(v.ratio_public);
        d.ratio_occupational = shown_ratio(v.ratio_occupational);
    }
    if (r.result.heights) {
        d.solved = true;
        d.min_h_public_m = r.result.heights->public_m;
        d.min_h_occupational_m = r.result.heights->occupational_m;
        // Compliant heights are taken only along with solved heights.
        if (r.result.compliant) {
            d.compliant_public_m = r.result.compliant->public_m;
            d.compliant_occupational_m = r.result.compliant->occupational_m;
        }
    }
    d.program_build = record_program_build();
    d.assessor = details.assessor;
    d.organisation = details.organisation;
    d.fields = details.fields;
    d.eirp_from = details.eirp_from;
    d.ignored = details.ignored;
    d.eirp_typed = details.eirp_typed;
    d.site_ref = details.site_ref;
    d.paper = details.paper;
    for (const box_entry& box : record_boxes) {
        if (!box_read(r.codes, box.field)) {
            continue;
        }
        const box_reading& reading = r.request.box(box.field);
        // Tells the reader where the calculation used something other than what was typed, as when
        // 20 for A was read as -20.
        if (reading.was_rewritten) {
            d.adjustments.push_back(std::string(box.symbol) + " typed \u201C" +
                                    std::string(reading.typed) + "\u201D, read as \u201C" +
                                    reading.rewritten +
                                    "\u201D: the minus sign a side-lobe amplitude lacked was "
                                    "added");
        }
    }
    if (r.request.values) {
        d.basis = basis_of(r.codes, *r.request.values);
    }
    // Must come after the assignments above, because it reads the entries, results, notes and
    // details from the record itself.
    d.metadata = record_metadata(d);
    // A frequency stated for a cell that does not read it is not among the box lines, so it gets
    // its own. It is added before hashing so that the digest covers it.
    if (details.stated_f_mhz && !box_read(r.codes, entry_field::freq)) {
        add_line(d.metadata, "f_stated", exact(*details.stated_f_mhz));
    }
    d.digest = record_digest(d.metadata);
    return d;
}

// Local time with its offset from UTC, in ISO 8601 form; empty when the local time cannot be
// found.
std::string record_timestamp(std::time_t now) {
    std::tm local{};
    long offset_seconds = 0;
    if (!platform::local_time(now, local, offset_seconds)) {
        return {};
    }
    std::array<char, 32> text{};
    const std::size_t n = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
    // Offsets are less than a day, so two digits each.
    const long minutes = offset_seconds / 60;
    // The sign is printed separately, so the size alone is split: -12600 s is -210 minutes, which
    // gives -03:30.
    const int offset = static_cast<int>((minutes < 0 ? -minutes : minutes) % (24 * 60));
    std::array<char, 16> zone{};
    std::snprintf(zone.data(), zone.size(), "%c%02d:%02d", minutes < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    return std::string(text.data(), n) + zone.data();
}

std::string_view record_program_version() {
    return KESTREL_VERSION;
}

std::string_view record_program_build() {
    return KESTREL_BUILD;
}

} // namespace kestrel
