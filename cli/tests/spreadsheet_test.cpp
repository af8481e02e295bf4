// Files as spreadsheets write them: units in header names, decimal commas, digit grouping,
// Windows-1252, and frequencies with or without a range.
#include "run_cli.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#ifndef KESTREL_FIXTURES
#define KESTREL_FIXTURES "cli/tests/fixtures"
#endif

namespace kestrel::cli {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(KESTREL_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct header_row {
    const char* csv;
    int status;
    const char* expected; // in stdout for status 0 and 1, in stderr for 2
};

TEST(spreadsheet_headers, read_a_unit_after_the_name_or_refuse_one_that_contradicts) {
    const header_row rows[] = {
        {"range,acc,dir,h,eirp (W)\n1,1,1,12,5000\n", 0, ",assess further,compliant,"},
        {"range,acc,dir,h, EIRP [dBm] \n1,1,1,12,43\n", 0, ",compliant,compliant,"},
        {"range,acc,dir,h,eirp (dBW)\n1,1,1,12,40\n", 0, ",assess further,compliant,"},
        {"range,acc,dir,f (MHz),h [m],eirp_dbm (dBm)\n2,1,1,900,12,40\n", 0,
         "2,1,1,900,12,40,5654.8667764616275,"},
        {"site (name),range (1-3),acc,dir,h\nA,1,1,1,12\n", 0, "A,1,1,1,12,2513.2741228718346,"},
        {"range,acc,dir,f (GHz),h\n", 2,
         "the column 'f (GHz)' gives its values in GHz, but f is read in MHz"},
        {"range,acc,dir,h (ft)\n", 2,
         "the column 'h (ft)' gives its values in ft, but h is read in m"},
        {"range,acc,dir,h,eirp (kW)\n", 2,
         "the column 'eirp (kW)' gives its values in kW, but eirp is read in W"},
        {"range,acc,dir,h,eirp_dbm [dBW]\n", 2,
         "the column 'eirp_dbm [dBW]' gives its values in dBW, but eirp_dbm is read in dBm"},
        {"range (MHz),acc,dir,h\n", 2,
         "the column 'range (MHz)' gives a unit, MHz, but range takes none"},
    };
    for (const header_row& r : rows) {
        const outcome got = batch(r.csv);
        EXPECT_EQ(got.status, r.status) << r.csv << got.err;
        EXPECT_NE((r.status == 2 ? got.err : got.out).find(r.expected), std::string::npos)
            << r.csv << got.out << got.err;
    }
}

TEST(spreadsheet_headers, a_column_that_looks_known_but_is_not_read_is_named) {
    const outcome got = batch("range,acc,dir,h,EIRP_Watt,Height\n1,1,1,12,5000,12\n");
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.err.find("kestrel-eirp: note: column 'EIRP_Watt' is not read (known: eirp, "
                           "eirp_dbm, eirp_dbw)\n"),
              std::string::npos)
        << got.err;
    EXPECT_EQ(got.err.find("Height"), std::string::npos) << "one-letter names start too much";
    EXPECT_EQ(got.out.find("verdict"), std::string::npos);
}

TEST(spreadsheet_numbers, use_the_decimal_mark_of_the_delimiter_unless_told) {
    const std::string csv = "range;acc;dir;h;eirp\n1;1;1;12,5;1000\n";
    EXPECT_NE(batch(csv).out.find(";2770,8847204661975;13854,423602330988;compliant;"),
              std::string::npos);
    EXPECT_NE(batch(csv, {"--decimal-mark", "."}).out.find(";2770.8847204661975;"),
              std::string::npos);
    EXPECT_NE(batch("range,acc,dir,h\n1,1,1,12.5\n").out.find(",2770.8847204661975,"),
              std::string::npos);
    EXPECT_NE(batch("range|acc|dir|h\n1|1|1|12.5\n", {"--decimal-mark", ","})
                  .out.find("|2770,8847204661975|"),
              std::string::npos);
    const outcome clash = batch("range,acc,dir,h\n1,1,1,12\n", {"--decimal-mark", ","});
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("is the delimiter"), std::string::npos) << clash.err;
    EXPECT_EQ(batch(csv, {"--decimal-mark", "x"}).status, 2);
}

