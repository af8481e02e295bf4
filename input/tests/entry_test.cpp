/*
 * Checks the input side of the entry boxes in three stages: which keys a box accepts, what the key
 * handler does with each, and how the finished text becomes a number. The key tests run over every
 * box, since the minus sign is accepted in just one of them. Parsing is checked against a table of
 * texts with exact results, then against std::from_chars on random decimals, then on texts
 * thousands of characters long. The parser takes more than the keys allow, such as exponents, plus
 * signs and surrounding spaces, so the two are tested apart.
 */
#include "kestrel/entry.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace kestrel {
namespace {

TEST(entry_filter, accepts_only_the_characters_of_a_number) {
    for (const entry_field field : all_entry_fields) {
        for (char16_t ch = 0; ch < 0x300; ++ch) {
            // Code 8 is backspace, which has to pass or typed text could not be corrected. A plus
            // sign, a space and the letter e are refused here although parse_entry reads them.
            const bool expected = (ch >= u'0' && ch <= u'9') || ch == 8 || ch == u',' ||
                                  ch == u'.' || (ch == u'-' && field == entry_field::Asl_txt);
            EXPECT_EQ(accept_entry_key(field, ch), expected)
                << field_name(field) << " code " << static_cast<int>(ch);
        }
        // This digit lies far above the loop's range, so it needs its own check: a filter built on
        // a Unicode digit test would let it through.
        EXPECT_FALSE(accept_entry_key(field, u'\uFF10')); // fullwidth digit zero
    }
}

TEST(entry_filter, handler_clears_results_on_every_character_in_every_box) {
    for (const entry_field field : all_entry_fields) {
        for (const char16_t ch : {u'5', u'a', u'\r', u'\x1b', u'\b'}) {
            int cleared = 0;
            const bool handled = handle_entry_key(field, ch, [&] { ++cleared; });
            // True means the key was dealt with and must not reach the box, so the result is the
            // opposite of acceptance: false for '5' and backspace, true for 'a', return and
            // escape.
            EXPECT_EQ(handled, !accept_entry_key(field, ch));
            // Exactly one call is expected even for refused keys, which leave the text unchanged.
            EXPECT_EQ(cleared, 1) << field_name(field);
        }
    }
}

// One text and the number it must give; nullopt means the text must be refused.
struct parse_row {
    const char* text;
    std::optional<double> value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// parse_row.
void PrintTo(const parse_row& row, std::ostream* os) {
    *os << '"' << row.text << '"';
}

class parsing : public testing::TestWithParam<parse_row> {};

TEST_P(parsing, reads_both_decimal_marks_and_nothing_else) {
    const parse_row& row = GetParam();
    const std::optional<double> got = parse_entry(row.text);
    // An ASSERT, because the lines below dereference row.value whenever got holds a number.
    ASSERT_EQ(got.has_value(), row.value.has_value()) << '"' << row.text << '"';
    if (got) {
        EXPECT_EQ(*got, *row.value) << '"' << row.text << '"';
        // Negative zero compares equal to zero, so the check above cannot tell them apart; the
        // sign bit can.
        EXPECT_FALSE(std::signbit(*got) && *got == 0.0) << "negative zero from " << row.text;
    }
}

// A comma is a decimal mark and never groups thousands, so "1,000" is 1 and "1,2.3" fails for
// having two marks. Values too small for a double become zero, as with "1e-400", while values too
// large are refused, as with "1e309". The size is judged on the whole number: "0.00001e400" is
// 1e395 and fails.
INSTANTIATE_TEST_SUITE_P(
    texts, parsing,
    testing::Values(
        parse_row{"2,5", 2.5}, parse_row{"2.5", 2.5}, parse_row{"1,000", 1.0}, parse_row{",5", 0.5},
        parse_row{".5", 0.5}, parse_row{"7.", 7.0}, parse_row{"-13", -13.0}, parse_row{"+4", 4.0},
        parse_row{" 4 ", 4.0}, parse_row{"\t\n\v\f\r4\r\n", 4.0}, parse_row{"007", 7.0},
        parse_row{"12.50", 12.5}, parse_row{"1e3", 1000.0}, parse_row{"1E+3", 1000.0},
        parse_row{"25e-1", 2.5}, parse_row{"0,1", 0.1}, parse_row{"-0", 0.0},
        parse_row{"-0.0e5", 0.0}, parse_row{"1e-400", 0.0}, parse_row{"-1e-400", 0.0},
        parse_row{"0.000000001e-320", 0.0},
        parse_row{"1.7976931348623157e308", 1.7976931348623157e308},
        parse_row{"0.1000000000000000055511151231257827", 0.1},
        parse_row{"9007199254740993", 9007199254740992.0}, // ties to even, correctly rounded
        parse_row{"12345678", 12345678.0}, parse_row{"-1234.567", -1234.567},
        parse_row{"+0,0000001", 1e-7}, parse_row{"00000000", 0.0},
        // Failures.
        parse_row{"", std::nullopt}, parse_row{"  ", std::nullopt}, parse_row{"-", std::nullopt},
        parse_row{".", std::nullopt}, parse_row{",", std::nullopt}, parse_row{"9/", std::nullopt},
        parse_row{":5", std::nullopt}, parse_row{"1\x80", std::nullopt},
        parse_row{"1\xB5", std::nullopt}, parse_row{"1.2.3", std::nullopt},
        parse_row{"1,2.3", std::nullopt}, parse_row{"1,,2", std::nullopt},
        parse_row{"5-", std::nullopt}, parse_row{"--5", std::nullopt},
        parse_row{"+-5", std::nullopt}, parse_row{"- 5", std::nullopt},
        parse_row{"1e", std::nullopt}, parse_row{"1e+", std::nullopt},
        parse_row{"e5", std::nullopt}, parse_row{"abc", std::nullopt},
        parse_row{"nan", std::nullopt}, parse_row{"inf", std::nullopt},
        parse_row{"0x10", std::nullopt}, parse_row{"1 000", std::nullopt},
        parse_row{"\u00A04", std::nullopt}, parse_row{"1e309", std::nullopt},
        parse_row{"-2e308", std::nullopt}, parse_row{"1e99999999999999999999", std::nullopt},
        parse_row{"0.00001e400", std::nullopt}));

// Typed-looking texts take a short path; it must agree with the correctly rounded general
// conversion to the last bit.
TEST(parsing, agrees_with_from_chars_on_random_decimals) {
    // A fixed seed repeats the same texts on each run with the same standard library, so a failure
    // can be reproduced.
    std::mt19937_64 rng(2024);
    // Seventeen digits go past 2^53, about 9.0e15, so some of the digit strings are integers that
    // a double cannot hold exactly.
    std::uniform_int_distribution<int> length(1, 17);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        const int len = length(rng);
        // The point goes before digit number `point`. Both -1 and len match no digit and give a
        // whole number, while 0 gives a text such as ".52".
        const int point = std::uniform_int_distribution<int>(-1, len)(rng);
        for (int k = 0; k < len; ++k) {
            if (k == point) {
                text += '.';
            }
            text += static_cast<char>('0' + digit(rng));
        }
        if (rng() % 3 == 0) {
            text.insert(0, "-");
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        // True for negative zero as well, which from_chars returns for "-0"; parse_entry is
        // expected to give the positive one.
        if (expected == 0) {
            expected = 0.0;
        }
        std::string with_comma = text;
        std::replace(with_comma.begin(), with_comma.end(), '.', ',');
        // from_chars knows just the point, so the expected value comes from `text`, and about half
        // the readings use the comma form to show that both marks give the same double.
        const auto got = parse_entry(rng() % 2 ? text : with_comma);
        ASSERT_TRUE(got.has_value()) << text;
        ASSERT_EQ(*got, expected) << text;
    }
}

TEST(parsing, a_very_long_text_is_read_whole) {
    const std::string ones(100000, '1');
    EXPECT_FALSE(parse_entry(ones).has_value()); // 1.1e99999: too large
    // The value is 1e-5001, which becomes zero rather than a failure: an empty optional would not
    // equal 0.0.
    EXPECT_EQ(parse_entry("0." + std::string(5000, '0') + "1"), 0.0);
    // Leading zeros must not count towards any limit on digits or size.
    EXPECT_EQ(parse_entry(std::string(5000, '0') + "3,25"), 3.25);
}

} // namespace
} // namespace kestrel
