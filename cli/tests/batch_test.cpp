/*
 * Tests the command line's batch mode, mostly from outside: CSV text goes in with some options,
 * and the exit status, the output and the messages are compared with literals. A few tests go a
 * level lower and drive the CSV reader, the row writer and the site summary directly. In a batch,
 * status 0 means that no row failed, 1 that some did while the run went on, and 2 that the run
 * stopped. The summary tests share a fixture that gives each its own file, and the tests of
 * threads compare runs at different job counts.
 */
#include "csv.hpp"
#include "csv_numbers.hpp"
#include "failing_buf.hpp"
#include "row_format.hpp"
#include "run_cli.hpp"
#include "site_summary.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace kestrel::cli {
namespace {

TEST(batch, columns_in_any_order_with_others_carried_through) {
    const outcome got = batch("h,note,dir,acc,range,site\n"
                              "12,first,1,1,1,A-1\n"
                              "\"2,5\",\"say \"\"hi\"\"\",1,1,3,\"B\nline two\"\n");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "h,note,dir,acc,range,site,eirp_public_w,eirp_occupational_w,notes,error\n"
                       "12,first,1,1,1,A-1,2513.2741228718346,12566.370614359173,,\n"
                       "\"2,5\",\"say \"\"hi\"\"\",1,1,3,\"B\nline two\",31.41592653589793,"
                       "157.07963267948966,"
                       "h = 2.5 m: the categories require h > 3 m,\n");
}

// The output follows the input's habits: semicolons, a comma in the computed numbers, and CRLF
// line ends. Both rows give the same thresholds, so 25 and 25,0 are one distance and the sign of
// the side-lobe value makes no difference here.
TEST(batch, semicolon_files_take_a_comma_as_decimal_mark) {
    const outcome got =
        batch("range;acc;dir;h;d;asl\r\n3;2;2;12;25;13\r\n3;2;2;12;25,0;\"-13\"\r\n");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "range;acc;dir;h;d;asl;eirp_public_w;eirp_occupational_w;notes;error\r\n"
                       "3;2;2;12;25;13;19634,954084936206;98174,77042468103;;\r\n"
                       "3;2;2;12;25,0;\"-13\";19634,954084936206;98174,77042468103;;\r\n");
    // The delimiter can be named, whatever the header suggests.
    const outcome forced = batch("range;acc;dir;h\n1;1;1;12\n", {"--delimiter", ","});
    // With a comma forced, the header is a single field called "range;acc;dir;h", so all four
    // required columns are missing.
    EXPECT_EQ(forced.status, 2);
    EXPECT_NE(forced.err.find("lacks the columns range, acc, dir, h (delimiter ',')"),
              std::string::npos);
}

