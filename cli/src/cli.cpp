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

constexpr std::string_view usage_line =
    "Usage: kestrel-eirp [--range N] [--acc N] [--dir N] [--f MHZ] [--h M] [--h2 M] [--a M]\n"
    "                    [--d M] [--asl DB] [--alpha DEG] [--obw DEG] [--eirp EIRP]\n"
    "                    [--solve h] [--locale NAME] [--json]\n"
    "                    [--record FILE.pdf [--site NAME] [--overwrite]]\n"
    "       kestrel-eirp --batch FILE [--delimiter C] [--jobs N] [--solve h]\n"
    "                    [--site-summary FILE]\n"
    "                    [--records DIR [--overwrite] [--locale NAME]]\n";

constexpr std::string_view help_text =
    "\n"
    "Gives the EIRP thresholds, in W, below which a transmitter installation is compliant at\n"
    "the assessment location under the conservative approach of ITU-T K.52 with the ICNIRP\n"
    "limits: one for the general public, one (five times it) for occupational exposure.\n"
    "\n"
    "Categories:\n"
    "  --range N     frequency range: 1 = 100 - 400 MHz, 2 = 400 - 2 000 MHz,\n"
    "                3 = 2 000 - 300 000 MHz\n"
    "  --acc N       accessibility: 1 = inaccessible tower or accessible rooftop,\n"
    "                2 = ground level, adjacent building of about height h at distance d,\n"
    "                3 = ground level, adjacent building of height h' at distance d,\n"
    "                4 = structure with an exclusion area of radius a\n"
    "  --dir N       directivity: 1 = vertical half-wave dipole, 2 = broad coverage antenna,\n"
    "                3 = high-gain pencil-beam antenna (not with --acc 2)\n"
    "\n"
    "Values, read as the calculator reads its boxes (\",\" and \".\" both mark decimals):\n"
    "  --f MHZ       precise frequency (range 2)\n"
    "  --h M         height h of the centre of radiation (always)\n"
    "  --h2 M        height h' of the adjacent building (accessibility 3)\n"
    "  --a M         radius a of the exclusion area (accessibility 4)\n"
    "  --d M         distance d to the adjacent building (accessibility 2 and 3)\n"
    "  --asl DB      maximum side-lobe amplitude, negative; a missing minus sign is added\n"
    "                (directivity 2 and 3)\n"
    "  --alpha DEG   beam tilt (directivity 2 and 3 with accessibility 1 or 4)\n"
    "  --obw DEG     vertical half-power beamwidth (as --alpha)\n"
    "  A value for a box the chosen categories do not use is ignored, with a note.\n"
    "\n"
    "Assessment:\n"
    "  --eirp EIRP   the installation's own EIRP, in W, or with a unit: 5000, 5000 W,\n"
    "                43dBm, 13 dBW. Prints both verdicts: \"compliant\" only when the\n"
    "                threshold is finite and above 0, no note stands, and the EIRP is at\n"
    "                or below it; \"assess further\" otherwise\n"
    "  --solve h     also the smallest h above 3 m, to the millimetre and at most\n"
    "                1 000 000 m, at which each verdict is \"compliant\" (or none)\n"
    "  Inputs the method does not cover (h at or below 3 m, a frequency outside range 2,\n"
    "  d or a at or below 0, a beam angle outside 0 to 180 degrees, a threshold that is\n"
    "  infinite, 0 or not a number) get a note on stderr, and in \"notes\" with --json.\n"
    "\n"
    "Batch:\n"
    "  --batch FILE  reads installations from CSV (- for standard input): a header row\n"
    "                naming range, acc, dir, h and any of f, h2, a, d, asl, alpha, obw,\n"
    "                site and one of eirp (W, or with a unit), eirp_dbm, eirp_dbw, in any\n"
    "                order; other columns are carried through. Writes the rows to stdout\n"
    "                with eirp_public_w, eirp_occupational_w, with an EIRP column the\n"
    "                verdicts and exposure_ratio_public, exposure_ratio_occupational\n"
    "                (EIRP / threshold), with --solve h min_h_public_m and\n"
    "                min_h_occupational_m, then notes and error. Exit status 1 when a\n"
    "                row failed.\n"
    "  --delimiter C ',', ';', '|' or tab (default: whichever the header uses)\n"
    "  --jobs N      rows worked on by N threads; the output keeps the input's order\n"
    "  --site-summary FILE\n"
    "                also writes FILE, one line per value of the site column (a row\n"
    "                without one is a site of its own): transmitters, the exposure ratios\n"
    "                added up, the site's verdicts (\"compliant\" only when every row\n"
    "                computed without a note and the total is at most 1) and notes\n"
    "\n"
    "Records:\n"
    "  --record FILE.pdf\n"
    "                also writes the calculation's record, a one-page PDF: the site, the\n"
    "                method, every input as typed and as read, both thresholds, with\n"
    "                --eirp the verdicts and exposure ratios, with --solve h the minimum\n"
    "                heights, the notes, a plot against h, the program's version and\n"
    "                the time. Nothing is written when the request fails. A file that\n"
    "                exists is kept (status 2) unless --overwrite is given\n"
    "  --site NAME   the site's name on the record\n"
    "  --records DIR with --batch, writes a record for each row that computed into DIR\n"
    "                (made if missing), named after the row's site: each run of\n"
    "                characters a file name cannot hold (/ \\ : * ? \" < > |, control\n"
    "                characters, bytes that are not UTF-8) becomes _, a run of dots one\n"
    "                dot; spaces, dots and dashes at the start go; at most 100 bytes.\n"
    "                row-N.pdf without a site (N: the row's number among the data rows,\n"
    "                from 1). A name given before (A to Z in either case counting as the\n"
    "                same) gets -2, -3 and so on. If a name exists in DIR, nothing is\n"
    "                written (status 2). A record that cannot be written fails its row,\n"
    "                with the reason in the error column. The names come from a first\n"
    "                reading of all rows, for which standard input is copied to a\n"
    "                temporary file\n"
    "  --overwrite   lets records replace files of the same names\n"
    "  With --records, --locale gives the conventions of the records' numbers.\n"
    "\n"
    "Output:\n"
    "  --locale NAME number conventions of the shown values, such as de_DE\n"
    "                (default: the user's locale, from LC_ALL, LC_NUMERIC or LANG)\n"
    "  --json        one JSON object on stdout: the unrounded values (null when not\n"
    "                finite), the texts, notes, verdicts and the request as it was read\n"
    "  -h, --help    this help\n"
    "  --version     the version\n"
    "\n"
    "Exit status: 0 computed; 1 the request (or a batch row) failed, its messages on stderr\n"
    "(or in the error column); 2 a usage error, input that cannot be read, or output that\n"
    "cannot be written.\n"
    "\n"
    "Example:\n"
    "  kestrel-eirp --range 1 --acc 1 --dir 1 --h 12\n"
    "  General public: 2,513.27 W\n"
    "  Occupational: 12,566.37 W\n";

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

