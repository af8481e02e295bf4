/*
 * Runs the command line through run_with and checks the exit status, standard output and standard
 * error it hands back. One table of cli_row cases compares exact text for answers, failed requests
 * and usage errors. A second table, of json_row cases, has the output read back by json_reader and
 * checks the type of each value by its key. That makes the second table only as strict as the
 * reader, which has its own test further down. Single tests cover the default locale, non-finite
 * values and the help text. The tests share no objects, but one of them changes LC_ALL for the
 * whole process while it runs.
 */
#include "json_reader.hpp"
#include "kestrel/environment.hpp"
#include "run_cli.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel::cli {
namespace {

// One run and what it must produce. In the table below, status 0 means the run gave an answer,
// even if the verdict is "assess further". Status 1 means the request could not be computed, and 2
// means the options themselves were wrong. With status 1 the messages go to stderr, or to stdout
// as an "errors" array when --json is given.
struct cli_row {
    // One element per word, without the program name. A value such as "43 dBm" stays one element,
    // spaces included.
    std::vector<std::string> args;
    int status;
    // Compared whole, so it needs the final newline and must not hold notes, which go to stderr in
    // a text run.
    std::string out;
    std::string err; // must appear in stderr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of cli_row.
// Without it a failing case would be shown as the raw bytes of the struct instead of the arguments
// that reproduce it.
void PrintTo(const cli_row& row, std::ostream* os) {
    for (const auto& a : row.args) {
        *os << a << ' ';
    }
}

// Holds no state; it only ties the rows to the test body. The plain TEST cases that reuse the name
// command_line do not derive from it. The rows are reported under cases/command_line, apart from
// those.
class command_line : public testing::TestWithParam<cli_row> {};

TEST_P(command_line, answers) {
    const cli_row& row = GetParam();
    const outcome got = run_with(row.args);
    // Every check here is an EXPECT, so a wrong status still lets the two streams be compared. The
    // stderr text is printed because it usually says why the status differs.
    EXPECT_EQ(got.status, row.status) << got.err;
    EXPECT_EQ(got.out, row.out);
    // A substring search, so a row can quote just the telling part of a message. Searching for an
    // empty string succeeds at position 0, so a row with no fragment puts no condition on stderr.
    EXPECT_NE(got.err.find(row.err), std::string::npos) << got.err;
}

// For range 1, acc 1, dir 1 the expected public figures fit 8π(h - 2)²: h = 12 gives 8π · 100 =
// 2,513.27 W, and h = 2.5 gives 6.28 W. The occupational figure is five times that. In range 2
// they scale with f / 400, so 900 MHz at h = 1 gives 25.13 · 2.25 = 56.55 W. Minimum heights are
// the inverse: 5000 W needs 2 + √(5000 / 8π) = 16.105 m. An EIRP of 43 dBm is about 19.95 W, well
// below 2,513.27 W, hence "compliant".
INSTANTIATE_TEST_SUITE_P(
    cases, command_line,
    testing::Values(
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--locale", "en_US"},
                0,
                "General public: 2,513.27 W\nOccupational: 12,566.37 W\n",
                ""},
        cli_row{{"--range=1", "--acc=1", "--dir=1", "--h=12", "--locale=de_DE"},
                0,
                "General public: 2.513,27 W\nOccupational: 12.566,37 W\n",
                ""},
        cli_row{
            {"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--json", "--locale",
             "en_US"},
            0,
            "{\"eirp_public\": 2513.2741228718346, \"eirp_occupational\": 12566.370614359173, "
            "\"public_text\": \"2,513.27\", \"occupational_text\": \"12,566.37\", \"notes\": [], "
            "\"range\": 1, \"acc\": 1, \"dir\": 1, \"h_m\": 12, \"version\": \"1.0.0\"}\n",
            ""},
        // A value may begin with '-'; "2,5" is 2.5; the sign step applies.
        cli_row{{"--range", "2", "--f", "900", "--acc", "3", "--dir", "3", "--h", "12", "--h2", "7",
                 "--d", "25", "--asl", "-13", "--locale", "en_US"},
                0,
                "General public: 28,207.36 W\nOccupational: 141,036.78 W\n",
                ""},
        cli_row{{"--range", "3", "--acc", "1", "--dir", "2", "--h", "12", "--asl", "13", "--alpha",
                 "6", "--obw", "8", "--locale", "en_US"},
                0,
                "General public: 46,703.45 W\nOccupational: 233,517.25 W\n",
                ""},
        // Values for boxes the categories do not use: a note, and no effect.
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "2,5", "--d", "bad", "--f", "1",
                 "--locale", "en_US"},
                0,
                "General public: 6.28 W\nOccupational: 31.42 W\n",
                "note: --d is ignored"},
        // Failed requests: each message on its own line, in the request's order.
        cli_row{{},
                1,
                "",
                "Insert frequency value\nInsert h value\nChoose frequency range\n"
                "Choose accessibility category\nChoose directivity category\n"},
        cli_row{{"--range", "2", "--acc", "4", "--dir", "2", "--h", "1.2.3", "--json"},
                1,
                "{\"errors\": [\"Insert frequency value\", \"Insert a value\", \"Insert maximum "
                "side-lobe amplitude value\", \"Insert h value (\\\"1.2.3\\\" is not a number)\", "
                "\"Insert beam tilt value\", \"Insert vertical half-power beamwidth value\"]}\n",
                ""},
        cli_row{{"--range", "1", "--acc", "2", "--dir", "3", "--h", "12", "--d", "5"},
                1,
                "",
                "cannot be combined"},
        cli_row{{"--h="}, 1, "", "Insert h value\n"},
        // Verdicts. An infinite threshold is not "compliant", whatever the EIRP.
        cli_row{{"--range", "1",   "--acc",  "4",     "--dir",    "2",       "--h",
                 "12",      "--a", "0",      "--asl", "13",       "--alpha", "0",
                 "--obw",   "0",   "--eirp", "1e30",  "--locale", "en_US"},
                0,
                "General public: \u221E W\nOccupational: \u221E W\n"
                "General public verdict: assess further\nOccupational verdict: assess further\n",
                "kestrel-eirp: note: a = 0 m: the method requires a > 0 m\n"
                "kestrel-eirp: note: obw = 0 deg: the method requires obw > 0 deg\n"
                "kestrel-eirp: note: alpha + 1.129 obw = 0 deg: the method requires 0 < alpha + "
                "1.129 obw < 180 deg\n"
                "kestrel-eirp: note: the public threshold is infinite: the method does not apply "
                "to these inputs\n"},
        // Below the 3 m the categories are stated for: a note, and no "compliant".
        cli_row{{"--range", "2", "--f", "900", "--acc", "1", "--dir", "1", "--h", "1", "--eirp",
                 "10", "--locale", "en_US"},
                0,
                "General public: 56.55 W\nOccupational: 282.74 W\n"
                "General public verdict: assess further\nOccupational verdict: assess further\n",
                "kestrel-eirp: note: h = 1 m: the categories require h > 3 m\n"},
        // A spreadsheet's 1.800 for 1 800 MHz.
        cli_row{{"--range", "2", "--f", "1.800", "--acc", "1", "--dir", "1", "--h", "12", "--eirp",
                 "10", "--locale", "en_US"},
                0,
                "General public: 11.31 W\nOccupational: 56.55 W\n"
                "General public verdict: assess further\nOccupational verdict: assess further\n",
                "kestrel-eirp: note: f = 1.8 MHz: range 2 requires 400 <= f <= 2000 MHz\n"},
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "43 dBm",
                 "--locale", "en_US"},
                0,
                "General public: 2,513.27 W\nOccupational: 12,566.37 W\n"
                "General public verdict: compliant\nOccupational verdict: compliant\n",
                ""},
        // An EIRP that is not a finite number from 0 up is an error of the request.
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "-5"},
                1,
                "",
                "EIRP \"-5\" is negative: an EIRP is at least 0 W\n"},
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "lots"},
                1,
                "",
                "EIRP \"lots\" is not a number\n"},
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "5 kW"},
                1,
                "",
                "EIRP \"5 kW\" has an unknown unit: give W, dBW or dBm\n"},
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "4000 dBW"},
                1,
                "",
                "EIRP \"4000 dBW\" is too large to compute with\n"},
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--eirp", "-5", "--json"},
                1,
                "{\"errors\": [\"Insert h value\", \"EIRP \\\"-5\\\" is negative: an EIRP is at "
                "least 0 W\"]}\n",
                ""},
        // Minimum heights, in the display's conventions.
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "5000",
                 "--solve", "h", "--locale", "de_DE"},
                0,
                "General public: 2.513,27 W\nOccupational: 12.566,37 W\n"
                "General public verdict: assess further\nOccupational verdict: compliant\n"
                "Minimum height, general public: 16,105 m\nMinimum height, occupational: 8,308 m\n"
                "Compliant heights, general public: 16,105 - 1.000.000 m\n"
                "Compliant heights, occupational: 8,308 - 1.000.000 m\n",
                ""},
        cli_row{{"--range", "1", "--acc", "2", "--dir", "1", "--h", "12", "--d", "25", "--eirp",
                 "5000", "--solve=h", "--locale", "en_US"},
                0,
                "General public: 2,513.27 W\nOccupational: 12,566.37 W\n"
                "General public verdict: assess further\nOccupational verdict: compliant\n"
                "Minimum height, general public: none\nMinimum height, occupational: 8.308 m\n"
                "Compliant heights, general public: none\n"
                "Compliant heights, occupational: 8.308 - 1,000,000 m\n",
                ""},
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "1200", "--eirp", "1e10",
                 "--solve", "h", "--locale", "en_US"},
                0,
                "General public: 36,070,610.74 W\nOccupational: 180,353,053.71 W\n"
                "General public verdict: assess further\nOccupational verdict: assess further\n"
                "Minimum height, general public: 19,949.115 m\n"
                "Minimum height, occupational: 8,922.621 m\n"
                "Compliant heights, general public: 19,949.115 - 1,000,000 m\n"
                "Compliant heights, occupational: 8,922.621 - 1,000,000 m\n",
                ""},
        cli_row{{"--h", "12", "--solve", "h"}, 2, "", "--solve h needs --eirp"},
        cli_row{{"--h", "12", "--eirp", "1", "--solve", "height"},
                2,
                "",
                "--solve takes h, the height to solve for, not 'height'"},
        cli_row{
            {"--h", "12", "--site-summary", "x.csv"}, 2, "", "--site-summary goes with --batch"},
        // Usage errors.
        cli_row{{"--range", "4"}, 2, "", "--range must be 1, 2 or 3, not '4'"},
        cli_row{{"--acc", "0"}, 2, "", "--acc must be 1, 2, 3 or 4"},
        cli_row{{"--dir", "1x"}, 2, "", "--dir must be"},
        cli_row{{"--colour", "red"}, 2, "", "unknown option '--colour'"},
        cli_row{{"--h"}, 2, "", "--h needs a value"},
        cli_row{{"--h", "1", "--h", "2"}, 2, "", "given twice"},
        cli_row{{"12"}, 2, "", "unexpected argument '12'"},
        cli_row{{"--json=yes"}, 2, "", "takes no value"},
        cli_row{{"--locale", "xx_YY", "--h", "1"}, 2, "", "unknown locale 'xx_YY'"},
        cli_row{{"--version"}, 0, "kestrel-eirp " KESTREL_VERSION "\n", ""}));

