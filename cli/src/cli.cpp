#include "cli.hpp"

#include "batch.hpp"
#include "codes.hpp"
#include "fd_stream.hpp"
#include "json.hpp"
#include "kestrel/eirp_entry.hpp"
#include "kestrel/evaluation.hpp"
#include "kestrel/locale_conventions.hpp"
#include "kestrel/record_builder.hpp"
#include "kestrel/results_request.hpp"
#include "options.hpp"
#include "records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "0"
#endif

namespace kestrel::cli {
namespace {

struct value_option {
    std::string_view name;
    entry_field field;
    std::string_view unit; // as the JSON echo names it
};

constexpr std::array<value_option, 8> box_options{{
    {"f", entry_field::freq, "mhz"},
    {"h", entry_field::h_txt, "m"},
    {"h2", entry_field::h2_txt, "m"},
    {"a", entry_field::a_txt, "m"},
    {"d", entry_field::d_txt, "m"},
    {"asl", entry_field::Asl_txt, "db"},
    {"alpha", entry_field::Alpha_txt, "deg"},
    {"obw", entry_field::Obw_txt, "deg"},
}};

std::int32_t code_option(const std::map<std::string, std::string, std::less<>>& given,
                         std::string_view name, int highest) {
    const auto it = given.find(name);
    if (it == given.end()) {
        return 0;
    }
    if (const auto code = category_code(it->second, highest)) {
        return *code;
    }
    throw usage_error{category_error("--" + std::string(name), it->second, highest)};
}

void print_errors(const std::vector<std::string>& errors, bool json, std::ostream& out,
                  std::ostream& err) {
    if (json) {
        out << "{\"errors\": [";
        for (std::size_t i = 0; i < errors.size(); ++i) {
            out << (i == 0 ? "" : ", ") << json_string(errors[i]);
        }
        out << "]}\n";
    } else {
        for (const auto& e : errors) {
            err << e << '\n';
        }
    }
}

// A frequency as the notes write it: the shortest text that reads back the same.
std::string f_text(double f_mhz) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), f_mhz).ptr;
    return std::string(text.data(), end);
}

