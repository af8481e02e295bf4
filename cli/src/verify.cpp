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
#include <string_view>
#include <vector>

namespace kestrel::cli {
namespace {

// Larger than any record; a bigger file is not one.
constexpr std::streamsize largest_record = 64L * 1024 * 1024;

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
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string value;
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                unsigned byte = 0;
                std::from_chars(line.data() + i + 2, line.data() + i + 4, byte, 16);
                value += static_cast<char>(byte);
                i += 3;
            } else if (line[i] == '\\' && i + 1 < line.size()) {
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

std::int32_t code_of(const std::string& text) {
    std::int32_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

} // namespace

int run_verify(const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "kestrel-eirp: cannot read '" << path << "': " << std::strerror(errno) << '\n';
        return 2;
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(largest_record) + 1);
    file.read(bytes.data(), largest_record + 1);
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    const std::optional<std::string> stored = element(bytes, "record");
    const std::optional<std::string> digest = element(bytes, "digest");
    if (bytes.size() > static_cast<std::size_t>(largest_record) ||
        bytes.compare(0, 5, "%PDF-") != 0 || !stored || !digest) {
        err << "kestrel-eirp: '" << path
            << "' is not a Kestrel record: it carries no record metadata\n";
        return 2;
    }
    const auto lines = lines_of(*stored);
    std::map<std::string, std::string> given;
    for (const auto& [key, value] : lines) {
        given[key] = value;
    }
    const auto value = [&](const std::string& key) {
        const auto it = given.find(key);
        return it == given.end() ? std::string() : it->second;
    };

    // The calculation again, as the single calculation makes it.
    const choice codes{code_of(value("range")), code_of(value("acc")), code_of(value("dir"))};
    std::array<std::string, all_entry_fields.size()> typed;
    std::array<std::string_view, all_entry_fields.size()> texts{};
    for (const box_symbol& b : symbols) {
        if (const auto it = given.find("box." + std::string(b.symbol)); it != given.end()) {
            typed[static_cast<std::size_t>(b.field)] = it->second;
            texts[static_cast<std::size_t>(b.field)] = typed[static_cast<std::size_t>(b.field)];
        }
    }
    const request_outcome request = results_request(boxes_for(codes, texts), codes);
    if (!request.values) {
        out << "The record's inputs no longer make a calculation:";
        for (const std::string& m : request.messages()) {
            out << ' ' << m;
        }
        out << '\n';
        return 1;
    }
    record_details details;
    std::optional<double> eirp;
    std::string problem;
    if (given.contains("tx_power")) {
        eirp_parts parts;
        const std::string loss = value("loss");
        eirp = eirp_of_parts(value("tx_power"), value("gain"),
                             loss == "not given, 0 dB" ? std::string() : loss, parts, problem);
        details.eirp_from = parts;
    } else if (given.contains("eirp_w")) {
        eirp = number_of(value("eirp_w"));
    }
    std::optional<double> stated_f;
    if (given.contains("f_stated")) {
        stated_f = number_of(value("f_stated"));
        details.stated_f_mhz = stated_f;
    }
    const bool solve = value("solve") == "h";
    const evaluation e =
        evaluate(codes, *request.values, eirp,
                 evaluate_options(solve, box_read(codes, entry_field::freq)
                                             ? std::optional<double>(request.values->f)
                                             : stated_f));
    details.assessor = value("assessor");
    details.organisation = value("organisation");
    for (const auto& [key, v] : lines) {
        if (key.rfind("field.", 0) == 0) {
            details.fields.push_back({key.substr(6), v});
        }
    }
    const std::string site = value("site");
    const record_data again =
        build_record({site, codes, request, e, number_conventions{}, ""}, details);

    std::map<std::string, std::string> now;
    for (const auto& [key, v] : lines_of(again.metadata)) {
        now[key] = v;
    }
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
    const std::string version = element(bytes, "version").value_or("");
    if (differ.empty() && again.digest == *digest) {
        out << "The record " << *digest << " (Kestrel " << version
            << ") stands: this version computes the same results from its inputs.\n";
        return 0;
    }
    out << "The record " << *digest << " (Kestrel " << version
        << ") does not stand with this version (Kestrel " << record_program_version() << "):\n";
    for (const std::string& key : differ) {
        const auto was = given.find(key);
        const auto is = now.find(key);
        out << "  " << key << ": the record has "
            << (was == given.end() ? std::string("nothing") : '"' + was->second + '"')
            << ", this version gives "
            << (is == now.end() ? std::string("nothing") : '"' + is->second + '"') << '\n';
    }
    if (differ.empty()) {
        out << "  digest: the record has " << *digest << ", this version gives " << again.digest
            << '\n';
    }
    return 1;
}

} // namespace kestrel::cli
