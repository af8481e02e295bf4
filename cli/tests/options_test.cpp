/*
 * Tests the command line's options: parsing, the rules on which go together, and the usage and
 * help texts. Some tests loop over `option_table`, so a new entry is covered without a change
 * here. Others spell out the expected result by hand, so that a wrong entry in the table cannot
 * confirm itself. Refusals are compared by their full message, which `refusal` takes from the
 * `usage_error` thrown.
 */
#include "options.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel::cli {
namespace {

// The message of the usage error `f` throws, or nothing when it throws none.
template <typename F> std::optional<std::string> refusal(F&& f) {
    // Only `usage_error` is caught. Any other exception escapes and fails the test instead of
    // passing for a refusal.
    try {
        f();
    } catch (const usage_error& e) {
        return e.message;
    }
    return std::nullopt;
}

// The parsed values are dropped. When the arguments are accepted the result is empty, which equals
// no message, so a missing refusal fails the comparison.
std::optional<std::string> parse_refusal(const std::vector<std::string>& args) {
    return refusal([&] { parse_options(args); });
}

TEST(options, each_entry_parses_as_its_kind_says) {
    for (const option_spec& o : option_table()) {
        SCOPED_TRACE(o.name);
        const std::string flag = "--" + std::string(o.name);
        // An empty `value` marks a flag. A flag that is given still has an entry, with an empty
        // string, so `contains` can find it.
        if (o.value.empty()) {
            EXPECT_EQ(parse_options({flag}), (option_values{{std::string(o.name), ""}}));
            EXPECT_EQ(parse_refusal({flag + "=1"}), flag + " takes no value");
            // A flag never takes the next word as its value.
            EXPECT_EQ(parse_refusal({flag, "1"}), "unexpected argument '1'");
        } else {
            // The value starts with a dash and holds an equals sign, so it shows that only the
            // first '=' separates name from value: --name=-v=1 gives -v=1.
            const option_values want{{std::string(o.name), "-v=1"}};
            EXPECT_EQ(parse_options({flag + "=-v=1"}), want);
            EXPECT_EQ(parse_options({flag, "-v=1"}), want);
            // An equals sign with nothing after it gives an empty value, unlike the bare name
            // below, which is refused.
            EXPECT_EQ(parse_options({flag + "="}), (option_values{{std::string(o.name), ""}}));
            // The next word is the value, even when it looks like an option.
            EXPECT_EQ(parse_options({flag, "--json"}),
                      (option_values{{std::string(o.name), "--json"}}));
            EXPECT_EQ(parse_refusal({flag}), flag + " needs a value");
        }
        // One valid use of the option, doubled below: a valued option becomes its name, 1, its
        // name, 1.
        const std::vector<std::string> once =
            o.value.empty() ? std::vector<std::string>{flag} : std::vector<std::string>{flag, "1"};
        std::vector<std::string> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        if (o.repeatable) {
            // The two 1s can come only from the values in `once`, so this expects a repeatable
            // entry to be one that takes a value.
            EXPECT_EQ(repeated_values(parse_options(twice), o.name),
                      (std::vector<std::string>{"1", "1"}));
        } else {
            EXPECT_EQ(parse_refusal(twice), flag + " is given twice");
        }
    }
}

TEST(options, a_repeated_option_keeps_every_value_in_order) {
    // Mixes both spellings in one command line. The empty value must keep its place in the list,
    // and the '=' inside Azimuth=120 deg must survive the split after --field.
    const option_values given = parse_options(
        {"--field", "Site ID=HT-04", "--field=Azimuth=120 deg", "--field", "", "--field", "x=y"});
    EXPECT_EQ(repeated_values(given, "field"),
              (std::vector<std::string>{"Site ID=HT-04", "Azimuth=120 deg", "", "x=y"}));
    // A name that was not given yields an empty list, not an error.
    EXPECT_TRUE(repeated_values(given, "site").empty());
}

TEST(options, words_that_are_no_option_are_refused) {
    EXPECT_EQ(parse_options({"-h"}), (option_values{{"help", ""}}));
    // A word that starts with two dashes is reported as an unknown option, by its name without the
    // '=' part, and case counts. A bare -- is an unexpected argument, yet --=1 is an option with
    // an empty name. Apart from -h, the words with a single dash are treated like 12, so -range is
    // not taken for --range.
    for (const auto& [arg, message] : std::vector<std::pair<std::string, std::string>>{
             {"--bogus", "unknown option '--bogus'"},
             {"--bogus=1", "unknown option '--bogus'"},
             {"--Range", "unknown option '--Range'"},
             {"--", "unexpected argument '--'"},
             {"-", "unexpected argument '-'"},
             {"-x", "unexpected argument '-x'"},
             {"-range", "unexpected argument '-range'"},
             {"12", "unexpected argument '12'"},
             {"--=1", "unknown option '--'"},
         }) {
        EXPECT_EQ(parse_refusal({arg}), message) << arg;
    }
}

// Which options go with which mode, written out here rather than read from the table, so
// that an entry with the wrong modes shows.
struct mode_case {
    std::vector<std::string> args; // without --batch, a single calculation
    std::optional<std::string> message;
};

// Shows the arguments in failure messages; the expected message is left out.
void PrintTo(const mode_case& c, std::ostream* os) {
    for (const auto& a : c.args) {
        *os << a << ' ';
    }
}

class mode_check : public testing::TestWithParam<mode_case> {};

TEST_P(mode_check, refuses_options_out_of_their_mode) {
    // Parsed outside `refusal`, so a row whose arguments do not even parse fails the test rather
    // than passing as a mode error.
    const option_values given = parse_options(GetParam().args);
    const auto checked = refusal([&] {
        // The presence of --batch alone picks the checks, as in the rows below. In single mode the
        // first check to throw supplies the message, so swapping the two could change it for
        // arguments that break both rules.
        if (given.contains("batch")) {
            check_batch_options(given);
        } else {
            check_single_options(given);
            check_companions(given);
        }
    });
    EXPECT_EQ(checked, GetParam().message);
}

// The first row gives many options at once and expects no refusal, which guards against rules that
// are too strict. The rows after it are refused for an option of the other mode or for one without
// its companion.
INSTANTIATE_TEST_SUITE_P(
    single, mode_check,
    testing::Values(mode_case{{"--range", "1",      "--acc",    "1",          "--dir",  "1",
                               "--f",     "1",      "--h",      "1",          "--h2",   "1",
                               "--a",     "1",      "--d",      "1",          "--asl",  "1",
                               "--alpha", "1",      "--obw",    "1",          "--eirp", "1",
                               "--solve", "h",      "--locale", "C",          "--json", "--record",
                               "r.pdf",   "--site", "A",        "--overwrite"},
                              std::nullopt},
                    mode_case{{"--delimiter", ";"}, "--delimiter goes with --batch"},
                    mode_case{{"--jobs", "2"}, "--jobs goes with --batch"},
                    mode_case{{"--site-summary", "s.csv"}, "--site-summary goes with --batch"},
                    mode_case{{"--records", "out"}, "--records goes with --batch"},
                    // In the order of --help, whatever the order given.
                    mode_case{{"--records", "out", "--jobs", "2"}, "--jobs goes with --batch"},
                    mode_case{{"--site", "A"}, "--site goes with --record, the record it names"},
                    mode_case{{"--overwrite"}, "--overwrite goes with --record or --records"},
                    mode_case{{"--overwrite", "--site", "A"},
                              "--site goes with --record, the record it names"}));

// --records decides some of these: --overwrite and --locale pass beside it in the first row and
// are refused without it further down. --site is refused either way.
INSTANTIATE_TEST_SUITE_P(
    batch, mode_check,
    testing::Values(
        mode_case{{"--batch", "-", "--delimiter", ";", "--jobs", "2", "--solve", "h",
                   "--site-summary", "s.csv", "--records", "out", "--overwrite", "--locale", "C"},
                  std::nullopt},
        mode_case{{"--batch", "-", "--range", "1"}, "--range cannot be combined with --batch"},
        mode_case{{"--batch", "-", "--h", "1"}, "--h cannot be combined with --batch"},
        mode_case{{"--batch", "-", "--eirp", "1"}, "--eirp cannot be combined with --batch"},
        mode_case{{"--batch", "-", "--json"}, "--json cannot be combined with --batch"},
        mode_case{{"--batch", "-", "--site", "A"}, "--site cannot be combined with --batch"},
        mode_case{{"--batch", "-", "--records", "out", "--site", "A"},
                  "--site cannot be combined with --batch"},
        mode_case{{"--batch", "-", "--record", "r.pdf"},
                  "--record writes the record of one calculation: with --batch, --records DIR "
                  "writes one for each row"},
        mode_case{{"--batch", "-", "--overwrite"},
                  "--overwrite cannot be combined with --batch without --records"},
        mode_case{{"--batch", "-", "--locale", "C"},
                  "--locale cannot be combined with --batch without --records"},
        // By name, whatever the order given.
        mode_case{{"--batch", "-", "--obw", "1", "--acc", "1"},
                  "--acc cannot be combined with --batch"}));

// The options --help shows in its option lists: "  --name" or "  -h, --name" at a line's start.
std::set<std::string> help_options(const std::string& help) {
    std::set<std::string> names;
    // Exactly two spaces must come before the dash, so lines indented deeper and options named
    // within a sentence are passed over. The short form is matched but not captured: "  -h,
    // --help" gives help.
    const std::regex head("^  (?:-[a-z], )?--([a-z0-9-]+)");
    std::istringstream lines(help);
    std::smatch found;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, found, head)) {
            // The match refers to characters of `line`, so the name is copied out before the next
            // line is read. A set also means that an option listed twice counts once.
            names.insert(found[1]);
        }
    }
    return names;
}