// Each failing row keeps its place in the output, with empty results and its reason in the last
// column, and the row after them computes as usual. One row can have several reasons, joined by
// semicolons.
TEST(batch, failing_rows_are_reported_and_the_run_goes_on) {
    const outcome got = batch("range,acc,dir,h,f,asl,alpha,obw\n"
                              "2,1,2,12,,,6,8\n"
                              "4,1,1,12,,,,\n"
                              "1,2,3,12,,,,\n"
                              "1,1,1,1.2.3,,,,\n"
                              "1,1\n"
                              "\n"
                              "1,1,1,12,,,,\n");
    EXPECT_EQ(got.status, 1);
    std::istringstream lines(got.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    // The header and six rows; the blank input line produces nothing.
    ASSERT_EQ(rows.size(), 7U);
    EXPECT_EQ(rows[1], "2,1,2,12,,,6,8,,,,Insert frequency value; Insert maximum side-lobe "
                       "amplitude value");
    EXPECT_EQ(rows[2], "4,1,1,12,,,,,,,,\"range must be 1, 2 or 3, not '4'\"");
    EXPECT_EQ(rows[3], "1,2,3,12,,,,,,,,Accessibility category 2 cannot be combined with "
                       "directivity category 3: N/A (Line of sight is usually required)");
    // The message itself quotes the value, so its quotes are doubled and the whole cell is quoted.
    EXPECT_EQ(rows[4], "1,1,1,1.2.3,,,,,,,,\"Insert h value (\"\"1.2.3\"\" is not a number)\"");
    // A short row is padded to the header's eight columns, so that its error lands in the twelfth
    // column like the others.
    EXPECT_EQ(rows[5], "1,1,,,,,,,,,,\"the row has 2 fields, the header 8\"");
    EXPECT_EQ(rows[6], "1,1,1,12,,,,,2513.2741228718346,12566.370614359173,,");
}

// The two thresholds are judged separately: 2513.28 W just exceeds the public one and stays well
// below the occupational one, which is five times as high. A value equal to the threshold is still
// compliant. The unit may stand in the cell: 43 dBm is 19.95 W, which gives the ratio 0.0079.
TEST(batch, verdicts_compare_the_installation_with_each_threshold) {
    const outcome got = batch("range,acc,dir,h,eirp\n"
                              "1,1,1,12,2513.2741228718346\n" // exactly at the public threshold
                              "1,1,1,12,2513.28\n"
                              "1,1,1,12,20000\n"
                              "1,1,1,12,\n"
                              "1,1,1,12,lots\n"
                              "1,1,1,12,-5\n"
                              "1,1,1,12,43 dBm\n"
                              "1,1,1,2.5,1\n");
    // The failures are the cells "lots" and "-5", whose rows still show their thresholds. The
    // empty EIRP cell is no error in a plain run; it leaves the verdicts and ratios empty.
    EXPECT_EQ(got.status, 1);
    // The literals hold the full digits of the doubles, 0.19999999999999998 and not 0.2, so even a
    // change in the order of the arithmetic shows. In the last row the ratios are far below 1 and
    // the verdicts still say "assess further", because 2.5 m lies outside the heights the
    // categories allow.
    EXPECT_EQ(got.out,
              "range,acc,dir,h,eirp,eirp_public_w,eirp_occupational_w,public_verdict,"
              "occupational_verdict,exposure_ratio_public,exposure_ratio_occupational,notes,error\n"
              "1,1,1,12,2513.2741228718346,2513.2741228718346,12566.370614359173,compliant,"
              "compliant,1,0.19999999999999998,,\n"
              "1,1,1,12,2513.28,2513.2741228718346,12566.370614359173,assess further,compliant,"
              "1.0000023384349968,0.20000046768699936,,\n"
              "1,1,1,12,20000,2513.2741228718346,12566.370614359173,assess further,assess "
              "further,7.957747154594767,1.5915494309189533,,\n"
              "1,1,1,12,,2513.2741228718346,12566.370614359173,,,,,,\n"
              "1,1,1,12,lots,2513.2741228718346,12566.370614359173,,,,,,\"EIRP \"\"lots\"\" is not "
              "a number\"\n"
              "1,1,1,12,-5,2513.2741228718346,12566.370614359173,,,,,,\"EIRP \"\"-5\"\" is "
              "negative: an EIRP is at least 0 W\"\n"
              "1,1,1,12,43 dBm,2513.2741228718346,12566.370614359173,compliant,compliant,"
              "0.007938896504806885,0.001587779300961377,,\n"
              "1,1,1,2.5,1,6.283185307179586,31.41592653589793,assess further,assess further,"
              "0.15915494309189535,0.03183098861837907,h = 2.5 m: the categories require h > 3 "
              "m,\n");
}

// A plain comparison would mislead here: 1e30 W is below an infinite threshold, and 0 W is not
// above a threshold of 0 W. Both rows must say "assess further", leave the ratios empty and give
// the reasons in the notes.
TEST(batch, infinite_and_zero_thresholds_are_never_compliant) {
    const outcome got = batch("range,acc,dir,h,a,d,asl,alpha,obw,eirp\n"
                              "1,4,2,12,0,,13,0,0,1e30\n"
                              "1,2,1,12,,0,,,,0\n");
    // Inputs outside the method's limits make notes, not errors, so no row counts as failed.
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out,
              "range,acc,dir,h,a,d,asl,alpha,obw,eirp,eirp_public_w,eirp_occupational_w,"
              "public_verdict,occupational_verdict,exposure_ratio_public,"
              "exposure_ratio_occupational,notes,error\n"
              "1,4,2,12,0,,13,0,0,1e30,inf,inf,assess further,assess further,,,a = 0 m: the "
              "method requires a > 0 m; obw = 0 deg: the method requires obw > 0 deg; alpha + "
              "1.129 obw = 0 deg: the method requires 0 < alpha + 1.129 obw < 180 deg; the public "
              "threshold is infinite: the method does not apply to these inputs,\n"
              "1,2,1,12,,0,,,,0,0,0,assess further,assess further,,,d = 0 m: the method requires "
              "d > 0 m; the public threshold is 0 W: the method does not apply to these inputs,\n");
}

// The column's name gives the unit of a bare number, and a unit in the cell overrides it: 43 is
// read as dBm, 19.95 W, while "43 W" in the same column gives 43 / 2513.27 = 0.0171.
TEST(batch, eirp_in_dbm_or_dbw_columns) {
    const outcome dbm = batch("range,acc,dir,h,eirp_dbm\n1,1,1,12,43\n1,1,1,12,43 W\n");
    EXPECT_EQ(dbm.status, 0);
    EXPECT_EQ(dbm.out,
              "range,acc,dir,h,eirp_dbm,eirp_public_w,eirp_occupational_w,public_verdict,"
              "occupational_verdict,exposure_ratio_public,exposure_ratio_occupational,notes,error\n"
              "1,1,1,12,43,2513.2741228718346,12566.370614359173,compliant,compliant,"
              "0.007938896504806885,0.001587779300961377,,\n"
              "1,1,1,12,43 W,2513.2741228718346,12566.370614359173,compliant,compliant,"
              "0.017109156382378747,0.0034218312764757496,,\n");
    // 13 dBW is the same power as 43 dBm, so the ratio must be the same as above. The column's
    // name is accepted in mixed case.
    const outcome dbw = batch("range;acc;dir;h;EIRP_dBW\n1;1;1;12;13\n");
    EXPECT_EQ(dbw.status, 0);
    EXPECT_NE(dbw.out.find("1;1;1;12;13;2513,2741228718346;12566,370614359173;compliant;compliant;"
                           "0,007938896504806885;"),
              std::string::npos)
        << dbw.out;
    // Whichever two of the three EIRP columns a header names, the run stops there, before even a
    // header is written to the output.
    for (const char* header : {"range,acc,dir,h,eirp,eirp_dbm\n", "eirp_dbw,range,acc,dir,h,eirp\n",
                               "range,acc,dir,h,eirp_dbm,eirp_dbw\n"}) {
        const outcome two = batch(header);
        EXPECT_EQ(two.status, 2) << header;
        EXPECT_NE(two.err.find("the header names two EIRP columns"), std::string::npos);
        EXPECT_EQ(two.out, "");
    }
}

// The point counts as a decimal mark even in a file whose numbers use a comma, so the cell is read
// as 1.8 MHz. The row is computed and not refused, but the note shows the misread value, and the
// verdicts are "assess further" although both ratios are below 1.
TEST(batch, a_spreadsheets_frequency_gets_a_note) {
    // 1 800 MHz written with a thousands separator by a spreadsheet.
    const outcome got = batch("range;acc;dir;f;h;eirp\n2;1;1;1.800;12;10\n");
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.out.find(";assess further;assess further;0,8841941282883075;"
                           "0,17683882565766149;f = 1.8 MHz: range 2 requires 400 <= f <= 2000 "
                           "MHz;\n"),
              std::string::npos)
        << got.out;
}

