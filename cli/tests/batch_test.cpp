#include "csv.hpp"
#include "failing_buf.hpp"
#include "run_cli.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace kestrel::cli {
namespace {

outcome batch(const std::string& csv, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"--batch", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_with(args, csv);
}

TEST(batch, columns_in_any_order_with_others_carried_through) {
    const outcome got = batch("h,note,dir,acc,range,site\n"
                              "12,first,1,1,1,A-1\n"
                              "\"2,5\",\"say \"\"hi\"\"\",1,1,3,\"B\nline two\"\n");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "h,note,dir,acc,range,site,eirp_public_w,eirp_occupational_w,error\n"
                       "12,first,1,1,1,A-1,2513.2741228718346,12566.370614359173,\n"
                       "\"2,5\",\"say \"\"hi\"\"\",1,1,3,\"B\nline two\",31.41592653589793,"
                       "157.07963267948966,\n");
}

TEST(batch, semicolon_files_take_a_comma_as_decimal_mark) {
    const outcome got =
        batch("range;acc;dir;h;d;asl\r\n3;2;2;12;25;13\r\n3;2;2;12;25,0;\"-13\"\r\n");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, "range;acc;dir;h;d;asl;eirp_public_w;eirp_occupational_w;error\r\n"
                       "3;2;2;12;25;13;19634.954084936206;98174.77042468103;\r\n"
                       "3;2;2;12;25,0;\"-13\";19634.954084936206;98174.77042468103;\r\n");
    // The delimiter can be named, whatever the header suggests.
    const outcome forced = batch("range;acc;dir;h\n1;1;1;12\n", {"--delimiter", ","});
    EXPECT_EQ(forced.status, 2);
    EXPECT_NE(forced.err.find("lacks the columns range, acc, dir, h (delimiter ',')"),
              std::string::npos);
}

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
    ASSERT_EQ(rows.size(), 7U);
    EXPECT_EQ(rows[1], "2,1,2,12,,,6,8,,,Insert frequency value; Insert maximum side-lobe "
                       "amplitude value");
    EXPECT_EQ(rows[2], "4,1,1,12,,,,,,,\"range must be 1, 2 or 3, not '4'\"");
    EXPECT_EQ(rows[3], "1,2,3,12,,,,,,,Accessibility category 2 cannot be combined with "
                       "directivity category 3: N/A (Line of sight is usually required)");
    EXPECT_EQ(rows[4], "1,1,1,1.2.3,,,,,,,\"Insert h value (\"\"1.2.3\"\" is not a number)\"");
    EXPECT_EQ(rows[5], "1,1,,,,,,,,,\"the row has 2 fields, the header 8\"");
    EXPECT_EQ(rows[6], "1,1,1,12,,,,,2513.2741228718346,12566.370614359173,");
}

TEST(batch, verdicts_compare_the_installation_with_each_threshold) {
    const outcome got = batch("range,acc,dir,h,eirp\n"
                              "1,1,1,12,2513.2741228718346\n" // exactly at the public threshold
                              "1,1,1,12,2513.28\n"
                              "1,1,1,12,20000\n"
                              "1,1,1,12,\n"
                              "1,1,1,12,lots\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out,
              "range,acc,dir,h,eirp,eirp_public_w,eirp_occupational_w,public_verdict,"
              "occupational_verdict,error\n"
              "1,1,1,12,2513.2741228718346,2513.2741228718346,12566.370614359173,compliant,"
              "compliant,\n"
              "1,1,1,12,2513.28,2513.2741228718346,12566.370614359173,assess further,compliant,\n"
              "1,1,1,12,20000,2513.2741228718346,12566.370614359173,assess further,assess "
              "further,\n"
              "1,1,1,12,,2513.2741228718346,12566.370614359173,,,\n"
              "1,1,1,12,lots,2513.2741228718346,12566.370614359173,,,\"eirp \"\"lots\"\" is not "
              "a number\"\n");
}

TEST(batch, unreadable_input_and_bad_headers_stop_with_status_2) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream none;
    EXPECT_EQ(run({"--batch", "/no/such/sites.csv"}, none, out, err), 2);
    EXPECT_NE(err.str().find("cannot read '/no/such/sites.csv': No such file or directory"),
              std::string::npos);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(run({"--batch", "/"}, none, out, err), 2);
    EXPECT_NE(err.str().find("cannot read '/': it is a directory"), std::string::npos);

    EXPECT_EQ(batch("").status, 2);
    const outcome lacking = batch("range,acc,h\n1,1,12\n");
    EXPECT_EQ(lacking.status, 2);
    EXPECT_NE(lacking.err.find("lacks the column dir"), std::string::npos);
    EXPECT_EQ(lacking.out, "");
    EXPECT_NE(batch("range,acc,dir,h,H\n").err.find("names the column 'h' twice"),
              std::string::npos);
}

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

TEST(batch, an_unclosed_quote_at_the_end_is_a_failed_row_not_a_guess) {
    const outcome got = batch("site,range,acc,dir,h\nA,1,1,1,12\n\"B,1,1,1,12\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "site,range,acc,dir,h,eirp_public_w,eirp_occupational_w,error\n"
                       "A,1,1,1,12,2513.2741228718346,12566.370614359173,\n"
                       "\"B,1,1,1,12\n\",,,,,,,a quoted field opened on line 3 is not closed "
                       "before the end of the file\n");
}

TEST(batch, threads_keep_the_order_of_the_rows) {
    std::string csv = "id,range,acc,dir,f,h,a,asl,alpha,obw\n";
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
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 40001);
}

