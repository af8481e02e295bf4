#include "run_cli.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel::cli {
namespace {

struct cli_row {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err; // must appear in stderr
};

void PrintTo(const cli_row& row, std::ostream* os) {
    for (const auto& a : row.args) {
        *os << a << ' ';
    }
}

class command_line : public testing::TestWithParam<cli_row> {};

TEST_P(command_line, answers) {
    const cli_row& row = GetParam();
    const outcome got = run_with(row.args);
    EXPECT_EQ(got.status, row.status) << got.err;
    EXPECT_EQ(got.out, row.out);
    EXPECT_NE(got.err.find(row.err), std::string::npos) << got.err;
}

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
        cli_row{{"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--json", "--locale",
                 "en_US"},
                0,
                "{\"eirp_public\": 2513.2741228718346, \"eirp_occupational\": 12566.370614359173, "
                "\"public_text\": \"2,513.27\", \"occupational_text\": \"12,566.37\"}\n",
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

TEST(command_line, shows_in_the_users_locale_by_default) {
    ::setenv("LC_ALL", "en_IN.UTF-8", 1);
    const outcome got = run_with({"--range", "3", "--acc", "3", "--dir", "2", "--h", "12", "--h2",
                                  "7", "--d", "25", "--asl", "-13"});
    ::unsetenv("LC_ALL");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "General public: 62,683.01 W\nOccupational: 3,13,415.07 W\n");
}

TEST(command_line, non_finite_values_in_json) {
    const outcome got =
        run_with({"--range", "1", "--acc", "4", "--dir", "2", "--h", "12", "--a", "0", "--asl",
                  "-3", "--alpha", "0", "--obw", "0", "--json", "--locale", "en_US"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "{\"eirp_public\": \"inf\", \"eirp_occupational\": \"inf\", "
                       "\"public_text\": \"\u221E\", \"occupational_text\": \"\u221E\"}\n");
}

TEST(command_line, help_lists_every_option) {
    const outcome got = run_with({"--help"});
    EXPECT_EQ(got.status, 0);
    for (const char* opt : {"--range", "--acc", "--dir", "--f ", "--h ", "--h2", "--a ", "--d ",
                            "--asl", "--alpha", "--obw", "--locale", "--json"}) {
        EXPECT_NE(got.out.find(opt), std::string::npos) << opt;
    }
}

TEST(command_line, h_is_help) {
    const outcome help = run_with({"--help"});
    const outcome h = run_with({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);
    // As a value it is just a value.
    const outcome value = run_with({"--range", "1", "--acc", "1", "--dir", "1", "--h", "-h"});
    EXPECT_EQ(value.status, 1);
    EXPECT_NE(value.err.find("Insert h value"), std::string::npos) << value.err;
}

TEST(command_line, the_program_exits_with_the_status_of_the_request) {
    const auto status_of = [](const std::string& args) {
        const std::string cmd = std::string(KESTREL_EIRP) + " " + args + " >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        return WEXITSTATUS(raw);
    };
    EXPECT_EQ(status_of("--range 1 --acc 1 --dir 1 --h 12"), 0);
    EXPECT_EQ(status_of("--range 1 --acc 1 --dir 1"), 1);
    EXPECT_EQ(status_of("--bogus"), 2);

    std::array<char, 256> buf{};
    FILE* pipe = ::popen(
        (std::string("LC_ALL=fr_FR.UTF-8 ") + KESTREL_EIRP + " --range 3 --acc 1 --dir 1 --h 12")
            .c_str(),
        "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) {
        printed += buf.data();
    }
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(printed, "General public: 12\u202F566,37 W\nOccupational: 62\u202F831,85 W\n");
}

} // namespace
} // namespace kestrel::cli