// No --locale is passed, so the format has to come from the environment. Indian grouping puts
// three digits last and pairs before them, as in 3,13,415.07. An en_US fallback would print
// 313,415.07 and fail here.
TEST(command_line, shows_in_the_users_locale_by_default) {
    platform::set_environment("LC_ALL", "en_IN.UTF-8");
    const outcome got = run_with({"--range", "3", "--acc", "3", "--dir", "2", "--h", "12", "--h2",
                                  "7", "--d", "25", "--asl", "-13"});
    // The environment belongs to the process, so a value left set would also reach later tests
    // that pass no --locale.
    platform::unset_environment("LC_ALL");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "General public: 62,683.01 W\nOccupational: 3,13,415.07 W\n");
}

// Every number field a JSON number or null, whatever the thresholds come to.
struct json_row {
    const char* what;
    // Leave out --json and --locale: the test body appends both, and a repeated option is a usage
    // error, as the "given twice" row above shows for --h.
    std::vector<std::string> args;
    // Number fields that must be null in this case. A number field not named here must hold a real
    // number. A name has an effect only if the output contains that key.
    std::vector<std::string> null_fields;
    std::vector<std::string> echoed; // keys of the request's values
};

void PrintTo(const json_row& row, std::ostream* os) {
    *os << row.what;
}

