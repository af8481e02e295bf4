/*
 * Turns the arguments into one action and its exit status. The outer function calls dispatch,
 * which parses the options and takes the first match among help, version, verify and batch, with a
 * single computation when none is given. For a batch, the option texts are checked and turned into
 * batch_options before any row is read. Usage errors become status 2 inside dispatch, other
 * standard exceptions one level up. A status that dispatch returns stands only if the output can
 * then be flushed.
 */
#include "cli.hpp"

#include "batch.hpp"
#include "fd_stream.hpp"
#include "kestrel/locale_conventions.hpp"
#include "options.hpp"
#include "single.hpp"
#include "text_encoding.hpp"
#include "verify.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <new>
#include <ostream>
#include <string_view>

#ifndef KESTREL_VERSION
#define KESTREL_VERSION "0"
#endif

namespace kestrel::cli {
namespace {

int batch(const std::map<std::string, std::string, std::less<>>& given, std::istream& in,
          std::ostream& out, std::ostream& err, bool err_is_terminal) {
    check_batch_options(given);
    batch_options options;
    // The result of find is used unchecked: dispatch comes here only when the option is present.
    options.file = given.find("batch")->second;
    if (options.file.empty()) {
        throw usage_error{"--batch needs a file name, or - for standard input"};
    }
    if (const auto it = given.find("delimiter"); it != given.end()) {
        const std::string& d = it->second;
        // Only characters that no added column can hold, so that every row splits back
        // into the fields it was written with.
        if (d == "tab" || d == "\\t") {
            // Taken as the word tab or as a backslash followed by t, two characters that the
            // one-character test below would refuse.
            options.delimiter = '\t';
        } else if (d.size() == 1 && std::find(batch_delimiters.begin(), batch_delimiters.end(),
                                              d[0]) != batch_delimiters.end()) {
            options.delimiter = d[0];
        } else {
            throw usage_error{"--delimiter takes ',', ';', '|' or tab, not '" + d + "'"};
        }
    }
    if (const auto it = given.find("decimal-mark"); it != given.end()) {
        if (it->second != "." && it->second != ",") {
            throw usage_error{"--decimal-mark takes . or , not '" + it->second + "'"};
        }
        // The check above leaves exactly one character, so the first is the whole value.
        options.decimal_mark = it->second[0];
    }
    if (const auto it = given.find("encoding"); it != given.end()) {
        const std::optional<text_encoding> encoding = encoding_named(it->second);
        if (!encoding) {
            throw usage_error{"--encoding takes utf-8 or windows-1252 (latin-1), not '" +
                              it->second + "'"};
        }
        options.windows_1252 = *encoding == text_encoding::windows_1252;
    }
    if (const auto it = given.find("jobs"); it != given.end()) {
        const std::string& j = it->second;
        unsigned n = 0;
        const auto [ptr, ec] = std::from_chars(j.data(), j.data() + j.size(), n);
        // The whole text must be the number: "8x" parses as 8 but stops before the end, and is
        // refused. Empty text, a minus sign or a number too large for unsigned gives an error
        // code, and 0 or 300 fails the range.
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
        // This, the locale and the paper size are looked at only when a records folder is given.
        options.overwrite = given.contains("overwrite");
        // The user's own conventions are the default, replaced below when a locale is named.
        options.record_conventions = user_number_conventions();
        if (const auto locale = given.find("locale"); locale != given.end()) {
            const auto conv = conventions_for_locale(locale->second);
            if (!conv) {
                throw usage_error{"unknown locale '" + locale->second + "'"};
            }
            options.record_conventions = *conv;
        }
        if (const auto paper = given.find("paper"); paper != given.end()) {
            if (paper->second != "a4" && paper->second != "letter") {
                throw usage_error{"--paper takes a4 or letter, not '" + paper->second + "'"};
            }
            // Without a paper option, the value batch_options starts with stays.
            options.paper = paper->second == "letter" ? paper_size::letter : paper_size::a4;
        }
    }
    options.progress = err_is_terminal;
    return run_batch(options, in, out, err);
}

int dispatch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, bool err_is_terminal) {
    try {
        const auto given = parse_options(args);
        // Tested first, so help is printed even when a batch or a version is asked for as well.
        if (given.contains("help")) {
            out << help_text();
            return 0;
        }
        if (given.contains("version")) {
            out << "kestrel-eirp " << KESTREL_VERSION << '\n';
            return 0;
        }
        if (const auto it = given.find("verify"); it != given.end()) {
            return run_verify(it->second, out, err);
        }
        if (given.contains("batch")) {
            return batch(given, in, out, err, err_is_terminal);
        }
        check_single_options(given);
        return run_single(given, out, err);
    } catch (const usage_error& e) {
        // Caught here rather than in the caller because a usage error also gets the usage text and
        // the hint.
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
        // This handler must come before the one for std::exception, which is a base of bad_alloc
        // and would otherwise take it.
        err << "kestrel-eirp: out of memory\n";
        return 2;
    } catch (const std::exception& e) {
        err << "kestrel-eirp: " << e.what() << '\n';
        return 2;
    }
    // Output that did not arrive is a failure, whatever was computed.
    if (!out.flush()) {
        // Fetched before anything is written to err. A result of 0 means no reason is known, and
        // the general wording is used.
        const int reason = output_errno(out);
        err << "kestrel-eirp: cannot write output: "
            << (reason != 0 ? std::strerror(reason) : "the output stream failed") << '\n';
        // Replaces even a status of 0: help text that could not be written ends with 2.
        return 2;
    }
    return status;
}

} // namespace kestrel::cli
