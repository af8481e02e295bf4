/*
 * Pins down the CSV dialect in the reader that cuts input into records, then in the splitter that
 * cuts a record into fields, then in whole batch runs. Reader and splitter have to agree on which
 * quotes open a field, so the same odd inputs, such as inch marks and text after a closing quote,
 * come back at each stage. The splitter for quote-free records is checked against the general one,
 * whose own results are fixed by a table. The last test holds written numbers against
 * std::to_chars.
 */
#include "csv.hpp"
#include "csv_numbers.hpp"
#include "failing_buf.hpp"
#include "run_cli.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace kestrel::cli {
namespace {

// Records are expected as raw text: quotes, doubled quotes and line breaks inside quotes stay, and
// only the terminator goes.
struct read_row {
    std::string text;
    char delimiter; // 0: not set, as for a header
    std::vector<std::string> records;
    std::vector<std::size_t> lines; // where each record starts
};

void PrintTo(const read_row& row, std::ostream* os) {
    *os << testing::PrintToString(row.text);
}

class reader_records : public testing::TestWithParam<read_row> {};

// Every chunking gives the same records, starting on the same lines.
TEST_P(reader_records, whatever_the_chunk_size) {
    const read_row& row = GetParam();
    // A chunk of 1 parts every CR from its LF and every quote from its double, so the reader's
    // state has to carry over from chunk to chunk; 1024 takes each of these texts whole.
    for (const std::size_t chunk : {1U, 2U, 3U, 5U, 16U, 17U, 1024U}) {
        std::istringstream in(row.text);
        csv_reader reader(in, chunk);
        if (row.delimiter != 0) {
            reader.set_delimiter(row.delimiter);
        }
        std::vector<std::string> records;
        std::vector<std::size_t> lines;
        // Each record is copied out before the next call, so the test does not depend on how long
        // a view stays valid.
        std::string_view r;
        while (reader.next(r)) {
            records.emplace_back(r);
            lines.push_back(reader.line());
        }
        EXPECT_EQ(records, row.records) << "chunk " << chunk;
        EXPECT_EQ(lines, row.lines) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    dialect, reader_records,
    testing::Values(
        read_row{"a,\"b\r\nc\",d\r\n\"e\"\"\",f\nlast",
                 ',',
                 {"a,\"b\r\nc\",d", "\"e\"\"\",f", "last"},
                 {1, 3, 4}},
        // Old spreadsheet exports end lines with a CR alone; a CR at the very end too.
        read_row{"h\r1\r2\r", ',', {"h", "1", "2"}, {1, 2, 3}},
        read_row{"h\r\r\n1\n\r2", ',', {"h", "", "1", "", "2"}, {1, 2, 3, 4, 5}},
        // A quote inside an unquoted field is a plain character: an inch mark.
        read_row{"A 12\" dish,1\nB,2\n", ',', {"A 12\" dish,1", "B,2"}, {1, 2}},
        read_row{"x,12\"\ny,\"q\"\"\n\",3\nz", ',', {"x,12\"", "y,\"q\"\"\n\",3", "z"}, {1, 2, 4}},
        // Text after a closing quote belongs to the field; a quote there is plain.
        read_row{"\"1\"2.5,\"30\"00\n\"a\"b\"c\n", ',', {"\"1\"2.5,\"30\"00", "\"a\"b\"c"}, {1, 2}},
        // Quotes open only after the delimiter in use; before it is set, after any.
        read_row{"a;\"b\nc\";d\n", ';', {"a;\"b\nc\";d"}, {1}},
        read_row{"a;\"b\nc\";d\n", ',', {"a;\"b", "c\";d"}, {1, 2}},
        read_row{"a|\"b\nc\"\n", 0, {"a|\"b\nc\""}, {1}},
        // A byte-order mark does not keep the first field from being quoted.
        read_row{"\xEF\xBB\xBF\"a\nb\",c\n", ',', {"\xEF\xBB\xBF\"a\nb\",c"}, {1}},
        read_row{"", ',', {}, {}}));

TEST(csv_reader, an_unclosed_quote_names_the_line_it_opened_on) {
    std::istringstream in("h\n\"a\nb\",x,\"c\nd\n");
    csv_reader reader(in, 3);
    reader.set_delimiter(',');
    std::string_view r;
    ASSERT_TRUE(reader.next(r));
    ASSERT_TRUE(reader.next(r));
    EXPECT_TRUE(reader.unterminated());
    EXPECT_EQ(reader.line(), 2U);
    EXPECT_EQ(reader.quote_line(), 3U);
    EXPECT_FALSE(reader.next(r));
}

TEST(csv_reader, an_unread_record_is_read_again_with_a_new_delimiter) {
    std::istringstream in("a;\"b,c\nd\";e\n1;2\n");
    csv_reader reader(in, 4);
    std::string_view r;
    ASSERT_TRUE(reader.next(r));
    reader.set_delimiter(';');
    reader.unread();
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r, "a;\"b,c\nd\";e");
    EXPECT_EQ(reader.terminator(), "\n");
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r, "1;2");
    EXPECT_EQ(reader.line(), 3U);
}