class json_output : public testing::TestWithParam<json_row> {};

// Sorts each key of the output into number, notes, height intervals or, failing those, text, and
// checks the value's type accordingly. Figures are not compared here; the exact-text cases do
// that.
TEST_P(json_output, has_numbers_or_null_and_echoes_the_request) {
    const json_row& row = GetParam();
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--json", "--locale", "en_US"});
    const outcome got = run_with(args);
    ASSERT_EQ(got.status, 0) << got.err;
    const std::optional<test::json_value> doc = test::json_reader::read(got.out);
    // Has to be an ASSERT, since doc is dereferenced from here on and is empty when the text could
    // not be parsed.
    ASSERT_TRUE(doc) << "not JSON: " << got.out;
    ASSERT_EQ(doc->type, test::json_value::kind::object);

    using kind = test::json_value::kind;
    // A new numeric field in the output must be added here. Otherwise it falls through to the last
    // branch, which demands a string, and the test fails.
    const std::vector<std::string> numbers{"eirp_public",
                                           "eirp_occupational",
                                           "exposure_ratio_public",
                                           "exposure_ratio_occupational",
                                           "min_h_public_m",
                                           "min_h_occupational_m",
                                           "range",
                                           "acc",
                                           "dir",
                                           "f_mhz",
                                           "h_m",
                                           "h2_m",
                                           "a_m",
                                           "d_m",
                                           "asl_db",
                                           "alpha_deg",
                                           "obw_deg",
                                           "eirp_w"};
    std::vector<std::string> seen;
    // keys and items run in parallel: items[i] is the value of keys[i].
    for (std::size_t i = 0; i < doc->keys.size(); ++i) {
        const std::string& key = doc->keys[i];
        const test::json_value& value = doc->items[i];
        // Many JSON parsers silently keep just one of two equal keys, so a duplicate would lose a
        // value without any error.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << key << " twice";
        seen.push_back(key);
        if (std::find(numbers.begin(), numbers.end(), key) != numbers.end()) {
            // Checked in both directions: an unexpected null fails, and so does a number where
            // null is due. In the infinite case eirp_public must be null while eirp_w, given as
            // 1e30, must still be a number.
            const bool is_null = std::find(row.null_fields.begin(), row.null_fields.end(), key) !=
                                 row.null_fields.end();
            EXPECT_EQ(value.type, is_null ? kind::null : kind::number) << key;
        } else if (key == "notes") {
            ASSERT_EQ(value.type, kind::array);
            for (const auto& note : value.items) {
                EXPECT_EQ(note.type, kind::string);
            }
        } else if (key == "compliant_h_public_m" || key == "compliant_h_occupational_m") {
            // Pairs of numbers, from and to.
            ASSERT_EQ(value.type, kind::array);
            // An empty array passes, which leaves room for a case with no compliant height at all.
            for (const auto& pair : value.items) {
                ASSERT_EQ(pair.type, kind::array);
                // Stops the test before items[0] and items[1] are read from a pair of the wrong
                // length.
                ASSERT_EQ(pair.items.size(), 2U);
                EXPECT_EQ(pair.items[0].type, kind::number);
                EXPECT_EQ(pair.items[1].type, kind::number);
            }
        } else {
            // Everything else is text, such as the formatted thresholds, the verdicts and the
            // version.
            EXPECT_EQ(value.type, kind::string) << key;
        }
    }
    // Tests only that the key is present; its type was checked in the loop above.
    for (const std::string& key : row.echoed) {
        EXPECT_NE(doc->find(key), nullptr) << key;
    }
    ASSERT_NE(doc->find("version"), nullptr);
    // The version is spelled out here, in the --json row of the first table and in the full JSON
    // text further down, so a new version means changing all three. The --version row follows
    // KESTREL_VERSION by itself.
    EXPECT_EQ(doc->find("version")->text, "1.0.0");
}

