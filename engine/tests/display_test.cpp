/*
 * Pins down the text format_eirp produces for a power: at most two decimals, half-to-even
 * rounding, no trailing zeros, and separators taken from a number_conventions. Three helpers build
 * the conventions, and the parameterised suite formats one value under each of them, so rounding
 * and punctuation are checked together. The plain tests then cover not a number, the infinities,
 * the ends of the double range, values multiplied by 5, and separators longer than one byte.
 */
#include "kestrel/display.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace kestrel {
namespace {

number_conventions english() {
    return {};
}

number_conventions german() {
    number_conventions c;
    c.decimal_separator = ",";
    c.group_separator = ".";
    return c;
}

// Only the group next to the decimal separator keeps three digits; those further left have two, as
// in 12,34,567.89.
number_conventions indian() {
    number_conventions c;
    c.secondary_group = 2;
    return c;
}

struct display_row {
    double value;
    const char* english;
    const char* german;
    const char* indian;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// display_row.
void PrintTo(const display_row& row, std::ostream* os) {
    *os << row.english;
}

class display : public testing::TestWithParam<display_row> {};

TEST_P(display, renders_in_each_convention) {
    const display_row& row = GetParam();
    EXPECT_EQ(format_eirp(row.value, english()), row.english);
    EXPECT_EQ(format_eirp(row.value, german()), row.german);
    EXPECT_EQ(format_eirp(row.value, indian()), row.indian);
}

// Besides the two decimals, the rows fix a limit of 15 significant digits: 12345678901234.567 has
// 14 whole digits and keeps one decimal, 123456789012345.67 keeps none, and 1.2345678901234567e17
// ends in zeros after its fifteenth digit.
INSTANTIATE_TEST_SUITE_P(
    values, display,
    testing::Values(
        display_row{0, "0", "0", "0"}, display_row{-0.0, "0", "0", "0"},
        display_row{0.004, "0", "0", "0"},
        display_row{0.005, "0", "0", "0"}, // 0.5 is an exact half: to even
        display_row{0.009, "0.01", "0,01", "0.01"}, display_row{0.015, "0.02", "0,02", "0.02"},
        display_row{0.025, "0.02", "0,02", "0.02"}, display_row{0.045, "0.04", "0,04", "0.04"},
        display_row{0.125, "0.12", "0,12", "0.12"}, display_row{0.135, "0.14", "0,14", "0.14"},
        display_row{0.5, "0.5", "0,5", "0.5"}, display_row{0.995, "1", "1", "1"},
        display_row{1.005, "1", "1", "1"}, // the product is 100.49999999999999
        display_row{2.135, "2.13", "2,13", "2.13"}, display_row{2.675, "2.68", "2,68", "2.68"},
        display_row{9.995, "9.99", "9,99", "9.99"}, display_row{19.995, "20", "20", "20"},
        display_row{999.995, "1,000", "1.000", "1,000"},
        display_row{1000, "1,000", "1.000", "1,000"},
        display_row{1234.5, "1,234.5", "1.234,5", "1,234.5"},
        display_row{1234.567, "1,234.57", "1.234,57", "1,234.57"},
        display_row{12536.602861381594, "12,536.6", "12.536,6", "12,536.6"},
        display_row{1234567.891, "1,234,567.89", "1.234.567,89", "12,34,567.89"},
        display_row{12345678901234.567, "12,345,678,901,234.6", "12.345.678.901.234,6",
                    "1,23,45,67,89,01,234.6"},
        display_row{123456789012345.67, "123,456,789,012,346", "123.456.789.012.346",
                    "12,34,56,78,90,12,346"},
        display_row{1.2345678901234567e17, "123,456,789,012,346,000", "123.456.789.012.346.000",
                    "1,23,45,67,89,01,23,46,000"},
        display_row{-1234.567, "-1,234.57", "-1.234,57", "-1,234.57"},
        display_row{-0.004, "0", "0", "0"}, // rounds to zero: no sign
        display_row{999999999999999.9, "1,000,000,000,000,000", "1.000.000.000.000.000",
                    "1,00,00,00,00,00,00,000"}));

TEST(display, special_values_and_extremes) {
    const number_conventions c = english();
    EXPECT_EQ(format_eirp(std::numeric_limits<double>::quiet_NaN(), c), "NaN");
    EXPECT_EQ(format_eirp(std::numeric_limits<double>::infinity(), c), "\u221E");
    EXPECT_EQ(format_eirp(-std::numeric_limits<double>::infinity(), c), "-\u221E");
    const std::string max = format_eirp(std::numeric_limits<double>::max(), c);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(max.rfind("179,769,313,486,232,000,", 0), 0U);
    // A separator stands before each group of three except at the very front: (309 - 1) / 3 is 102
    // in whole numbers.
    EXPECT_EQ(max.size(), 309U + 102U);
    EXPECT_EQ(format_eirp(std::numeric_limits<double>::denorm_min(), c), "0");
    EXPECT_EQ(format_eirp(0.0015, c), "0"); // 0.15 rounds to 0 on the double
}

TEST(display, occupational_value_is_rounded_from_the_unrounded_public_one) {
    const number_conventions c = english();
    EXPECT_EQ(format_eirp(1.234, c), "1.23");
    // Rounding before multiplying would give 1.23 * 5 = 6.15. In the same way 0.003 would drop to
    // 0 below, and 0.009 would become 0.01 and end as 0.05.
    EXPECT_EQ(format_eirp(1.234 * 5.0, c), "6.17");
    EXPECT_EQ(format_eirp(0.003 * 5.0, c), "0.02");
    EXPECT_EQ(format_eirp(0.009 * 5.0, c), "0.04");
}

TEST(display, multi_byte_separators_and_no_grouping) {
    number_conventions c;
    c.decimal_separator = ",";
    c.group_separator = "\u202F";
    EXPECT_EQ(format_eirp(1234567.891, c), "1\u202F234\u202F567,89");
    // Zero switches grouping off altogether, even with a group separator still set.
    c.primary_group = 0;
    EXPECT_EQ(format_eirp(1234567.891, c), "1234567,89");
}

} // namespace
} // namespace kestrel
