/*
 * Reads a record's PDF as plain bytes, cuts the metadata, digest and version out of their XML
 * elements by text search, and computes the results again from the inputs found there. The
 * metadata's key=value lines become category codes and box texts, which go through the request,
 * the evaluation and the building of a new record. That record's own metadata is parsed by the
 * same two functions as the stored one, so escapes are undone on both sides before values are
 * compared. The outcome is an exit status, with the differences or the reason in words.
 */
#include "verify.hpp"

#include "kestrel/evaluation.hpp"
#include "kestrel/record_builder.hpp"
#include "kestrel/results_request.hpp"
#include "single.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel::cli {
namespace {

// Larger than any record; a bigger file is not one.
constexpr std::streamsize largest_record = 64L * 1024 * 1024;

// Works in a single pass, so a replaced character is not looked at again: an escaped ampersand
// followed by "lt;" stays text and does not turn into a less-than sign. An ampersand with no
// semicolon after it, and an entity not listed here, are kept as they stand.
std::string xml_unescaped(std::string_view x) {
    std::string out;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != '&') {
            out += x[i];
            continue;
        }
        const std::size_t end = x.find(';', i);
        if (end == std::string_view::npos) {
            out += x[i];
            continue;
        }
        const std::string_view entity = x.substr(i + 1, end - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos" || entity == "#39") {
            out += '\'';
        } else {
            out.append(x.substr(i, end - i + 1));
        }
        i = end;
    }
    return out;
}

// Searches for the exact opening tag, so one with attributes is not found, and then for the first
// closing tag after it. Nothing comes back when either is absent; an element that is present but
// empty gives an empty string.
std::optional<std::string> element(std::string_view bytes, std::string_view name) {
    const std::string open = "<kestrel:" + std::string(name) + '>';
    const std::string close = "</kestrel:" + std::string(name) + '>';
    const std::size_t from = bytes.find(open);
    if (from == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t to = bytes.find(close, from);
    if (to == std::string_view::npos) {
        return std::nullopt;
    }
    return xml_unescaped(bytes.substr(from + open.size(), to - from - open.size()));
}

// "key=value" lines, values unescaped, in order.
std::vector<std::pair<std::string, std::string>> lines_of(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The first '=' ends the key, so a value may hold more of them. A line without one is
        // dropped.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string value;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            // A hex escape needs two characters after the x, hence the check on i + 3. For \x41
            // the byte is 65, 'A', and the index moves so that the loop goes on after all four
            // characters.
            if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                unsigned byte = 0;
                std::from_chars(line.data() + i + 2, line.data() + i + 4, byte, 16);
                value += static_cast<char>(byte);
                i += 3;
            } else if (line[i] == '\\' && i + 1 < line.size()) {
                // Besides n and r, an escaped character stands for itself, so a doubled backslash
                // gives one. The n form is what lets a value hold a line break in a text that is
                // read line by line.
                const char c = line[++i];
                value += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
            } else {
                value += line[i];
            }
        }
        out.emplace_back(line.substr(0, eq), std::move(value));
    }
    return out;
}

// Ties the symbol that follows "box." in a metadata key to the entry field that receives its text.
struct box_symbol {
    std::string_view symbol;
    entry_field field;
};
constexpr std::array<box_symbol, 8> symbols{{
    {"f", entry_field::freq},
    {"h", entry_field::h_txt},
    {"h'", entry_field::h2_txt},
    {"a", entry_field::a_txt},
    {"d", entry_field::d_txt},
    {"\u03B8", entry_field::Obw_txt},
    {"A", entry_field::Asl_txt},
    {"\u03B1", entry_field::Alpha_txt},
}};

// The number must take up the whole text: "12 W" gives nothing rather than 12. Parsing does not
// depend on the locale, so the decimal mark is a point.
std::optional<double> number_of(const std::string& text) {
    double v = 0;
    if (text == "inf") {
        return std::numeric_limits<double>::infinity();
    }
    if (text == "-inf") {
        return -std::numeric_limits<double>::infinity();
    }
    if (text == "nan") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}