// The buffer serves 9 bytes and then throws; next() has to turn that into a plain false and keep
// the code for error(). The text 2,par is dropped because its end was never seen, whereas at a
// true end of input a last record without a terminator is returned.
TEST(csv_reader, a_read_error_ends_the_records_and_drops_the_unfinished_one) {
    failing_buf buf("h\n1\n2,par");
    csv_reader reader(buf, 4);
    std::vector<std::string> records;
    std::string_view r;
    while (reader.next(r)) {
        records.emplace_back(r);
    }
    EXPECT_EQ(records, (std::vector<std::string>{"h", "1"}));
    EXPECT_EQ(reader.error(), std::error_code(EIO, std::generic_category()));
}

struct split_row {
    std::string record;
    std::vector<std::string> fields;
};

class splitting : public testing::TestWithParam<split_row> {};

TEST_P(splitting, reads_fields_as_the_reader_reads_records) {
    std::vector<std::string_view> fields;
    // A field such as "1"2.5 reads as 12.5, which is no single run of bytes in the record, so its
    // text has to be kept elsewhere. A deque leaves earlier strings in place as more are appended,
    // so views into them stay valid.
    std::deque<std::string> unescaped;
    split_fields(GetParam().record, ',', fields, unescaped);
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), GetParam().fields);
}

// A quote opens a field only as its first byte: after a space it is text, and the comma behind it
// splits. In "a"b"c" the second quote closes the field, so the later ones are kept: ab"c". An
// unclosed field runs to the end of the record, its doubled quotes still halved. An empty record
// has one empty field, not none.
INSTANTIATE_TEST_SUITE_P(
    dialect, splitting,
    testing::Values(split_row{"x,\"a,\"\"b\"\"\",,\"\"", {"x", "a,\"b\"", "", ""}},
                    split_row{"A 12\" dish,1", {"A 12\" dish", "1"}},
                    split_row{"\"1\"2.5,\"30\"00", {"12.5", "3000"}},
                    split_row{"\"a\"b\"c\",d", {"ab\"c\"", "d"}},
                    split_row{"\"a\"\"\"x,y", {"a\"x", "y"}},
                    split_row{" \"a,b\"", {" \"a", "b\""}}, split_row{"\"open,end", {"open,end"}},
                    split_row{"\"op\"\"en", {"op\"en"}}, split_row{"", {""}}));