// Saved by LibreOffice from one sheet (tests/fixtures/sheet.fods, EIRP formatted #,##0) in
// German, French and English settings: 5 000 W becomes 5.000, 5 000 and "5,000".
TEST(spreadsheet_files, never_turn_grouped_digits_into_a_compliant_verdict) {
    for (const char* name : {"saved-de.csv", "saved-fr.csv", "saved-en.csv"}) {
        const std::string csv = fixture(name);
        ASSERT_FALSE(csv.empty()) << name;
        const outcome got = batch(csv);
        EXPECT_EQ(got.status, 1) << name << got.err;
        EXPECT_EQ(got.out.find("compliant"), std::string::npos) << name << got.out;
        EXPECT_NE(got.out.find("EIRP"), std::string::npos) << name << got.out;
    }
    EXPECT_NE(batch(fixture("saved-de.csv")).out.find("is ambiguous: write 5000 or 5.0"),
              std::string::npos);
}

TEST(spreadsheet_files, windows_1252_is_named_and_decoded_when_asked) {
    const std::string ansi = fixture("saved-de-windows-1252.csv");
    const outcome plain = batch(ansi);
    EXPECT_NE(plain.err.find("kestrel-eirp: note: standard input, line 2 is not valid UTF-8: "
                             "if the file was saved as Windows-1252 (\"ANSI\"), give --encoding "
                             "windows-1252\n"),
              std::string::npos)
        << plain.err;
    const outcome decoded = batch(ansi, {"--encoding", "windows-1252"});
    EXPECT_EQ(decoded.err.find("not valid UTF-8"), std::string::npos) << decoded.err;
    EXPECT_EQ(decoded.out.rfind("\xEF\xBB\xBFsite;range", 0), 0U) << decoded.out;
    EXPECT_NE(decoded.out.find("\nCh\xC3\xA2teau d'Eau;"), std::string::npos) << decoded.out;
    EXPECT_EQ(batch(ansi, {"--encoding", "latin-1"}).out, decoded.out);
    EXPECT_EQ(batch(fixture("saved-de.csv"), {"--encoding", "utf-8"}).err.find("UTF-8"),
              std::string::npos);
    EXPECT_EQ(batch(ansi, {"--encoding", "utf-16"}).status, 2);
}

TEST(spreadsheet_frequencies, choose_the_range_or_contradict_it) {
    const outcome got = batch("site,range,acc,dir,f,h,h2,eirp\n"
                              "no range,,1,1,900,12,,5000\n"
                              "range 3,3,1,1,900,12,,10000\n"
                              "range 1 at 150,1,1,1,150,12,,1000\n"
                              "too low,,1,1,50,12,,1\n"
                              "unused h2,1,1,1,,12,7,1000\n");
    EXPECT_EQ(got.status, 1) << got.err;
    std::istringstream lines(got.out);
    std::string header, no_range, range_3, range_1, too_low, unused;
    std::getline(lines, header);
    std::getline(lines, no_range);
    std::getline(lines, range_3);
    std::getline(lines, range_1);
    std::getline(lines, too_low);
    std::getline(lines, unused);
    EXPECT_NE(no_range.find(",5654.8667764616275,28274.333882308136,compliant,compliant,"),
              std::string::npos)
        << no_range;
    EXPECT_NE(range_3.find(",assess further,assess further,"), std::string::npos) << range_3;
    EXPECT_NE(range_3.find("f = 900 MHz lies outside range 3 (2 000 - 300 000 MHz); f is "
                           "ignored: these categories do not use it"),
              std::string::npos)
        << range_3;
    EXPECT_NE(range_1.find(",compliant,compliant,"), std::string::npos) << range_1;
    EXPECT_NE(range_1.find("f is ignored"), std::string::npos) << range_1;
    EXPECT_NE(too_low.find("f = 50 MHz lies outside 100 - 300 000 MHz, the ranges of the method"),
              std::string::npos)
        << too_low;
    EXPECT_NE(unused.find(",compliant,compliant,"), std::string::npos) << unused;
    EXPECT_NE(unused.find("h2 is ignored: these categories do not use it"), std::string::npos);
}

} // namespace
} // namespace kestrel::cli