// The heights follow from the thresholds: for the public, sqrt(5000 / (8 pi)) = 14.105, and 2 m
// more gives 16.105 m; for the occupational threshold, five times as high, sqrt(5000 / (40 pi)) =
// 6.308 gives 8.308 m. In the second row the public cells stay empty while the occupational ones
// are filled, so the two are solved independently.
TEST(batch, solve_h_adds_the_minimum_heights) {
    const outcome got = batch("range,acc,dir,h,d,eirp\n"
                              "1,1,1,12,,5000\n"
                              "1,2,1,12,25,5000\n"
                              "1,2,1,12,25,\n",
                              {"--solve", "h"});
    // When heights are solved an empty EIRP cell is an error, unlike in a plain run, so the last
    // row fails.
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out,
              "range,acc,dir,h,d,eirp,eirp_public_w,eirp_occupational_w,public_verdict,"
              "occupational_verdict,exposure_ratio_public,exposure_ratio_occupational,"
              "min_h_public_m,min_h_occupational_m,compliant_h_public_m,compliant_h_occupational_m,"
              "notes,error\n"
              "1,1,1,12,,5000,2513.2741228718346,12566.370614359173,assess further,compliant,"
              "1.9894367886486917,0.3978873577297383,16.105,8.308,16.105-1000000,8.308-1000000,,\n"
              "1,2,1,12,25,5000,2513.2741228718346,12566.370614359173,assess further,compliant,"
              "1.9894367886486917,0.3978873577297383,,8.308,,8.308-1000000,,\n"
              "1,2,1,12,25,,2513.2741228718346,12566.370614359173,,,,,,,,,,Insert EIRP value\n");
    // Here the whole column is absent, not one cell, so the run stops at the header with status 2
    // instead of failing row by row.
    const outcome without = batch("range,acc,dir,h\n1,1,1,12\n", {"--solve", "h"});
    EXPECT_EQ(without.status, 2);
    EXPECT_NE(without.err.find("--solve h needs the installation's EIRP"), std::string::npos);
    EXPECT_EQ(batch("range,acc,dir,h,eirp\n", {"--solve", "x"}).status, 2);
}

// Solved heights, values of the millimetre grid, in plain digits: the shortest decimal in
// fixed notation, without trailing zeros; a minimum height from 100 km up as every other
// number. The minimum and the start of its interval, written once and copied, agree.
TEST(batch, solved_heights_are_written_in_the_grids_digits) {
    // Heights in whole millimetres, picked where the writing could go wrong: just above 3 m, where
    // the number of digits changes, with zeros at the end, and on both sides of 100 km, which is
    // 100000000 here.
    const std::int64_t grid_mm[] = {3001,    3010,     3100,      9999,      10000,     10001,
                                    12340,   99999,    100000,    123456,    100010,    1000000,
                                    1000500, 99999999, 100000000, 100000001, 999999999, 1000000000};
    const std::vector<std::string> none;
    for (const char mark : {'.', ','}) {
        // A decimal comma cannot share a file with a comma delimiter, so the semicolon goes with
        // it.
        const std::string d(1, mark == ',' ? ';' : ',');
        layout l;
        l.solve_h = true;
        l.delimiter = d[0];
        l.decimal_mark = mark;
        // The expected text comes from the standard library, independently of the row writer.
        // to_chars puts a point whatever the locale, so the mark is swapped in afterwards, and it
        // writes no terminating zero, which is why the string is built from the end pointer.
        const auto fixed = [&](double v) {
            char digits[64];
            char* end =
                std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed).ptr;
            std::string text(digits, end);
            std::replace(text.begin(), text.end(), '.', mark);
            return text;
        };
        for (const std::int64_t mm : grid_mm) {
            const double h = static_cast<double>(mm) / 1000.0;
            evaluation e{};
            // The height under test is the start of the public interval and the end of the
            // occupational one, so it is written in both positions.
            e.compliant = compliant_heights{{{h, max_solved_height_m}}, {{3.001, h}}};
            const minimum_heights heights{h, std::nullopt};
            std::string out;
            append_output_row(out, l, "x", {},
                              {&e, true, installation_verdicts{}, heights, none, none});
            std::string minimum;
            // Only the minimum height changes its notation at 100 km; the bounds of the intervals
            // are expected in fixed digits at each height of the grid.
            if (h < 100000.0) {
                minimum = fixed(h);
            } else {
                append_number(minimum, h, mark);
            }
            // For 12.34 m with commas the row is "x,0,0,12.34,,12.34-1000000,3.001-12.34,,": the
            // zeros are the thresholds of the empty evaluation, and the empty cell after the
            // minimum is the occupational one, which was given as absent.
            EXPECT_EQ(out, "x" + d + "0" + d + "0" + d + minimum + d + d + fixed(h) + "-1000000" +
                               d + "3" + mark + "001-" + fixed(h) + d + d + "\n");
        }
    }
}

// Binary mode keeps the line ends as written, so CRLF can be checked. A file that cannot be opened
// reads as an empty string, which the comparisons then reveal.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class site_summary_file : public testing::Test {
protected:
    // Runs after a failed assertion too. The result of the removal is ignored, since a test may
    // have left no file behind.
    void TearDown() override { std::remove(path.c_str()); }
    // One file per test: ctest runs them side by side.
    std::string path = testing::TempDir() + "kestrel_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv";
};