constexpr std::array<std::string_view, 13> other_value_options{
    "range", "acc",   "dir",          "locale", "eirp", "batch",  "delimiter",
    "jobs",  "solve", "site-summary", "record", "site", "records"};
constexpr std::array<std::string_view, 4> flag_options{"json", "help", "version", "overwrite"};

struct usage_error {
    std::string message;
};

bool is_one_of(std::string_view name, const auto& names) {
    for (const auto& n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

bool takes_value(std::string_view name) {
    if (is_one_of(name, other_value_options)) {
        return true;
    }
    for (const auto& o : box_options) {
        if (o.name == name) {
            return true;
        }
    }
    return false;
}

// --name VALUE and --name=VALUE; a value may begin with '-'. -h is --help.
std::map<std::string, std::string, std::less<>>
parse_options(const std::vector<std::string>& args) {
    std::map<std::string, std::string, std::less<>> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i] == "-h" ? std::string("--help") : args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            throw usage_error{"unexpected argument '" + arg + "'"};
        }
        const std::size_t eq = arg.find('=');
        const std::string name =
            arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::string value;
        if (takes_value(name)) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw usage_error{"--" + name + " needs a value"};
            }
        } else if (is_one_of(name, flag_options)) {
            if (eq != std::string::npos) {
                throw usage_error{"--" + name + " takes no value"};
            }
        } else {
            throw usage_error{"unknown option '--" + name + "'"};
        }
        if (!given.emplace(name, std::move(value)).second) {
            throw usage_error{"--" + name + " is given twice"};
        }
    }
    return given;
}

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
        if (given.contains("site")) {
            throw usage_error{"--site goes with --record, the record it names"};
        }
        if (given.contains("overwrite")) {
            throw usage_error{"--overwrite goes with --record or --records"};
        }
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
    for (const auto& [name, value] : given) {
        if (name == "record") {
            throw usage_error{"--record writes the record of one calculation: with --batch, "
                              "--records DIR writes one for each row"};
        }
        const bool with_records = given.contains("records") &&
                                  (name == "records" || name == "overwrite" || name == "locale");
        if (name != "batch" && name != "delimiter" && name != "jobs" && name != "solve" &&
            name != "site-summary" && !with_records) {
            throw usage_error{
                "--" + name + " cannot be combined with --batch" +
                (name == "overwrite" || name == "locale" ? " without --records" : "")};
        }
    }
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
            out << usage_line << help_text;
            return 0;
        }
        if (given.contains("version")) {
            out << "kestrel-eirp " << KESTREL_VERSION << '\n';
            return 0;
        }
        if (given.contains("batch")) {
            return batch(given, in, out, err, err_is_terminal);
        }
        for (const char* name : {"delimiter", "jobs", "site-summary", "records"}) {
            if (given.contains(name)) {
                throw usage_error{"--" + std::string(name) + " goes with --batch"};
            }
        }
        return single(given, out, err);
    } catch (const usage_error& e) {
        err << "kestrel-eirp: " << e.message << '\n'
            << usage_line << "Try 'kestrel-eirp --help' for more information.\n";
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