// from_chars leaves v alone when it finds no number, so the empty text of an absent key gives code
// 0.
std::int32_t code_of(const std::string& text) {
    std::int32_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// What a record carries of itself: its metadata's lines, its digest and the version that
// wrote it.
struct stored_record {
    // Kept beside the map because recompute hands the "field." lines on in this order, repeated
    // keys included, which the map would lose.
    std::vector<std::pair<std::string, std::string>> lines; // in order
    std::map<std::string, std::string> given;
    std::string digest;
    std::string version;

    // An absent key reads as an empty text; code that must tell the two apart asks the map itself,
    // as recompute does.
    [[nodiscard]] std::string value(const std::string& key) const {
        const auto it = given.find(key);
        return it == given.end() ? std::string() : it->second;
    }
};

// When a key comes twice, the later line wins.
std::map<std::string, std::string>
by_key(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : lines) {
        out[key] = value;
    }
    return out;
}

// The record's metadata, or the reason on `err` when the file cannot be read or is no record.
std::optional<stored_record> read_stored(const std::string& path, std::ostream& err) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "kestrel-eirp: cannot read '" << path << "': " << std::strerror(errno) << '\n';
        return std::nullopt;
    }
    std::string bytes;
    // One byte more than the limit is asked for, so that a file too large shows itself by filling
    // the buffer: exactly 64 MiB still passes the size check, one byte more does not.
    bytes.resize(static_cast<std::size_t>(largest_record) + 1);
    file.read(bytes.data(), largest_record + 1);
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    const std::optional<std::string> metadata = element(bytes, "record");
    std::optional<std::string> digest = element(bytes, "digest");
    if (bytes.size() > static_cast<std::size_t>(largest_record) ||
        bytes.compare(0, 5, "%PDF-") != 0 || !metadata || !digest) {
        err << "kestrel-eirp: '" << path
            << "' is not a Kestrel record: it carries no record metadata\n";
        return std::nullopt;
    }
    stored_record r;
    r.lines = lines_of(*metadata);
    r.given = by_key(r.lines);
    r.digest = std::move(*digest);
    // The version is used in the report's wording alone, so a record without one is still
    // accepted.
    r.version = element(bytes, "version").value_or("");
    return r;
}

choice codes_of(const stored_record& r) {
    return {code_of(r.value("range")), code_of(r.value("acc")), code_of(r.value("dir"))};
}

// The boxes' texts as the record has them, viewed where it keeps them; a box it does not
// name is empty.
std::array<std::string_view, all_entry_fields.size()> box_texts(const stored_record& r) {
    // Indexed by the entry field's enum value. The views point into the record's map, so the
    // record must outlive them and its map must not change while they are in use.
    std::array<std::string_view, all_entry_fields.size()> texts{};
    for (const box_symbol& b : symbols) {
        if (const auto it = r.given.find("box." + std::string(b.symbol)); it != r.given.end()) {
            texts[static_cast<std::size_t>(b.field)] = it->second;
        }
    }
    return texts;
}

