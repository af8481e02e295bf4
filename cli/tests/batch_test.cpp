#include "csv.hpp"
#include "run_cli.hpp"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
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
                       "\"B,1,1,1,12\n\",,,,,,,a quoted field is not closed before the end of "
                       "the file\n");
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

} // namespace
} // namespace kestrel::cli
