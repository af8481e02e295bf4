/*
 * Runs parse_eirp over a table of texts, each with a fallback unit and either the expected watts
 * or the whole error message, then checks a null error pointer and eirp_as_given by direct calls.
 * The message wording is compared too, so changing it in the parser means changing the rows here.
 */
#include "kestrel/eirp_entry.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace kestrel {
namespace {

// The error is compared only when watts is empty; rows that expect a value leave it "".
struct eirp_row {
    const char* text;
    power_unit unit; // when the text gives none
    std::optional<double> watts;
    const char* error; // the whole message when it fails
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// eirp_row; without it a failing row would print as raw bytes.
void PrintTo(const eirp_row& row, std::ostream* os) {
    *os << '"' << row.text << "\" in " << unit_name(row.unit);
}

class eirp_text : public testing::TestWithParam<eirp_row> {};

TEST_P(eirp_text, reads_watts_or_says_why_not) {
    const eirp_row& row = GetParam();
    std::string error;
    const std::optional<double> got = parse_eirp(row.text, &error, row.unit);
    // A mismatch ends the test here, before either optional is dereferenced.
    ASSERT_EQ(got.has_value(), row.watts.has_value()) << error;
    if (got) {
        // Exact comparison, without tolerance: a power of ten off by one unit in the last place
        // fails the row.
        EXPECT_EQ(*got, *row.watts);
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(error, row.error);
    }
}

constexpr power_unit w = power_unit::w;
// Both spellings reach pow10 with the same argument, 13 / 10 and (43 - 30) / 10, so one constant
// serves both.
const double db_13 = 0x1.3f3df1c59536ep+4; // 10^1.3: 13 dBW, 43 dBm

// Which message a row expects depends on the order of checks in parse_eirp. "5 kW" has a readable
// number, so its suffix is blamed; "lots" is all suffix with no number before it, so it is not a
// number. "1e400" already fails as a number, while "4000 dBW" parses and overflows only in the
// conversion. "15.803" is offered as 15.8030 because four decimals no longer look like a digit
// group.
INSTANTIATE_TEST_SUITE_P(
    units, eirp_text,
    testing::Values(
        eirp_row{"5000", w, 5000.0, ""}, eirp_row{"5000W", w, 5000.0, ""},
        eirp_row{"5000 w", w, 5000.0, ""}, eirp_row{" 2,5\tW ", w, 2.5, ""},
        eirp_row{"1e3W", w, 1000.0, ""}, eirp_row{"0", w, 0.0, ""}, eirp_row{"43dBm", w, db_13, ""},
        eirp_row{"43 DBM", w, db_13, ""}, eirp_row{"43 dbm", w, db_13, ""},
        eirp_row{"13 dBW", w, db_13, ""}, eirp_row{"13dbw", w, db_13, ""},
        eirp_row{"30 dBm", w, 1.0, ""}, eirp_row{"0 dBW", w, 1.0, ""},
        eirp_row{"-30 dBm", w, 1e-6, ""},
        eirp_row{"-13,5 dBW", w, 0x1.6dec56bfd58e5p-5 /* 10^-1.35 */, ""},
        // A column in dBm or dBW: a bare number is in its unit, a written one wins.
        eirp_row{"43", power_unit::dbm, db_13, ""}, eirp_row{"13", power_unit::dbw, db_13, ""},
        eirp_row{"43 W", power_unit::dbm, 43.0, ""},
        eirp_row{"-5", power_unit::dbm, 0x1.4b96be9c2da2cp-12 /* 10^-3.5 */, ""},
        // Errors.
        eirp_row{"lots", w, std::nullopt, "EIRP \"lots\" is not a number"},
        eirp_row{"", w, std::nullopt, "EIRP \"\" is not a number"},
        eirp_row{"W", w, std::nullopt, "EIRP \"W\" is not a number"},
        eirp_row{"5 W W", w, std::nullopt, "EIRP \"5 W W\" is not a number"},
        eirp_row{"inf", w, std::nullopt, "EIRP \"inf\" is not a number"},
        eirp_row{"nan", w, std::nullopt, "EIRP \"nan\" is not a number"},
        eirp_row{"1e400", w, std::nullopt, "EIRP \"1e400\" is not a number"},
        eirp_row{"5 kW", w, std::nullopt, "EIRP \"5 kW\" has an unknown unit: give W, dBW or dBm"},
        eirp_row{"5 dB", w, std::nullopt, "EIRP \"5 dB\" has an unknown unit: give W, dBW or dBm"},
        eirp_row{"-5", w, std::nullopt, "EIRP \"-5\" is negative: an EIRP is at least 0 W"},
        eirp_row{"-5 W", power_unit::dbm, std::nullopt,
                 "EIRP \"-5 W\" is negative: an EIRP is at least 0 W"},
        eirp_row{"4000 dBW", w, std::nullopt, "EIRP \"4000 dBW\" is too large to compute with"},
        // Digit grouping or decimals: refused in watts, never guessed.
        eirp_row{"5,000", w, std::nullopt, "EIRP \"5,000\" is ambiguous: write 5000 or 5.0"},
        eirp_row{"5.000", w, std::nullopt, "EIRP \"5.000\" is ambiguous: write 5000 or 5.0"},
        eirp_row{"15.803", w, std::nullopt, "EIRP \"15.803\" is ambiguous: write 15803 or 15.8030"},
        eirp_row{"1,500 W", w, std::nullopt, "EIRP \"1,500 W\" is ambiguous: write 1500 or 1.5"},
        eirp_row{" 2.513 ", w, std::nullopt,
                 "EIRP \" 2.513 \" is ambiguous: write 2513 or 2.513"
                 "0"},
        eirp_row{"12,000,000", w, std::nullopt,
                 "EIRP \"12,000,000\" is ambiguous: write 12000000; digits are not grouped"},
        eirp_row{"1.500", power_unit::dbm, 0x1.7249ca3bee77bp-10 /* 10^-2.85 */,
                 ""}, // dBm: not affected
        eirp_row{"1.500 W", power_unit::dbm, std::nullopt,
                 "EIRP \"1.500 W\" is ambiguous: write 1500 or 1.5"},
        // Not the shape of grouping: read as the boxes read.
        eirp_row{"43,500 dBm", w, 0x1.66320490e2628p+4 /* 10^1.35 */, ""},
        eirp_row{"0,500", w, 0.5, ""}, eirp_row{"5,0", w, 5.0, ""}, eirp_row{"5,0000", w, 5.0, ""},
        eirp_row{"1234,567", w, 1234.567, ""}, eirp_row{"2,5", w, 2.5, ""},
        eirp_row{"5000.5", w, 5000.5, ""}));

// The sign bit is tested because -0.0 == 0.0 would hide a negative zero. The failing "x" takes the
// path that skips writing the message when the pointer is null.
TEST(eirp_text, minus_zero_is_zero_and_the_error_may_be_ignored) {
    const std::optional<double> zero = parse_eirp("-0", nullptr);
    ASSERT_TRUE(zero);
    EXPECT_FALSE(std::signbit(*zero));
    EXPECT_FALSE(parse_eirp("x", nullptr));
}

// The number's text is kept as typed, comma included; only the blanks around it and the unit's
// spelling change. An empty result means the unit is watts or there is no number.
TEST(eirp_text, as_given_keeps_the_number_and_names_the_unit) {
    EXPECT_EQ(eirp_as_given("65dBm"), "65 dBm");
    EXPECT_EQ(eirp_as_given(" 43,5 DBM "), "43,5 dBm");
    EXPECT_EQ(eirp_as_given("13", power_unit::dbw), "13 dBW");
    EXPECT_EQ(eirp_as_given("43 W", power_unit::dbm), ""); // watts are shown anyway
    EXPECT_EQ(eirp_as_given("5000"), "");
}

} // namespace
} // namespace kestrel