// The calculation and its record again, as the single calculation makes them.
record_data recompute(const stored_record& r, const choice& codes, const request_outcome& request) {
    record_details details;
    std::optional<double> eirp;
    std::string problem;
    // Transmitter power comes before a stated EIRP: with "tx_power" present, the sum is made again
    // from its parts and "eirp_w" is not read as input. With neither key there is no EIRP.
    if (r.given.contains("tx_power")) {
        eirp_parts parts;
        // The words a record holds for a loss that was not given are no number, so they are turned
        // back into the empty text before the parts are added up.
        const std::string loss = r.value("loss");
        eirp = eirp_of_parts(r.value("tx_power"), r.value("gain"),
                             loss == "not given, 0 dB" ? std::string() : loss, parts, problem);
        details.eirp_from = parts;
    } else if (r.given.contains("eirp_w")) {
        eirp = number_of(r.value("eirp_w"));
    }
    std::optional<double> stated_f;
    if (r.given.contains("f_stated")) {
        stated_f = number_of(r.value("f_stated"));
        details.stated_f_mhz = stated_f;
    }
    const bool solve = r.value("solve") == "h";
    // The frequency passed with the options is the calculation's own when these categories read
    // the frequency box, and otherwise the one the record states, if it has one.
    const evaluation e =
        evaluate(codes, *request.values, eirp,
                 evaluate_options(solve, box_read(codes, entry_field::freq)
                                             ? std::optional<double>(request.values->f)
                                             : stated_f));
    details.assessor = r.value("assessor");
    details.organisation = r.value("organisation");
    for (const auto& [key, v] : r.lines) {
        // The prefix is six characters long, so "field.job" goes back into the details as "job".
        if (key.rfind("field.", 0) == 0) {
            details.fields.push_back({key.substr(6), v});
        }
    }
    return build_record({r.value("site"), codes, request, e, number_conventions{}, ""}, details);
}

// The keys whose values differ, or that only one side has: this version's first, in order.
std::vector<std::string> differing_keys(const std::map<std::string, std::string>& given,
                                        const std::map<std::string, std::string>& now) {
    // The first pass takes changed keys and those new in this version, the second those the new
    // record lacks, so a key cannot be listed twice.
    std::vector<std::string> differ;
    for (const auto& [key, v] : now) {
        const auto it = given.find(key);
        if (it == given.end() || it->second != v) {
            differ.push_back(key);
        }
    }
    for (const auto& [key, v] : given) {
        if (!now.contains(key)) {
            differ.push_back(key);
        }
    }
    return differ;
}

// Equal values are not enough for the record to stand, the digests must match as well. Values are
// printed as unescaped text, so one that holds a line break spreads over several lines.
int report(const stored_record& r, const record_data& again,
           const std::map<std::string, std::string>& now, const std::vector<std::string>& differ,
           std::ostream& out) {
    if (differ.empty() && again.digest == r.digest) {
        out << "The record " << r.digest << " (Kestrel " << r.version
            << ") stands: this version computes the same results from its inputs.\n";
        return 0;
    }
    out << "The record " << r.digest << " (Kestrel " << r.version
        << ") does not stand with this version (Kestrel " << record_program_version() << "):\n";
    for (const std::string& key : differ) {
        const auto was = r.given.find(key);
        const auto is = now.find(key);
        out << "  " << key << ": the record has "
            << (was == r.given.end() ? std::string("nothing") : '"' + was->second + '"')
            << ", this version gives "
            << (is == now.end() ? std::string("nothing") : '"' + is->second + '"') << '\n';
    }
    // Reached when the values agree and the digests do not; without this line the message would
    // say that the record fails but name no difference.
    if (differ.empty()) {
        out << "  digest: the record has " << r.digest << ", this version gives " << again.digest
            << '\n';
    }
    return 1;
}

} // namespace

int run_verify(const std::string& path, std::ostream& out, std::ostream& err) {
    const std::optional<stored_record> stored = read_stored(path, err);
    if (!stored) {
        return 2;
    }
    // A site record adds up its transmitters' results, each of which their own records hold.
    if (stored->value("kind") == "site") {
        err << "kestrel-eirp: '" << path
            << "' is a site record: verify the records of its transmitters, which it names\n";
        return 2;
    }
    const choice codes = codes_of(*stored);
    const request_outcome request = results_request(boxes_for(codes, box_texts(*stored)), codes);
    // Must come before recompute, which reads the request's values without checking that there are
    // any.
    if (!request.values) {
        out << "The record's inputs no longer make a calculation:";
        for (const std::string& m : request.messages()) {
            out << ' ' << m;
        }
        out << '\n';
        return 1;
    }
    const record_data again = recompute(*stored, codes, request);
    const std::map<std::string, std::string> now = by_key(lines_of(again.metadata));
    return report(*stored, again, now, differing_keys(stored->given, now), out);
}

} // namespace kestrel::cli