TEST(options, usage_keeps_each_group_of_options_together) {
    // The whole text is fixed here, so a new option, a changed placeholder or another line break
    // has to be entered by hand. Neighbouring literals join, and only \n ends a line of output:
    // [--a M] stands on the first line. Nested brackets show an option that goes with another, as
    // --site within --record.
    EXPECT_EQ(
        usage_text(),
        "Usage: kestrel-eirp [--range N] [--acc N] [--dir N] [--f MHZ] [--h M] [--h2 M] "
        "[--a M]\n"
        "                    [--d M] [--asl DB] [--alpha DEG] [--obw DEG] [--eirp EIRP]\n"
        "                    [--tx-power P [--gain G] [--loss L]] [--solve h] [--locale NAME]\n"
        "                    [--json]\n"
        "                    [--record FILE.pdf [--site NAME] [--field NAME=VALUE] "
        "[--paper SIZE] [--overwrite]]\n"
        "       kestrel-eirp --batch FILE [--delimiter C] [--decimal-mark C] [--encoding NAME]\n"
        "                    [--jobs N] [--solve h] [--site-summary FILE]\n"
        "                    [--records DIR [--overwrite] [--locale NAME] [--paper SIZE]]\n");
}

TEST(options, help_and_usage_show_every_entry) {
    std::set<std::string> names;
    for (const option_spec& o : option_table()) {
        names.insert(std::string(o.name));
    }
    const std::string help = help_text();
    // Compares both ways: an entry missing from the help fails, and so does an option in the help
    // that the table lacks.
    EXPECT_EQ(help_options(help), names);

    // Each option the usage shows once per form that takes it.
    const std::string usage = usage_text();
    for (const option_spec& o : option_table()) {
        // The text after the name keeps one option from being counted within another: "--h M" is
        // not found in "--h2 M", nor "--record FILE.pdf" in "--records DIR". A flag is followed by
        // its closing bracket instead.
        const std::string shown =
            "--" + std::string(o.name) + (o.value.empty() ? "]" : " " + std::string(o.value));
        std::size_t count = 0;
        for (std::size_t at = usage.find(shown); at != std::string::npos;
             at = usage.find(shown, at + 1)) {
            ++count;
        }
        // One for each mode that allows the option: --locale NAME stands in both forms and counts
        // two. An entry allowed in neither must not appear in the usage at all.
        const std::size_t forms = (o.single.allowed ? 1 : 0) + (o.batch.allowed ? 1 : 0);
        EXPECT_EQ(count, forms) << o.name;
    }
    // `rfind` from position 0 can match only at the start, so this says that the help begins with
    // the usage.
    EXPECT_EQ(help.rfind(usage, 0), 0U);
}

} // namespace
} // namespace kestrel::cli