// Mast A's three transmitters are each below their public threshold, in rows that are not
// adjacent; together they are not.
constexpr const char* three_masts = "site,range,acc,dir,f,h,d,eirp\n"
                                    "Mast A,1,1,1,,12,,1000\n"
                                    "Roof B,3,1,1,,12,,5000\n"
                                    "Mast A,3,2,1,,12,25,5000\n"
                                    ",1,1,1,,12,,100\n"
                                    "Mast A,2,1,1,900,12,,3000\n"
                                    " Roof B ,1,1,1,,2.5,,1\n"
                                    "Yard C,1,1,1,,12,,lots\n"
                                    ",1,1,1,,12,,10\n";

// Rows are gathered by site name wherever they stand, and the spaces around the second "Roof B" do
// not make it another site. Rows without a name are not added to each other: both get a line of
// their own. The lines come in the order in which the sites first appear.
TEST_F(site_summary_file, adds_up_each_sites_transmitters) {
    const outcome got = batch(three_masts, {"--site-summary", path});
    EXPECT_EQ(got.status, 1); // Yard C's row failed
    EXPECT_NE(got.out.find("Mast A,3,2,1,,12,25,5000,12566.370614359172,62831.85307179586,"
                           "compliant,compliant,0.3978873577297384,"),
              std::string::npos)
        << got.out;
    // Mast A adds 0.3979, 0.3979 and 0.5305 to 1.3263, above 1, so only its public verdict
    // changes. Roof B's total is just 0.557, but one of its rows lies outside the categories'
    // heights, and that row's note and verdict carry over to the site. Yard C has a failed row and
    // so gets no total and no compliant verdict: a sum without that transmitter would look too
    // low.
    EXPECT_EQ(read_file(path),
              "site,transmitters,total_exposure_ratio_public,total_exposure_ratio_occupational,"
              "public_verdict,occupational_verdict,notes\n"
              "Mast A,3,1.3262911924324612,0.2652582384864922,assess further,compliant,\n"
              "Roof B,2,0.5570423008216338,0.11140846016432673,assess further,assess further,"
              "h = 2.5 m: the categories require h > 3 m\n"
              ",1,0.039788735772973836,0.007957747154594767,compliant,compliant,\n"
              "Yard C,1,,,assess further,assess further,1 row failed\n"
              ",1,0.0039788735772973835,0.0007957747154594767,compliant,compliant,\n");
}

TEST_F(site_summary_file, is_the_same_whatever_the_threads) {
    std::string csv = "site;range;acc;dir;h;eirp_dbm\r\n";
    for (int i = 0; i < 30000; ++i) {
        // Ranges alternate between 1 and 3; range 2 would need a frequency, for which this file
        // has no column.
        csv += "site " + std::to_string(i % 7) + ";" + std::to_string(1 + 2 * (i % 2)) + ";1;1;" +
               std::to_string(4 + i % 13) + ";" + std::to_string(20 + i % 9) + "\r\n";
    }
    ASSERT_EQ(batch(csv, {"--site-summary", path}).status, 0);
    const std::string one = read_file(path);
    ASSERT_EQ(batch(csv, {"--site-summary", path, "--jobs", "4"}).status, 0);
    EXPECT_EQ(read_file(path), one);
    // The header and seven sites. 30000 rows over seven sites are 4285 each with 5 left over, so
    // "site 0" has 4286, as checked below.
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 8);
    // The summary takes over the input's delimiter and its CRLF line ends.
    EXPECT_EQ(one.substr(0, 5), "site;");
    EXPECT_NE(one.find("\r\nsite 0;4286;"), std::string::npos) << one;

    // A site on every row: the summary's lines are formatted in shares, one per thread.
    std::string many = "site,range,acc,dir,h,eirp\n";
    for (int i = 0; i < 30000; ++i) {
        many += "m" + std::to_string(i) + ",1,1,1,12," + std::to_string(1 + i) + "\n";
    }
    ASSERT_EQ(batch(many, {"--site-summary", path}).status, 0);
    const std::string each = read_file(path);
    EXPECT_EQ(std::count(each.begin(), each.end(), '\n'), 30001);
    EXPECT_NE(each.find("\nm29999,1,"), std::string::npos);
    ASSERT_EQ(batch(many, {"--site-summary", path, "--jobs", "5"}).status, 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 30001 lines.
    EXPECT_TRUE(read_file(path) == each);
}

// Rows of every kind, over many of the workers' chunks: failing ones, quoted line breaks,
// wide ones, blank lines, sites that come back; output, messages and summary are the same
// bytes at any number of jobs.
TEST_F(site_summary_file, output_and_summary_are_the_same_bytes_at_any_jobs) {
    std::string csv = "site,range,acc,dir,f,h,d,note,eirp\n";
    for (int i = 0; i < 6000; ++i) {
        // Every fifth row belongs to a mast whose quoted name holds a line break, so a record
        // cannot be found by counting lines, and its summary entry takes two lines as well.
        const std::string site = i % 5 == 0 ? "\"Mast\n" + std::to_string(i % 11) + "\""
                                            : "Roof " + std::to_string(i % 13);
        // Now and then a note of 3000 bytes or more, so that rows differ greatly in size.
        const std::string note = i % 97 == 0 ? std::string(3000 + i % 5000, 'w') : "n";
        csv += site + "," + std::to_string(1 + i % 3) + ",1,1,," + std::to_string(2 + i % 19) +
               ",," + note + "," + (i % 41 == 0 ? "lots" : std::to_string(10 + i % 900)) + "\n";
        // After each thousand rows come a blank line, which yields no output, and a row of two
        // fields, which fails.
        if (i % 1000 == 999) {
            csv += "\n1,1\n";
        }
    }
    // The run without --jobs is the reference: status, output, messages and summary of the others
    // are held against it.
    const outcome one = batch(csv, {"--site-summary", path});
    ASSERT_EQ(one.status, 1) << one.err; // the rows without an EIRP
    const std::string summary = read_file(path);
    // The header, 11 masts over two lines each, 13 roofs and the rows without a site.
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 2 * 11 + 13 + 1);
    for (const char* jobs : {"2", "7", "16"}) {
        const outcome got = batch(csv, {"--site-summary", path, "--jobs", jobs});
        EXPECT_EQ(got.status, one.status) << "--jobs " << jobs;
        EXPECT_TRUE(got.out == one.out) << "--jobs " << jobs;
        EXPECT_EQ(got.err, one.err) << "--jobs " << jobs;
        EXPECT_TRUE(read_file(path) == summary) << "--jobs " << jobs;
    }
}