TEST(splitting, quote_free_records_split_the_same_on_the_fast_path) {
    // Delimiters on both sides of every 16-byte boundary.
    std::vector<std::string_view> fields;
    std::deque<std::string> unescaped;
    // The comma is byte 15 in one record, the last of a 16-byte block, and byte 16 in the next,
    // the first of the block after it.
    for (const std::string record :
         {"", ",", "abc", "0123456789abcde,f", "0123456789abcdef,",
          ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,", "a;b,c;;d;0123456789abcdefgh;"}) {
        // Delimiters that a record does not hold matter as well: the result is then one field, the
        // whole record.
        for (const char d : {',', ';', '|', '\t'}) {
            std::vector<std::string_view> plain;
            split_plain_fields(record, d, plain);
            split_fields(record, d, fields, unescaped);
            EXPECT_EQ(plain, fields) << record << " split at " << d;
        }
    }
}

TEST(splitting, the_fast_path_finds_every_delimiter_whatever_the_length) {
    // Each length around the 16-byte loads, with delimiters every k bytes, so that one
    // falls on every place of the last, overlapping load; then records of delimiters only,
    // each wider than any before it, and narrow ones again after them.
    std::vector<std::string> records;
    for (std::size_t length = 0; length <= 50; ++length) {
        for (std::size_t k = 1; k <= 6; ++k) {
            std::string record(length, 'x');
            // For k = 3 and length 7 the delimiters fall on bytes 2 and 5: xx;xx;x. With k = 1 the
            // record is all delimiters.
            for (std::size_t i = k - 1; i < length; i += k) {
                record[i] = ';';
            }
            records.push_back(record);
        }
    }
    // A record of n delimiters has n + 1 fields, so the longest gives 20001.
    for (const std::size_t length : {4079U, 4080U, 4081U, 4096U, 8161U, 20000U}) {
        records.emplace_back(length, ';');
    }
    records.emplace_back("a;b;c;0123456789abcdef;g");
    records.emplace_back("");
    std::vector<std::string_view> fields;
    std::deque<std::string> unescaped;
    // Both vectors live through all the records, so each call has to replace what the last one
    // left: after 20001 fields, the next record must give just 5.
    std::vector<std::string_view> plain;
    for (const std::string& record : records) {
        split_plain_fields(record, ';', plain);
        split_fields(record, ';', fields, unescaped);
        ASSERT_EQ(plain, fields) << record.size() << " bytes: " << record;
    }
}

// The batch as a user sees these rules: each row read as a spreadsheet would read it.
struct dialect_row {
    std::string name;
    std::string csv;
    int status;
    std::string out;
};

void PrintTo(const dialect_row& row, std::ostream* os) {
    *os << row.name;
}

class batch_dialect : public testing::TestWithParam<dialect_row> {};

// The CSV goes in as standard input and the output is compared byte for byte, so quotes, line ends
// and a byte-order mark must come back as they were.
TEST_P(batch_dialect, rows_come_out_as_they_went_in) {
    const dialect_row& row = GetParam();
    const outcome got = run_with({"--batch", "-"}, row.csv);
    EXPECT_EQ(got.status, row.status) << got.err;
    EXPECT_EQ(got.out, row.out);
}

// Public and occupational figures for range, acc and dir of 1, at h 12 and then h 13. The second
// figure of each pair is five times the first.
constexpr const char* h12 = "2513.2741228718346,12566.370614359173";
constexpr const char* h13 = "3041.06168867492,15205.308443374599";
// The columns added when the input has no eirp column; with one, verdicts and exposure ratios come
// before the notes. Being a std::string, it lets the literals around it be joined with +.
const std::string added = "eirp_public_w,eirp_occupational_w,notes,error";

// In the row with an eirp column, "30"00 counts as 3000, and 3000 / 3041.06 gives the ratio
// 0.9865, yet the field is written back as typed. A row that is too wide is followed by three
// empty fields and the error, which is quoted only where it holds a comma. The unclosed row gets a
// closing quote, or the added fields would be read as part of its last one.
INSTANTIATE_TEST_SUITE_P(
    cases, batch_dialect,
    testing::Values(
        dialect_row{"cr_line_ends", "range,acc,dir,h\r1,1,1,12\r1,1,1,13\r", 0,
                    "range,acc,dir,h," + added + "\r1,1,1,12," + h12 + ",,\r1,1,1,13," + h13 +
                        ",,\r"},
        dialect_row{"inch_mark", "site,range,acc,dir,h\nA 12\" dish,1,1,1,12\nB,1,1,1,13\n", 0,
                    "site,range,acc,dir,h," + added + "\nA 12\" dish,1,1,1,12," + h12 +
                        ",,\nB,1,1,1,13," + h13 + ",,\n"},
        dialect_row{"inch_mark_in_the_header", "dish 1.2\" site,range,acc,dir,h\nA,1,1,1,12\n", 0,
                    "dish 1.2\" site,range,acc,dir,h," + added + "\nA,1,1,1,12," + h12 + ",,\n"},
        dialect_row{"text_after_a_closing_quote", "range,acc,dir,h,eirp\n1,1,1,\"1\"3,\"30\"00\n",
                    0,
                    "range,acc,dir,h,eirp,eirp_public_w,eirp_occupational_w,public_verdict,"
                    "occupational_verdict,exposure_ratio_public,exposure_ratio_occupational,"
                    "notes,error\n1,1,1,\"1\"3,\"30\"00," +
                        std::string(h13) +
                        ",compliant,compliant,0.9864975811481116,0.19729951622962233,,\n"},
        dialect_row{"quoted_header_names", "\"range\",\"acc\",dir,\"h\"\n1,1,1,12\n", 0,
                    "\"range\",\"acc\",dir,\"h\"," + added + "\n1,1,1,12," + h12 + ",,\n"},
        dialect_row{"empty_header_field", "range,,acc,dir,h\n1,x,1,1,12\n", 0,
                    "range,,acc,dir,h," + added + "\n1,x,1,1,12," + h12 + ",,\n"},
        dialect_row{"byte_order_mark_carried", "\xEF\xBB\xBF\"range\",acc,dir,h\n1,1,1,12\n", 0,
                    "\xEF\xBB\xBF\"range\",acc,dir,h," + added + "\n1,1,1,12," + h12 + ",,\n"},
        dialect_row{"too_wide_row_keeps_its_fields", "range,acc,dir,h\n1,1,1,12,x,\"y,z\"\n", 1,
                    "range,acc,dir,h," + added +
                        "\n1,1,1,12,x,\"y,z\",,,,\"the row has 6 fields, the header 4\"\n"},
        dialect_row{"too_wide_unclosed_row_keeps_its_fields", "range,acc,dir,h\n1,1,1,1,2,\"3\n", 1,
                    "range,acc,dir,h," + added +
                        "\n1,1,1,1,2,\"3\n\",,,,a quoted field opened on line 2 is not closed "
                        "before the end of the file\n"},
        dialect_row{
            "tab_detected", "range\tacc\tdir\th\n1\t1\t1\t12\n", 0,
            "range\tacc\tdir\th\teirp_public_w\teirp_occupational_w\tnotes\terror\n1\t1\t1\t12\t"
            "2513.2741228718346\t12566.370614359173\t\t\n"},
        dialect_row{
            "empty_tab_row_is_a_row", "range\tacc\tdir\th\n\t\t\t\n", 1,
            "range\tacc\tdir\th\teirp_public_w\teirp_occupational_w\tnotes\terror\n\t\t\t\t\t\t\t"
            "Insert frequency value; Insert h value; Choose frequency range; "
            "Choose accessibility category; "
            "Choose directivity category\n"}));

// The numbers written are the shortest that read back the same, closest to the value, as
// std::to_chars writes them, in %f or %e whichever is shorter: over the edges where the exact
// path hands over (2^-17, 2^53), powers of two and of ten and their neighbours, typed
// decimals and random bit patterns of every magnitude.
TEST(numbers, are_written_as_the_shortest_that_reads_back) {
    std::vector<double> values{0.0,
                               -0.0,
                               1.0,
                               0.5,
                               0.1,
                               0.3,
                               2513.2741228718346,
                               1e15,
                               1e16,
                               1e-5,
                               1.5e-7,
                               9007199254740991.0,
                               9007199254740992.0,
                               std::ldexp(1.0, -17),
                               std::ldexp(1.0, -18),
                               5e-324,
                               1.7976931348623157e308};
    // The neighbours on both sides are the nearest doubles, where one digit too few would read
    // back as the wrong value.
    for (int k = -30; k <= 30; ++k) {
        for (const double v : {std::pow(10.0, k), std::ldexp(1.0, k), std::ldexp(1.0, 2 * k)}) {
            values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
        }
    }
    // The seed is fixed, so a failure comes back on the next run.
    std::mt19937_64 random(20261220);
    for (int i = 0; i < 300000; ++i) {
        std::uint64_t bits = random();
        if (i % 2 == 0) { // most of them where the batch's figures lie
            // Replaces the exponent bits and keeps sign and fraction. Stored exponents 1000 to
            // 1079, less the bias of 1023, give 2^-23 up to just under 2^57, which spans both
            // edges of the exact path.
            bits = (bits & ~(std::uint64_t{0x7FF} << 52U)) | ((1000 + random() % 80) << 52U);
        }
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        // The untouched patterns can be infinities or NaNs, which are left out.
        if (std::isfinite(v)) {
            values.push_back(v);
        }
        // Decimals as typed: 12345678 over 10^3 is 12345.678.
        values.push_back(static_cast<double>(random() % 100000000) /
                         std::pow(10.0, static_cast<double>(random() % 12)));
    }
    for (const double v : values) {
        for (const double signed_value : {v, -v}) {
            char expected[64];
            // std::to_chars writes no terminating NUL, so the end pointer bounds the text.
            char* end = std::to_chars(expected, expected + sizeof expected, signed_value).ptr;
            std::string written;
            append_number(written, signed_value);
            ASSERT_EQ(written, std::string(expected, end)) << std::hexfloat << signed_value;
            // The x in front shows that the number is appended and what was there is kept.
            std::string comma = "x";
            append_number(comma, signed_value, ',');
            std::replace(expected, end, '.', ',');
            ASSERT_EQ(comma, "x" + std::string(expected, end)) << std::hexfloat << signed_value;
        }
    }
}

} // namespace
} // namespace kestrel::cli
