#include "cli.hpp"

#include "batch.hpp"
#include "box_view.hpp"
#include "codes.hpp"
#include "fd_stream.hpp"
#include "json.hpp"
#include "kestrel/locale_conventions.hpp"

#include <algorithm>
#include <charconv>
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
    "                    [--d M] [--asl DB] [--alpha DEG] [--obw DEG] [--eirp W]\n"
    "                    [--locale NAME] [--json]\n"
    "       kestrel-eirp --batch FILE [--delimiter C] [--jobs N]\n";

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
    "  --eirp W      the installation's own EIRP: prints whether it is compliant\n"
    "                (at or below a threshold) or needs further assessment\n"
    "\n"
    "Batch:\n"
    "  --batch FILE  reads installations from CSV (- for standard input): a header row\n"
    "                naming range, acc, dir, h and any of f, h2, a, d, asl, alpha, obw,\n"
    "                eirp, in any order; other columns are carried through. Writes the\n"
    "                rows to stdout with eirp_public_w, eirp_occupational_w, the verdicts\n"
    "                (with an eirp column) and error. Exit status 1 when a row failed.\n"
    "  --delimiter C ',', ';', '|' or tab (default: whichever the header uses)\n"
    "  --jobs N      rows worked on by N threads; the output keeps the input's order\n"
    "\n"
    "Output:\n"
    "  --locale NAME number conventions of the shown values, such as de_DE\n"
    "                (default: the user's locale, from LC_ALL, LC_NUMERIC or LANG)\n"
    "  --json        one JSON object on stdout, with the unrounded values\n"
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
};

constexpr std::array<value_option, 8> box_options{{
    {"f", entry_field::freq},
    {"h", entry_field::h_txt},
    {"h2", entry_field::h2_txt},
    {"a", entry_field::a_txt},
    {"d", entry_field::d_txt},
    {"asl", entry_field::Asl_txt},
    {"alpha", entry_field::Alpha_txt},
    {"obw", entry_field::Obw_txt},
}};

constexpr std::array<std::string_view, 8> other_value_options{
    "range", "acc", "dir", "locale", "eirp", "batch", "delimiter", "jobs"};
constexpr std::array<std::string_view, 3> flag_options{"json", "help", "version"};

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

int single(const std::map<std::string, std::string, std::less<>>& given, std::ostream& out,
           std::ostream& err) {
    const choice codes{code_option(given, "range", 3), code_option(given, "acc", 4),
                       code_option(given, "dir", 3)};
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
    std::optional<double> eirp;
    if (const auto it = given.find("eirp"); it != given.end()) {
        eirp = parse_entry(it->second);
        if (!eirp) {
            throw usage_error{"--eirp takes a number of watts, not '" + it->second + "'"};
        }
    }

    if (codes.acc == 2 && codes.dir == 3) {
        print_errors({std::string(incompatible_categories)}, json, out, err);
        return 1;
    }

    box_view view(codes);
    for (const auto& o : box_options) {
        if (const auto it = given.find(o.name); it != given.end()) {
            if (!view.fill(o.field, it->second)) {
                err << "kestrel-eirp: note: --" << o.name
                    << " is ignored: these categories do not use it\n";
            }
        }
    }

    const auto result = results_request(view, codes, display);
    if (!result) {
        print_errors(view.errors(), json, out, err);
        return 1;
    }
    const auto verdict = [&](double threshold) {
        return *eirp <= threshold ? "compliant" : "assess further";
    };
    if (json) {
        out << "{\"eirp_public\": " << json_number(result->eirp_public)
            << ", \"eirp_occupational\": " << json_number(result->eirp_occupational)
            << ", \"public_text\": " << json_string(view.public_text())
            << ", \"occupational_text\": " << json_string(view.occupational_text());
        if (eirp) {
            out << ", \"eirp\": " << json_number(*eirp) << ", \"public_verdict\": \""
                << verdict(result->eirp_public) << "\", \"occupational_verdict\": \""
                << verdict(result->eirp_occupational) << '"';
        }
        out << "}\n";
    } else {
        out << "General public: " << view.public_text() << " W\n"
            << "Occupational: " << view.occupational_text() << " W\n";
        if (eirp) {
            out << "General public verdict: " << verdict(result->eirp_public) << '\n'
                << "Occupational verdict: " << verdict(result->eirp_occupational) << '\n';
        }
    }
    return 0;
}

int batch(const std::map<std::string, std::string, std::less<>>& given, std::istream& in,
          std::ostream& out, std::ostream& err, bool err_is_terminal) {
    for (const auto& [name, value] : given) {
        if (name != "batch" && name != "delimiter" && name != "jobs") {
            throw usage_error{"--" + name + " cannot be combined with --batch"};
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
        for (const char* name : {"delimiter", "jobs"}) {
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