// Each total is the site's ratios added one at a time in row order, as the output rows give
// them, whether a site's rows come together or come back after others, within a chunk of
// rows or across chunks, at any number of jobs.
TEST_F(site_summary_file, totals_are_the_ratios_added_in_row_order) {
    std::string csv = "site,range,acc,dir,h,eirp\n";
    unsigned run = 0;
    for (int i = 0; i < 40000; ++i) {
        // The length of a run varies from 1 to 9 rows and the site from T0 to T36, both taken from
        // the same number. The arithmetic is unsigned, so it wraps without undefined behaviour,
        // and the fixed start gives the same file each time the test runs.
        if (i % (1 + run % 9) == 0) {
            run = run * 1103515245U + 12345U; // a new run of rows of one site
        }
        // Heights start at 3.5 m, above the 3 m below which a row would get a note. The product
        // reaches at most about 317 million, which fits an int.
        csv += "T" + std::to_string(run % 37) + ",1,1,1," + std::to_string(3.5 + i % 97 * 0.37) +
               "," + std::to_string(1 + (i * 7919) % 100003) + "\n";
    }
    for (const char* jobs : {"1", "7"}) {
        const outcome got = batch(csv, {"--site-summary", path, "--jobs", jobs});
        ASSERT_EQ(got.status, 0) << got.err;
        std::vector<std::string> order;
        std::map<std::string, std::pair<double, double>> totals;
        std::istringstream rows(got.out);
        std::string line;
        std::getline(rows, line);
        while (std::getline(rows, line)) {
            std::vector<std::string> cells;
            std::istringstream split(line);
            // Splitting at each comma is enough because this file has no quoted cells. getline
            // yields no empty cell after the last comma, so the empty error column is not counted.
            for (std::string cell; std::getline(split, cell, ',');) {
                cells.push_back(cell);
            }
            ASSERT_GE(cells.size(), 12U) << line;
            // An existing total is left alone, and "fresh" marks a site's first row; the order of
            // those first rows is the order the summary must have.
            const auto [at, fresh] = totals.try_emplace(cells[0], 0.0, 0.0);
            if (fresh) {
                order.push_back(cells[0]);
            }
            // Six input columns, two thresholds and two verdicts come first, so the ratios are
            // cells 10 and 11. Floating-point addition depends on its order: sums made per chunk
            // and then combined could end in another last digit, which is why the test adds the
            // ratios one at a time.
            at->second.first += std::stod(cells[10]);
            at->second.second += std::stod(cells[11]);
        }
        const std::string summary = read_file(path);
        std::size_t from = summary.find('\n') + 1;
        for (const std::string& site : order) {
            const std::size_t end = summary.find('\n', from);
            const auto [p, o] = totals[site];
            char number[64];
            // Both totals are written into one buffer with a comma between them, so the search
            // below finds them as neighbouring cells, in the right order and with all their
            // digits.
            char* e = std::to_chars(number, number + sizeof number, p).ptr;
            *e++ = ',';
            e = std::to_chars(e, number + sizeof number, o).ptr;
            const std::string line_of_site = summary.substr(from, end - from);
            EXPECT_EQ(line_of_site.substr(0, site.size() + 1), site + ",") << "--jobs " << jobs;
            EXPECT_NE(line_of_site.find("," + std::string(number, e) + ","), std::string::npos)
                << "--jobs " << jobs << ": " << line_of_site;
            from = end + 1;
        }
        // All lines have been used up, so the summary holds no site beyond those in the output.
        EXPECT_EQ(from, summary.size()) << "--jobs " << jobs;
    }
}

// More sites than the first blocks of the summary hold, and a name longer than a block of
// names: each keeps its name, count and total, sites that come back after the index grew
// are found again, and the file lists them all in the order they first came.
TEST_F(site_summary_file, keeps_every_site_of_a_large_summary) {
    constexpr std::size_t count = 600000;
    // At 40000 characters this name, given to site 1000, is far longer than the others.
    const std::string long_name(40000, 'L');
    const auto name_of = [&](std::size_t i) {
        return i == 1000 ? long_name : "s" + std::to_string(i);
    };
    site_summary summary;
    site_partials rows;
    const auto add = [&](std::size_t i, double ratio) {
        rows.add(name_of(i), false, false, ratio, ratio / 5, nullptr);
        // Rows are handed to the summary in batches, after every index that ends a group of 512,
        // and the same object is then cleared and used again.
        if (rows.lines().empty() && i % 512 == 511) {
            summary.add(rows);
            rows.clear();
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        add(i, 0.25);
    }
    // Back again: the first, the long one, one past the doubling blocks and the last.
    for (const std::size_t i :
         {std::size_t{0}, std::size_t{1000}, std::size_t{523263}, count - 1}) {
        add(i, 0.5);
    }
    // 600000 is no multiple of 512, and the last site added again does not end a group, so the
    // remaining rows must be handed over here or they would be missing from the totals.
    summary.add(rows);
    rows.clear();

    ASSERT_EQ(summary.size(), count);
    for (const std::size_t i :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{1023}, std::size_t{1024},
          std::size_t{523263}, std::size_t{523264}, count - 1}) {
        EXPECT_EQ(summary.name_of(i), name_of(i)) << i;
        // Must list the same indices as the loop that adds sites a second time; these have two
        // transmitters, the rest one.
        const bool again = i == 0 || i == 1000 || i == 523263 || i == count - 1;
        const site_summary::site_totals t = summary.totals_of(i);
        EXPECT_EQ(t.transmitters, again ? 2U : 1U) << i;
        // 0.25 and 0.5 are exact in binary, and so is their sum, so comparing for equality is
        // sound here.
        EXPECT_EQ(t.total_public, again ? 0.75 : 0.25) << i;
        EXPECT_EQ(t.public_compliant, true) << i;
    }
    // One past the last site is an error, not a read beyond the stored ones.
    EXPECT_THROW(static_cast<void>(summary.totals_of(count)), std::out_of_range);

    ASSERT_TRUE(write_site_summary(summary, path, {}, 3, std::cerr));
    const std::string written = read_file(path);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), count + 1);
    // The occupational total is 0.05 + 0.1, which in doubles is 0.15000000000000002 and not 0.15.
    EXPECT_NE(written.find("\ns0,2,0.75,0.15000000000000002,compliant,compliant,\ns1,1,0.25,0.05,"),
              std::string::npos);
    EXPECT_NE(written.find("\n" + long_name + ",2,0.75,"), std::string::npos);
    EXPECT_NE(written.find("\ns599999,2,0.75,0.15000000000000002,compliant,compliant,\n"),
              std::string::npos);
}