// The infinite case uses --solve, so the minimum heights are among its nulls; the not-a-number
// case does not, so they are not listed there. In the last case the EIRP is given as 70 dBm, which
// is 10,000 W, and eirp_w must still be a plain number.
INSTANTIATE_TEST_SUITE_P(
    requests, json_output,
    testing::Values(
        json_row{"finite", {"--range", "1", "--acc", "1", "--dir", "1", "--h", "12"}, {}, {"h_m"}},
        json_row{"infinite thresholds, with an EIRP and the solver",
                 {"--range", "1",  "--acc",   "4", "--dir", "2", "--h",    "12",   "--a",     "0",
                  "--asl",   "-3", "--alpha", "0", "--obw", "0", "--eirp", "1e30", "--solve", "h"},
                 {"eirp_public", "eirp_occupational", "exposure_ratio_public",
                  "exposure_ratio_occupational", "min_h_public_m", "min_h_occupational_m"},
                 {"h_m", "a_m", "asl_db", "alpha_deg", "obw_deg", "eirp_w"}},
        json_row{"not-a-number thresholds",
                 {"--range", "3", "--acc", "1", "--dir", "2", "--h", "2", "--asl", "13", "--alpha",
                  "0", "--obw", "0", "--eirp", "1"},
                 {"eirp_public", "eirp_occupational", "exposure_ratio_public",
                  "exposure_ratio_occupational"},
                 {"h_m", "asl_db", "alpha_deg", "obw_deg", "eirp_w"}},
        json_row{"range 2, accessibility 3, in dBm",
                 {"--range", "2", "--f", "900", "--acc", "3",  "--dir",  "3",      "--h",     "12",
                  "--h2",    "7", "--d", "25",  "--asl", "13", "--eirp", "70 dBm", "--solve", "h"},
                 {},
                 {"f_mhz", "h_m", "h2_m", "d_m", "asl_db", "eirp_w"}}));