TEST(csv_reader, records_come_out_whole_across_chunk_boundaries) {
    const std::string text = "a,\"b\r\nc\",d\r\n\"e\"\"\",f\nlast";
    for (const std::size_t chunk : {1U, 2U, 3U, 7U, 1024U}) {
        std::istringstream in(text);
        csv_reader reader(in, chunk);
        std::vector<std::string> records;
        std::string_view r;
        while (reader.next(r)) {
            records.emplace_back(r);
        }
        EXPECT_EQ(records, (std::vector<std::string>{"a,\"b\r\nc\",d", "\"e\"\"\",f", "last"}))
            << "chunk " << chunk;
    }
    std::vector<std::string_view> fields;
    std::deque<std::string> unescaped;
    split_fields("x,\"a,\"\"b\"\"\",,\"\"", ',', fields, unescaped);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"x", "a,\"b\"", "", ""}));
    // Quote-free records: delimiters on both sides of every 16-byte boundary.
    for (const std::string record :
         {"", ",", "abc", "0123456789abcde,f", "0123456789abcdef,",
          ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,", "a;b,c;;d;0123456789abcdefgh;"}) {
        for (const char d : {',', ';'}) {
            std::vector<std::string_view> plain;
            split_plain_fields(record, d, plain);
            split_fields(record, d, fields, unescaped);
            EXPECT_EQ(plain, fields) << record << " split at " << d;
        }
    }
}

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
    std::ostringstream json;
    EXPECT_EQ(
        run({"--range=1", "--acc=1", "--dir=1", "--h=12", "--eirp=2,5", "--json", "--locale=en_US"},
            in, json, err),
        0);
    EXPECT_NE(json.str().find(", \"eirp\": 2.5, \"public_verdict\": \"compliant\", "
                              "\"occupational_verdict\": \"compliant\"}"),
              std::string::npos);
    EXPECT_EQ(run({"--h", "1", "--eirp", "x"}, in, json, err), 2);
}

struct refused_input {
    std::string name;
    std::string csv;
    std::string err; // must appear in stderr
};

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
    const std::string csv = "site,range,acc,dir,h\nA,1,1,1,12\n\"" +
                            std::string(csv_reader::max_record, 'x') + "\",1,1,1,12\n";
    const outcome got = batch(csv);
    EXPECT_EQ(got.status, 2);
    EXPECT_NE(got.err.find("standard input, line 3: record longer than 64 MiB; the run "
                           "stopped after 1 row"),
              std::string::npos)
        << got.err.substr(0, 200);
    EXPECT_EQ(std::count(got.out.begin(), got.out.end(), '\n'), 2);
}

TEST(batch, a_read_error_part_way_names_the_reason_and_keeps_the_rows_before_it) {
    failing_buf buf("range,acc,dir,h\n1,1,1,12\n1,1,1,13\n1,1,1,1");
    std::istream in(&buf);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run({"--batch", "-", "--jobs", "2"}, in, out, err), 2);
    EXPECT_EQ(err.str(), "kestrel-eirp: reading standard input failed after 2 rows: "
                         "Input/output error\n");
    // The cut-off "1,1,1,1" is not taken for h = 1.
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
}

TEST(batch, failed_rows_end_with_one_summary_line) {
    const outcome got = batch("range,acc,dir,h\n1,1,1,12\n4,1,1,12\n\n1,1,1,\n1,1,1,13\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kestrel-eirp: 2 of 4 rows failed; see the error column\n");
    EXPECT_EQ(batch("range,acc,dir,h\n1,1,1,12\n").err, "");
}

struct delimiter_row {
    std::string given;
    int status;
};

void PrintTo(const delimiter_row& row, std::ostream* os) {
    *os << testing::PrintToString(row.given);
}

class delimiter_option : public testing::TestWithParam<delimiter_row> {};

// Only delimiters that no added column can hold: a '.' or a space would split the numbers
// and the verdicts.
TEST_P(delimiter_option, takes_only_safe_characters) {
    const std::string& given = GetParam().given;
    const std::string d = given == "tab" || given == "\\t" ? "\t" : given;
    std::string csv = "range,acc,dir,h,eirp\n1,1,1,12,2000\n";
    if (!d.empty() && d.size() == 1) {
        std::replace(csv.begin(), csv.end(), ',', d[0]);
    }
    const outcome got = batch(csv, {"--delimiter", GetParam().given});
    EXPECT_EQ(got.status, GetParam().status) << got.err;
    if (GetParam().status == 2) {
        EXPECT_NE(
            got.err.find("--delimiter takes ',', ';', '|' or tab, not '" + GetParam().given + "'"),
            std::string::npos)
            << got.err;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, delimiter_option,
                         testing::Values(delimiter_row{",", 0}, delimiter_row{";", 0},
                                         delimiter_row{"|", 0}, delimiter_row{"tab", 0},
                                         delimiter_row{"\t", 0}, delimiter_row{"\\t", 0},
                                         delimiter_row{".", 2}, delimiter_row{" ", 2},
                                         delimiter_row{"e", 2}, delimiter_row{"-", 2},
                                         delimiter_row{"\"", 2}, delimiter_row{"", 2}));

TEST(batch, help_names_the_delimiters) {
    EXPECT_NE(run_with({"--help"}).out.find("--delimiter C ',', ';', '|' or tab"),
              std::string::npos);
}

} // namespace
} // namespace kestrel::cli