TEST_F(site_summary_file, stops_before_any_row_when_it_cannot_be_written) {
    // The empty output shows that the summary's path is tried before any row is computed, so a
    // long run does not end in a summary that cannot be saved.
    const outcome nowhere = batch(three_masts, {"--site-summary", "/no/such/dir/summary.csv"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_NE(nowhere.err.find("cannot write the site summary '/no/such/dir/summary.csv'"),
              std::string::npos);

    {
        // The same file is given as input and as summary. The inner block closes the stream, so
        // the text is on disk before the run reads it, and the final comparison shows that the
        // refusal came before the file was emptied.
        std::ofstream input(path, std::ios::binary);
        input << three_masts;
    }
    std::istringstream none;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run({"--batch", path, "--site-summary", path}, none, out, err), 2);
    EXPECT_NE(err.str().find("would overwrite the input"), std::string::npos);
    EXPECT_EQ(read_file(path), three_masts);

    // A dash is not taken as standard output for the summary, which would mix with the rows.
    EXPECT_EQ(batch(three_masts, {"--site-summary", "-"}).status, 2);
    const outcome no_eirp = batch("site,range,acc,dir,h\nA,1,1,1,12\n", {"--site-summary", path});
    EXPECT_EQ(no_eirp.status, 2);
    EXPECT_NE(no_eirp.err.find("--site-summary needs the installation's EIRP"), std::string::npos);
}

// The input is named by path here, so the stream passed for standard input is empty and plays no
// part. The messages of both runs gather in one string, which is why the checks search in it
// rather than compare it.
TEST(batch, unreadable_input_and_bad_headers_stop_with_status_2) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream none;
    EXPECT_EQ(run({"--batch", "/no/such/sites.csv"}, none, out, err), 2);
    EXPECT_NE(err.str().find("cannot read '/no/such/sites.csv': No such file or directory"),
              std::string::npos);
    EXPECT_EQ(out.str(), "");
    // On Linux a directory can be opened for reading and fails only when read, so this case has a
    // message of its own.
    EXPECT_EQ(run({"--batch", "/"}, none, out, err), 2);
    EXPECT_NE(err.str().find("cannot read '/': it is a directory"), std::string::npos);

    EXPECT_EQ(batch("").status, 2);
    const outcome lacking = batch("range,acc,h\n1,1,12\n");
    EXPECT_EQ(lacking.status, 2);
    EXPECT_NE(lacking.err.find("lacks the column dir"), std::string::npos);
    EXPECT_EQ(lacking.out, "");
    // Column names are compared without regard to case, so h and H are one column given twice.
    EXPECT_NE(batch("range,acc,dir,h,H\n").err.find("names the column 'h' twice"),
              std::string::npos);
}

// Options of a single calculation and of a batch exclude each other in both directions: --h is
// refused with --batch, and --jobs without it. Zero jobs and a delimiter of two characters are
// refused as well.
TEST(batch, usage_errors) {
    EXPECT_EQ(batch("", {"--h", "12"}).status, 2);
    EXPECT_EQ(batch("", {"--jobs", "0"}).status, 2);
    EXPECT_EQ(batch("", {"--delimiter", ";;"}).status, 2);
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    EXPECT_EQ(run({"--jobs", "2", "--h", "1"}, in, out, err), 2);
    EXPECT_NE(err.str().find("--jobs goes with --batch"), std::string::npos);
}

// Everything from the open quote to the end of the file, commas and line break included, becomes
// one field. It is written back with its quote closed and followed by empty cells, so the output
// stays readable as CSV and the error keeps its column.
TEST(batch, an_unclosed_quote_at_the_end_is_a_failed_row_not_a_guess) {
    const outcome got = batch("site,range,acc,dir,h\nA,1,1,1,12\n\"B,1,1,1,12\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "site,range,acc,dir,h,eirp_public_w,eirp_occupational_w,notes,error\n"
                       "A,1,1,1,12,2513.2741228718346,12566.370614359173,,\n"
                       "\"B,1,1,1,12\n\",,,,,,,,a quoted field opened on line 3 is not closed "
                       "before the end of the file\n");
}