// JSON has no notation for NaN or infinity, so both become null in the number fields. The text
// fields and the notes are then the only place where a reader can tell one from the other.
TEST(json_output, keeps_the_kind_of_a_non_finite_value_in_texts_and_notes) {
    const outcome got =
        run_with({"--range", "3", "--acc", "1", "--dir", "2", "--h", "2", "--asl", "13", "--alpha",
                  "0", "--obw", "0", "--eirp", "1", "--json", "--locale", "en_US"});
    const auto doc = test::json_reader::read(got.out);
    ASSERT_TRUE(doc) << got.out;
    EXPECT_EQ(doc->find("public_text")->text, "NaN");
    EXPECT_EQ(doc->find("public_verdict")->text, "assess further");
    // The note about the threshold comes after those about single inputs, so it is looked up as
    // the last one.
    EXPECT_EQ(doc->find("notes")->items.back().text,
              "the public threshold is not a number: the method does not apply to these inputs");
    // The request as used: the side-lobe amplitude with the sign the request gave it.
    EXPECT_EQ(doc->find("asl_db")->number, -13);
    EXPECT_EQ(doc->find("h_m")->number, 2);
    // Values the categories do not read are not echoed.
    EXPECT_EQ(doc->find("f_mhz"), nullptr);
    // The request gives neither --f nor --d, and their keys are missing altogether rather than
    // present with null.
    EXPECT_EQ(doc->find("d_m"), nullptr);

    // The same check for infinity. Here --asl is given as -3 and comes back as -3, while the 13 of
    // the first request came back as -13.
    const outcome infinite =
        run_with({"--range", "1", "--acc", "4", "--dir", "2", "--h", "12", "--a", "0", "--asl",
                  "-3", "--alpha", "0", "--obw", "0", "--json", "--locale", "en_US"});
    // Comparing the whole text also fixes the order of the keys, whole numbers without a decimal
    // point (12, not 12.0), and the infinity sign written as itself rather than as an escape.
    EXPECT_EQ(infinite.out,
              "{\"eirp_public\": null, \"eirp_occupational\": null, \"public_text\": \"\u221E\", "
              "\"occupational_text\": \"\u221E\", \"notes\": [\"a = 0 m: the method requires a > 0 "
              "m\", \"obw = 0 deg: the method requires obw > 0 deg\", \"alpha + 1.129 obw = 0 deg: "
              "the method requires 0 < alpha + 1.129 obw < 180 deg\", \"the public threshold is "
              "infinite: the method does not apply to these inputs\"], \"range\": 1, \"acc\": 4, "
              "\"dir\": 2, \"h_m\": 12, \"a_m\": 0, \"asl_db\": -3, \"alpha_deg\": 0, "
              "\"obw_deg\": 0, \"version\": \"1.0.0\"}\n");
}