// A height on the millimetre grid in the display's conventions, trailing zeros dropped:
// 16.105 m, 1,250.5 m.
std::string height_text(double h, const number_conventions& display) {
    const auto mm = static_cast<long long>(std::llround(h * 1000.0));
    std::string text = format_eirp(static_cast<double>(mm / 1000), display);
    int fraction = static_cast<int>(mm % 1000);
    int digits = 3;
    while (fraction > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    if (fraction > 0) {
        std::string decimals = std::to_string(fraction);
        text += display.decimal_separator;
        text += std::string(static_cast<std::size_t>(digits) - decimals.size(), '0') + decimals;
    }
    return text;
}

// The value of each box the request read, as it read it: a key with its unit.
void echo_request(const choice& codes, const request_outcome& request, std::ostream& out) {
    out << ", \"range\": " << codes.range << ", \"acc\": " << codes.acc
        << ", \"dir\": " << codes.dir;
    for (const auto& o : box_options) {
        if (box_read(codes, o.field)) {
            out << ", \"" << o.name << '_' << o.unit
                << "\": " << json_number(request.box(o.field).value);
        }
    }
}

// The file a single calculation's record goes to, checked before anything is computed:
// nothing when none was asked for; false, with the reason on `err`, when it cannot be used.
bool record_file(const std::map<std::string, std::string, std::less<>>& given,
                 std::optional<std::string>& path, std::ostream& err) {
    const auto it = given.find("record");
    if (it == given.end()) {
        check_companions(given);
        return true;
    }
    if (it->second.empty() || it->second == "-") {
        throw usage_error{"--record needs a file name: the results go to standard output"};
    }
    path_kind kind = path_kind::none;
    std::string error;
    if (!kind_of(it->second, kind, error)) {
        err << "kestrel-eirp: cannot write the record '" << it->second << "': " << error << '\n';
        return false;
    }
    if (kind == path_kind::folder || it->second.back() == '/') {
        err << "kestrel-eirp: '" << it->second << "' is a folder: --record needs a file name\n";
        return false;
    }
    if (kind == path_kind::other && !given.contains("overwrite")) {
        err << "kestrel-eirp: '" << it->second
            << "' exists already: give --overwrite to replace it\n";
        return false;
    }
    path = it->second;
    return true;
}

int single(const std::map<std::string, std::string, std::less<>>& given, std::ostream& out,
           std::ostream& err) {
    choice codes{code_option(given, "range", 3), code_option(given, "acc", 4),
                 code_option(given, "dir", 3)};
    // The precise frequency as given, whatever the range: without a range it chooses one,
    // and one outside the chosen range is a note.
    std::optional<double> stated_f;
    if (const auto f = given.find("f"); f != given.end()) {
        stated_f = parse_entry(f->second);
    }
    const bool range_from_f = codes.range == 0 && stated_f;
    if (range_from_f) {
        codes.range = range_of_frequency(*stated_f);
        if (codes.range == 0) {
            print_errors({"f = " + f_text(*stated_f) + " MHz lies outside 100 - 300 000 MHz, "
                          "the ranges of the method"},
                         given.contains("json"), out, err);
            return 1;
        }
    }
    number_conventions display;
    if (const auto it = given.find("locale"); it != given.end()) {
        const auto conv = conventions_for_locale(it->second);
        if (!conv) {
            throw usage_error{"unknown locale '" + it->second + "'"};
        }
        display = *conv;
    } else {
        display = user_number_conventions();
    }
    const bool json = given.contains("json");
    const auto eirp_text = given.find("eirp");
    const bool solve = given.contains("solve");
    if (solve) {
        if (given.find("solve")->second != "h") {
            throw usage_error{"--solve takes h, the height to solve for, not '" +
                              given.find("solve")->second + "'"};
        }
        if (eirp_text == given.end()) {
            throw usage_error{"--solve h needs --eirp, the installation's EIRP"};
        }
    }

    std::optional<std::string> record_path;
    if (!record_file(given, record_path, err)) {
        return 2;
    }

    if (codes.acc == 2 && codes.dir == 3) {
        print_errors({std::string(incompatible_categories)}, json, out, err);
        return 1;
    }

    std::array<std::string_view, all_entry_fields.size()> texts{};
    std::vector<std::string> remarks; // on values given but not used, beside the notes
    for (const auto& o : box_options) {
        if (const auto it = given.find(o.name); it != given.end()) {
            if (box_enabled(codes, o.field)) {
                texts[static_cast<std::size_t>(o.field)] = it->second;
            } else if (!(range_from_f && o.field == entry_field::freq)) {
                remarks.push_back("--" + std::string(o.name) +
                                  " is ignored: these categories do not use it");
                err << "kestrel-eirp: note: " << remarks.back() << '\n';
            }
        }
    }

    const request_outcome request = results_request(boxes_for(codes, texts), codes);
    std::vector<std::string> errors = request.messages();
    std::optional<double> eirp;
    if (eirp_text != given.end()) {
        std::string error;
        eirp = parse_eirp(eirp_text->second, &error);
        if (!eirp) {
            errors.push_back(error);
        }
    }
    if (!request.values || !errors.empty()) {
        print_errors(errors, json, out, err);
        return 1;
    }

    const evaluation evaluated = evaluate(codes, *request.values, eirp, {solve, stated_f});
    const assessment& result = evaluated.result;
    const std::string public_text = format_eirp(result.values.eirp_public, display);
    const std::string occupational_text = format_eirp(result.values.eirp_occupational, display);
    for (const std::string& note : result.notes) {
        err << "kestrel-eirp: note: " << note << '\n';
    }
    const installation_verdicts verdicts = evaluated.verdicts.value_or(installation_verdicts{});
    const minimum_heights heights = evaluated.heights.value_or(minimum_heights{});
    const compliant_heights compliant = evaluated.compliant.value_or(compliant_heights{});
    const auto json_height = [](const std::optional<double>& h) {
        return h ? json_number(*h) : std::string("null");
    };

    if (json) {
        out << "{\"eirp_public\": " << json_number(result.values.eirp_public)
            << ", \"eirp_occupational\": " << json_number(result.values.eirp_occupational)
            << ", \"public_text\": " << json_string(public_text)
            << ", \"occupational_text\": " << json_string(occupational_text) << ", \"notes\": [";
        std::vector<std::string> all_notes = result.notes;
        all_notes.insert(all_notes.end(), remarks.begin(), remarks.end());
        for (std::size_t i = 0; i < all_notes.size(); ++i) {
            out << (i == 0 ? "" : ", ") << json_string(all_notes[i]);
        }
        out << ']';
        if (eirp) {
            out << ", \"public_verdict\": " << json_string(verdict_text(verdicts.public_verdict))
                << ", \"occupational_verdict\": "
                << json_string(verdict_text(verdicts.occupational_verdict))
                << ", \"exposure_ratio_public\": " << json_number(verdicts.ratio_public)
                << ", \"exposure_ratio_occupational\": "
                << json_number(verdicts.ratio_occupational);
        }
        if (solve) {
            out << ", \"min_h_public_m\": " << json_height(heights.public_m)
                << ", \"min_h_occupational_m\": " << json_height(heights.occupational_m);
            const auto json_intervals = [&](const std::vector<height_interval>& intervals) {
                std::string list = "[";
                for (const height_interval& i : intervals) {
                    list += (list.size() == 1 ? "[" : ", [") + json_number(i.from_m) + ", " +
                            json_number(i.to_m) + ']';
                }
                return list + ']';
            };
            out << ", \"compliant_h_public_m\": " << json_intervals(compliant.public_m)
                << ", \"compliant_h_occupational_m\": "
                << json_intervals(compliant.occupational_m);
        }
        echo_request(codes, request, out);
        if (eirp) {
            out << ", \"eirp_w\": " << json_number(*eirp);
        }
        out << ", \"version\": " << json_string(KESTREL_VERSION) << "}\n";
    } else {
        out << "General public: " << public_text << " W\n"
            << "Occupational: " << occupational_text << " W\n";
        if (eirp) {
            out << "General public verdict: " << verdict_text(verdicts.public_verdict) << '\n'
                << "Occupational verdict: " << verdict_text(verdicts.occupational_verdict) << '\n';
        }
        if (solve) {
            const auto line = [&](const std::optional<double>& h) {
                return h ? height_text(*h, display) + " m" : std::string("none");
            };
            out << "Minimum height, general public: " << line(heights.public_m) << '\n'
                << "Minimum height, occupational: " << line(heights.occupational_m) << '\n';
            // A line for each interval: a minimum height says nothing of the gaps below it.
            for (const auto& [population, intervals] :
                 {std::pair{"general public", &compliant.public_m},
                  std::pair{"occupational", &compliant.occupational_m}}) {
                if (intervals->empty()) {
                    out << "Compliant heights, " << population << ": none\n";
                }
                for (const height_interval& i : *intervals) {
                    out << "Compliant heights, " << population << ": "
                        << height_text(i.from_m, display) << " - " << height_text(i.to_m, display)
                        << " m\n";
                }
            }
        }
    }
    if (record_path) {
        // The answer is out first: a record that cannot be written takes nothing from it.
        out.flush();
        const std::optional<record_session> session = record_session::start(display, err);
        if (!session) {
            return 2;
        }
        const auto site = given.find("site");
        const record_data data =
            build_record({site != given.end() ? std::string_view(site->second) : "", codes, request,
                          evaluated, display, session->timestamp()});
        std::string error;
        if (!session->write(data, *record_path, given.contains("overwrite"), error)) {
            err << "kestrel-eirp: no record written: " << error << '\n';
            return 2;
        }
    }
    return 0;
}

int batch(const std::map<std::string, std::string, std::less<>>& given, std::istream& in,
          std::ostream& out, std::ostream& err, bool err_is_terminal) {
    check_batch_options(given);
    batch_options options;
    options.file = given.find("batch")->second;
    if (options.file.empty()) {
        throw usage_error{"--batch needs a file name, or - for standard input"};
    }
    if (const auto it = given.find("delimiter"); it != given.end()) {
        const std::string& d = it->second;
        // Only characters that no added column can hold, so that every row splits back
        // into the fields it was written with.
        if (d == "tab" || d == "\\t") {
            options.delimiter = '\t';
        } else if (d.size() == 1 && std::find(batch_delimiters.begin(), batch_delimiters.end(),
                                              d[0]) != batch_delimiters.end()) {
            options.delimiter = d[0];
        } else {
            throw usage_error{"--delimiter takes ',', ';', '|' or tab, not '" + d + "'"};
        }
    }
    if (const auto it = given.find("jobs"); it != given.end()) {
        const std::string& j = it->second;
        unsigned n = 0;
        const auto [ptr, ec] = std::from_chars(j.data(), j.data() + j.size(), n);
        if (ec != std::errc() || ptr != j.data() + j.size() || n < 1 || n > 256) {
            throw usage_error{"--jobs takes a whole number from 1 to 256, not '" + j + "'"};
        }
        options.jobs = n;
    }
    if (const auto it = given.find("solve"); it != given.end()) {
        if (it->second != "h") {
            throw usage_error{"--solve takes h, the height to solve for, not '" + it->second + "'"};
        }
        options.solve_h = true;
    }
    if (const auto it = given.find("site-summary"); it != given.end()) {
        if (it->second.empty() || it->second == "-") {
            throw usage_error{"--site-summary needs a file name: the rows go to standard output"};
        }
        options.site_summary_path = it->second;
    }
    if (const auto it = given.find("records"); it != given.end()) {
        if (it->second.empty()) {
            throw usage_error{"--records needs a folder name"};
        }
        options.records_dir = it->second;
        options.overwrite = given.contains("overwrite");
        options.record_conventions = user_number_conventions();
        if (const auto locale = given.find("locale"); locale != given.end()) {
            const auto conv = conventions_for_locale(locale->second);
            if (!conv) {
                throw usage_error{"unknown locale '" + locale->second + "'"};
            }
            options.record_conventions = *conv;
        }
    }
    options.progress = err_is_terminal;
    return run_batch(options, in, out, err);
}

int dispatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, bool err_is_terminal) {
    try {
        const auto given = parse_options(args);
        if (given.contains("help")) {
            out << help_text();
            return 0;
        }
        if (given.contains("version")) {
            out << "kestrel-eirp " << KESTREL_VERSION << '\n';
            return 0;
        }
        if (given.contains("batch")) {
            return batch(given, in, out, err, err_is_terminal);
        }
        check_single_options(given);
        return single(given, out, err);
    } catch (const usage_error& e) {
        err << "kestrel-eirp: " << e.message << '\n'
            << usage_text() << "Try 'kestrel-eirp --help' for more information.\n";
        return 2;
    }
}

} // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool err_is_terminal) {
    int status = 2;
    try {
        status = dispatch(args, in, out, err, err_is_terminal);
    } catch (const std::bad_alloc&) {
        err << "kestrel-eirp: out of memory\n";
        return 2;
    } catch (const std::exception& e) {
        err << "kestrel-eirp: " << e.what() << '\n';
        return 2;
    }
    // Output that did not arrive is a failure, whatever was computed.
    if (!out.flush()) {
        const int reason = output_errno(out);
        err << "kestrel-eirp: cannot write output: "
            << (reason != 0 ? std::strerror(reason) : "the output stream failed") << '\n';
        return 2;
    }
    return status;
}

} // namespace kestrel::cli