TEST(batch, threads_keep_the_order_of_the_rows) {
    std::string csv = "id,range,acc,dir,f,h,a,asl,alpha,obw\n";
    // The id numbers the rows, so two that changed places between threads would make the outputs
    // differ.
    for (int i = 0; i < 40000; ++i) {
        csv += std::to_string(i) + "," + std::to_string(1 + i % 3) + ",4," +
               std::to_string(1 + i % 3) + ",900," + std::to_string(3 + i % 17) + "," +
               std::to_string(i % 11) + ",-" + std::to_string(i % 20) + ",4,7\n";
    }
    const outcome one = batch(csv);
    const outcome four = batch(csv, {"--jobs", "4"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(four.status, 0);
    EXPECT_EQ(one.out, four.out);
    // Two equal outputs could both lack rows; the count, a header and 40000 rows, rules that out.
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 40001);
}

TEST(csv_reader, records_come_out_whole_across_chunk_boundaries) {
    const std::string text = "a,\"b\r\nc\",d\r\n\"e\"\"\",f\nlast";
    // With a chunk of one byte, each possible split occurs: inside a quoted field, between CR and
    // LF, and between the two halves of a doubled quote. 1024 bytes hold the whole text at once.
    for (const std::size_t chunk : {1U, 2U, 3U, 7U, 1024U}) {
        std::istringstream in(text);
        csv_reader reader(in, chunk);
        std::vector<std::string> records;
        std::string_view r;
        while (reader.next(r)) {
            records.emplace_back(r);
        }
        // Line ends outside quotes are removed and the one inside is kept. Records come out with
        // their quotes still in place, to be undone when the fields are split, and the last one
        // needs no line end.
        EXPECT_EQ(records, (std::vector<std::string>{"a,\"b\r\nc\",d", "\"e\"\"\",f", "last"}))
            << "chunk " << chunk;
    }
    std::vector<std::string_view> fields;
    std::deque<std::string> unescaped;
    // The quoted field loses its outer quotes and one of each doubled pair, and its comma does not
    // split it. A quoted empty field and a bare one come out alike.
    split_fields("x,\"a,\"\"b\"\"\",,\"\"", ',', fields, unescaped);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"x", "a,\"b\"", "", ""}));
    // Quote-free records: delimiters on both sides of every 16-byte boundary.
    for (const std::string record :
         {"", ",", "abc", "0123456789abcde,f", "0123456789abcdef,",
          ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,", "a;b,c;;d;0123456789abcdefgh;"}) {
        for (const char d : {',', ';'}) {
            std::vector<std::string_view> plain;
            // The plain splitter has to agree with the general one wherever there are no quotes,
            // including the empty record and one in which the delimiter does not occur.
            split_plain_fields(record, d, plain);
            split_fields(record, d, fields, unescaped);
            EXPECT_EQ(plain, fields) << record << " split at " << d;
        }
    }
}

// 5000 W lies between the two thresholds, 2513.27 W and 12566.37 W, so the verdicts differ.
TEST(single, eirp_gives_both_verdicts) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    EXPECT_EQ(run({"--range", "1", "--acc", "1", "--dir", "1", "--h", "12", "--eirp", "5000",
                   "--locale", "en_US"},
                  in, out, err),
              0);
    EXPECT_EQ(out.str(),
              "General public: 2,513.27 W\nOccupational: 12,566.37 W\n"
              "General public verdict: assess further\nOccupational verdict: compliant\n");
    // Options may also be joined to their values with '='. "2,5" is read as 2.5 W even under a
    // locale that writes its thousands with a comma, and 2.5 / 2513.27 gives the ratio 0.000995.
    std::ostringstream json;
    EXPECT_EQ(
        run({"--range=1", "--acc=1", "--dir=1", "--h=12", "--eirp=2,5", "--json", "--locale=en_US"},
            in, json, err),
        0);
    EXPECT_NE(json.str().find("\"public_verdict\": \"compliant\", \"occupational_verdict\": "
                              "\"compliant\", \"exposure_ratio_public\": 0.0009947183943243459, "),
              std::string::npos)
        << json.str();
    EXPECT_NE(json.str().find("\"eirp_w\": 2.5, \"version\": \"1.0.0\"}"), std::string::npos);
    EXPECT_EQ(run({"--h", "1", "--eirp", "x"}, in, json, err), 1);
}

struct refused_input {
    std::string name;
    std::string csv;
    std::string err; // must appear in stderr
};

// googletest finds this through the argument's namespace, so it has to stay in the same one as the
// type. It prints the name, since the CSV text may hold NUL bytes.
void PrintTo(const refused_input& row, std::ostream* os) {
    *os << row.name;
}

class refused : public testing::TestWithParam<refused_input> {};

// Input that cannot be read as UTF-8 CSV stops the run with what it is, and writes nothing.
TEST_P(refused, with_a_message_naming_the_problem) {
    const outcome got = batch(GetParam().csv);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(GetParam().err), std::string::npos) << got.err;
}

using namespace std::string_literals;