// The JSON tests above rely on this reader to reject bad output, so a lenient one would let
// mistakes pass. Covered are bare nan and inf, a trailing comma, a leading zero, a missing colon,
// a raw tab inside a string, text after the value and a number starting with a point.
TEST(json_reader, refuses_what_scripts_would_refuse) {
    for (const char* bad : {"{\"a\": nan}", "{\"a\": inf}", "{\"a\": 1,}", "[01]", "{\"a\" 1}",
                            "\"tab\there\"", "[1] x", "{\"a\": .5}"}) {
        EXPECT_FALSE(test::json_reader::read(bad)) << bad;
    }
    const auto ok = test::json_reader::read(R"( {"a": [1, -2.5e3, null, true, "x\"\u00e9"]} )");
    ASSERT_TRUE(ok);
    // -2.5e3 is -2500, which shows that sign, fraction and exponent are all applied.
    EXPECT_EQ(ok->find("a")->items[1].number, -2500);
}

TEST(command_line, help_lists_every_option) {
    const outcome got = run_with({"--help"});
    EXPECT_EQ(got.status, 0);
    // The trailing blank keeps a short name from being found inside a longer one: "--h" would
    // match --h2 or --help, "--a" would match --acc, and "--d" would match --dir.
    for (const char* opt : {"--range", "--acc", "--dir", "--f ", "--h ", "--h2", "--a ", "--d ",
                            "--asl", "--alpha", "--obw", "--locale", "--json"}) {
        EXPECT_NE(got.out.find(opt), std::string::npos) << opt;
    }
}

// Compares two runs with each other rather than with fixed text, so the help can be reworded
// without touching this test.
TEST(command_line, h_is_help) {
    const outcome help = run_with({"--help"});
    const outcome h = run_with({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
    // As a value it is just a value.
    const outcome value = run_with({"--range", "1", "--acc", "1", "--dir", "1", "--h", "-h"});
    // After --h the next word is taken as its value even if it looks like an option. So -h reaches
    // the request as a height that is not a number and gives status 1, neither the 0 of help nor
    // the 2 of a usage error.
    EXPECT_EQ(value.status, 1);
    EXPECT_NE(value.err.find("Insert h value"), std::string::npos) << value.err;
}

} // namespace
} // namespace kestrel::cli