// The s suffix keeps the NUL bytes, at which a plain literal would be cut short. The cases without
// a byte order mark are told apart by where the NULs fall: after the letter for little-endian,
// before it for big-endian. The UTF-32 little-endian mark starts with the whole UTF-16 one, so the
// longer has to be looked for first. Byte 12 counts from 1: "range,acc,d" is 11 bytes long.
INSTANTIATE_TEST_SUITE_P(
    cases, refused,
    testing::Values(
        refused_input{"utf16le_bom", "\xFF\xFEr\0a\0n\0g\0e\0\r\0\n\0"s,
                      "standard input is UTF-16 (little-endian) text: save it as UTF-8 CSV"},
        refused_input{"utf16be_bom", "\xFE\xFF\0r\0a"s, "is UTF-16 (big-endian) text"},
        refused_input{"utf32le_bom", "\xFF\xFE\0\0r\0\0\0"s, "is UTF-32 (little-endian) text"},
        refused_input{"utf32be_bom", "\0\0\xFE\xFF\0\0\0r"s, "is UTF-32 (big-endian) text"},
        refused_input{"utf16le", "r\0a\0n\0g\0e\0,\0"s, "is UTF-16 (little-endian) text"},
        refused_input{"utf16be", "\0r\0a\0n\0g\0e"s, "is UTF-16 (big-endian) text"},
        refused_input{"utf32le", "r\0\0\0a\0\0\0"s, "is UTF-32 (little-endian) text"},
        refused_input{"utf32be", "\0\0\0r\0\0\0a"s, "is UTF-32 (big-endian) text"},
        refused_input{"nul_in_header", "range,acc,d\0ir,h\n1,1,1,12\n"s,
                      "standard input holds a NUL byte in its header (byte 12)"},
        refused_input{"unclosed_quote_in_header", "range,acc,dir,h,\"note\n1,1,1,12\n"s,
                      "the quoted field opened on line 1 of the header is not closed"},
        refused_input{"empty", "", "standard input is empty: a header row is needed"}));

TEST(batch, a_record_over_the_size_limit_says_so_and_where_it_starts) {
    // The filler alone is as long as a record may be, so the quotes and the other fields push this
    // one over the limit.
    const std::string csv = "site,range,acc,dir,h\nA,1,1,1,12\n\"" +
                            std::string(csv_reader::max_record, 'x') + "\",1,1,1,12\n";
    const outcome got = batch(csv);
    EXPECT_EQ(got.status, 2);
    EXPECT_NE(got.err.find("standard input, line 3: record longer than 64 MiB; the run "
                           "stopped after 1 row"),
              std::string::npos)
        << got.err.substr(0, 200);
    // The header and the one row before the long record were already written and stay.
    EXPECT_EQ(std::count(got.out.begin(), got.out.end(), '\n'), 2);
}

TEST(batch, a_read_error_part_way_names_the_reason_and_keeps_the_rows_before_it) {
    // The buffer gives out this text and then fails instead of ending. The last line stops in the
    // middle of a height, and nothing in its text shows that digits are missing.
    failing_buf buf("range,acc,dir,h\n1,1,1,12\n1,1,1,13\n1,1,1,1");
    std::istream in(&buf);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run({"--batch", "-", "--jobs", "2"}, in, out, err), 2);
    EXPECT_EQ(err.str(), "kestrel-eirp: reading standard input failed after 2 rows: "
                         "Input/output error\n");
    // The cut-off "1,1,1,1" is not taken for h = 1.
    const std::string text = out.str();
    // The header and the two whole rows, finished although the reading failed while two jobs were
    // at work.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

// Five lines follow the header, but the blank one is not counted as a row. The two failures are
// the range 4 and the missing height.
TEST(batch, failed_rows_end_with_one_summary_line) {
    const outcome got = batch("range,acc,dir,h\n1,1,1,12\n4,1,1,12\n\n1,1,1,\n1,1,1,13\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kestrel-eirp: 2 of 4 rows failed; see the error column\n");
    // A run without failures writes nothing to the error stream.
    EXPECT_EQ(batch("range,acc,dir,h\n1,1,1,12\n").err, "");
}

struct delimiter_row {
    std::string given;
    int status;
};

// PrintToString quotes and escapes the value, so a tab, a space and the empty string can be told
// apart in the test's output.
void PrintTo(const delimiter_row& row, std::ostream* os) {
    *os << testing::PrintToString(row.given);
}

class delimiter_option : public testing::TestWithParam<delimiter_row> {};

// Only delimiters that no added column can hold: a '.' or a space would split the numbers
// and the verdicts.
TEST_P(delimiter_option, takes_only_safe_characters) {
    const std::string& given = GetParam().given;
    // The word "tab" and a backslash followed by t are two spellings of the tab, so the file
    // itself gets a real one.
    const std::string d = given == "tab" || given == "\\t" ? "\t" : given;
    std::string csv = "range,acc,dir,h,eirp\n1,1,1,12,2000\n";
    // The empty option has no first character to put in; the file then keeps its commas, and the
    // run is refused because of the option.
    if (!d.empty() && d.size() == 1) {
        std::replace(csv.begin(), csv.end(), ',', d[0]);
    }
    const outcome got = batch(csv, {"--delimiter", GetParam().given});
    EXPECT_EQ(got.status, GetParam().status) << got.err;
    if (GetParam().status == 2) {
        // The message repeats the option as it was typed, not the character it stands for.
        EXPECT_NE(
            got.err.find("--delimiter takes ',', ';', '|' or tab, not '" + GetParam().given + "'"),
            std::string::npos)
            << got.err;
    }
}

// "\t" is a real tab and "\\t" the two characters a shell passes on; both are accepted. The
// refused ones include 'e' and '-', which occur in written numbers, and the quote, which has its
// own meaning in CSV.
INSTANTIATE_TEST_SUITE_P(cases, delimiter_option,
                         testing::Values(delimiter_row{",", 0}, delimiter_row{";", 0},
                                         delimiter_row{"|", 0}, delimiter_row{"tab", 0},
                                         delimiter_row{"\t", 0}, delimiter_row{"\\t", 0},
                                         delimiter_row{".", 2}, delimiter_row{" ", 2},
                                         delimiter_row{"e", 2}, delimiter_row{"-", 2},
                                         delimiter_row{"\"", 2}, delimiter_row{"", 2}));

// Holds the help text to the same four delimiters that the option accepts.
TEST(batch, help_names_the_delimiters) {
    EXPECT_NE(run_with({"--help"}).out.find("--delimiter C ',', ';', '|' or tab"),
              std::string::npos);
}

} // namespace
} // namespace kestrel::cli
