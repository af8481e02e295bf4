/*
 * Holds the threshold formulas to reference numbers and to exact doubles. A choice of range, acc
 * and dir picks a cell; compute_candidates returns its two values, and compute_thresholds takes
 * the smaller as the public threshold and five times that as the occupational one. The
 * parameterised suite covers the cells at the shared reference inputs, and the tests after it push
 * single inputs to zero, to not a number or to the point where a formula switches. Infinity and
 * not a number are expected results here, not errors. Tests that change several things reset the
 * inputs in between.
 */
#include "kestrel/thresholds.hpp"
#include "reference_inputs.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace kestrel {
namespace {

using namespace testing_values;

// The codes and a vary from row to row; the remaining inputs come from reference_inputs.
struct reference_row {
    choice codes;
    double a;
    double eirp1;
    double eirp2;
};

// The value of a is printed too, because the {1, 4, 1}, {2, 4, 1} and {3, 4, 1} cells appear twice
// and differ only in it.
void PrintTo(const reference_row& row, std::ostream* os) {
    *os << row.codes.range << '/' << row.codes.acc << '/' << row.codes.dir << " a=" << row.a;
}

class reference_cells : public testing::TestWithParam<reference_row> {};

TEST_P(reference_cells, match_the_table_to_three_decimals) {
    const reference_row& row = GetParam();
    inputs in = reference_inputs();
    in.a = row.a;
    const candidates got = compute_candidates(row.codes, in);
    // Half a unit of the third decimal, the precision the table is written to.
    EXPECT_NEAR(got.eirp1, row.eirp1, 0.0005);
    EXPECT_NEAR(got.eirp2, row.eirp2, 0.0005);
}

// With h = 12, u = h - 2 is 10. The rows with a = 6 lie below u and have two different candidates
// in the {., 4, 1} cells, while a = 15 lies above it and makes the two equal. The ranges are
// multiples of one another: range 3 is 5 times range 1, and range 2 at 900 MHz is 2.25 times, as
// in 2513.274, 12566.371 and 5654.867.
INSTANTIATE_TEST_SUITE_P(
    all_cells, reference_cells,
    testing::Values(reference_row{{1, 1, 1}, 6, 2513.274, 2513.274},
                    reference_row{{1, 1, 2}, 6, 12536.603, 9340.690},
                    reference_row{{1, 1, 3}, 6, 12536.603, 9340.690},
                    reference_row{{1, 2, 1}, 6, 2513.274, 3926.991},
                    reference_row{{1, 2, 2}, 6, 12536.603, 3926.991},
                    reference_row{{1, 3, 1}, 6, 2513.274, 4247.433},
                    reference_row{{1, 3, 2}, 6, 12536.603, 84747.435},
                    reference_row{{1, 3, 3}, 6, 12536.603, 21186.859},
                    reference_row{{1, 4, 1}, 6, 2513.274, 3228.161},
                    reference_row{{1, 4, 2}, 6, 64410.280, 9340.690},
                    reference_row{{1, 4, 3}, 6, 64410.280, 9340.690},
                    reference_row{{2, 1, 1}, 6, 5654.867, 5654.867},
                    reference_row{{2, 1, 2}, 6, 28207.356, 21016.553},
                    // Squares (h - 2) / s like every other beam term.
                    reference_row{{2, 1, 3}, 6, 28207.356, 21016.553},
                    reference_row{{2, 2, 1}, 6, 5654.867, 8835.729},
                    reference_row{{2, 2, 2}, 6, 28207.356, 8835.729},
                    reference_row{{2, 3, 1}, 6, 5654.867, 9556.725},
                    reference_row{{2, 3, 2}, 6, 28207.356, 190681.730},
                    // A quarter of the directivity 2 factor, as in ranges 1 and 3.
                    reference_row{{2, 3, 3}, 6, 28207.356, 47670.432},
                    reference_row{{2, 4, 1}, 6, 5654.867, 7263.362},
                    reference_row{{2, 4, 2}, 6, 144923.129, 21016.553},
                    reference_row{{2, 4, 3}, 6, 144923.129, 21016.553},
                    reference_row{{3, 1, 1}, 6, 12566.371, 12566.371},
                    reference_row{{3, 1, 2}, 6, 62683.014, 46703.451},
                    reference_row{{3, 1, 3}, 6, 62683.014, 46703.451},
                    reference_row{{3, 2, 1}, 6, 12566.371, 19634.954},
                    reference_row{{3, 2, 2}, 6, 62683.014, 19634.954},
                    reference_row{{3, 3, 1}, 6, 12566.371, 21237.166},
                    reference_row{{3, 3, 2}, 6, 62683.014, 423737.177},
                    reference_row{{3, 3, 3}, 6, 62683.014, 105934.294},
                    reference_row{{3, 4, 1}, 6, 12566.371, 16140.805},
                    reference_row{{3, 4, 2}, 6, 322051.398, 46703.451},
                    reference_row{{3, 4, 3}, 6, 322051.398, 46703.451},
                    reference_row{{1, 4, 1}, 15, 2949.606, 2949.606},
                    reference_row{{2, 4, 1}, 15, 6636.614, 6636.614},
                    reference_row{{3, 4, 1}, 15, 14748.032, 14748.032}));

TEST(conversions, give_the_exact_doubles) {
    EXPECT_EQ(ratio_from_db(-0.0), 1.0);
    EXPECT_EQ(ratio_from_db(-3), 0.5011872336272722);
    EXPECT_EQ(ratio_from_db(-13), 0.05011872336272722);
    EXPECT_EQ(ratio_from_db(-20), 0.01);
    // 10^-400 is below the smallest subnormal double, so the ratio underflows to exactly zero.
    EXPECT_EQ(ratio_from_db(-4000), 0.0);
    EXPECT_EQ(radians_from_degrees(6), 0.10471975511965977);
    EXPECT_EQ(radians_from_degrees(90), 1.5707963267948966);
    EXPECT_EQ(radians_from_degrees(180), 3.141592653589793);
    // The angle is 6 + 1.129 * 8 = 15.032 degrees. Its sine is the s that the beam terms divide
    // by, so a changed last bit here would carry into them.
    EXPECT_EQ(std::sin(reference_inputs().alpha + 1.129 * reference_inputs().obw),
              0.25935847945995255);
}

// Exact equality is intended: regrouping the factors of a formula can be right in algebra and
// still change the last bit.
TEST(candidates, keep_the_last_bit_of_the_written_order) {
    inputs in;
    in.h = 12;
    const candidates c = compute_candidates({1, 1, 1}, in);
    EXPECT_EQ(c.eirp1, 2513.2741228718346);
    EXPECT_EQ(c.eirp2, 2513.2741228718346);
    const thresholds t = compute_thresholds({1, 1, 1}, in);
    EXPECT_EQ(t.eirp_public, 2513.2741228718346);
    // Five times the public value, 5 * 2513.2741228718346, with no rounding in between.
    EXPECT_EQ(t.eirp_occupational, 12566.370614359173);
}

TEST(candidates, mended_range_2_beam_cell_is_zero_at_two_metres) {
    inputs in = reference_inputs();
    // At this height h - 2 is zero, and the squared factor takes the whole candidate to exactly
    // zero.
    in.h = 2;
    EXPECT_EQ(compute_candidates({2, 1, 3}, in).eirp2, 0.0);
    EXPECT_EQ(compute_candidates({1, 1, 1}, in).eirp1, 0.0);
}

TEST(candidates, exclusion_area_switch) {
    inputs in = reference_inputs();
    // The switch tests a < u strictly, and u is 12 - 2 = 10 here, so equality already falls on the
    // second side.
    in.a = 10; // a == u takes the second formula, equal to A u^2 up to rounding
    const candidates at_u = compute_candidates({1, 4, 1}, in);
    EXPECT_EQ(at_u.eirp1, at_u.eirp2);
    EXPECT_NEAR(at_u.eirp1, 2513.274, 0.0005);

    // Here u is -0.5, so even a small positive a is not below it and both candidates come from the
    // second formula.
    in.h = 1.5; // u < 0: a < u fails for every a >= 0
    in.a = 0.1;
    const candidates below = compute_candidates({3, 4, 1}, in);
    EXPECT_EQ(below.eirp1, below.eirp2);

    in = reference_inputs();
    in.a = 0; // Pa infinite, the first formula keeps eirp1 finite
    const candidates zero_a = compute_candidates({1, 4, 1}, in);
    EXPECT_NEAR(zero_a.eirp1, 2513.274, 0.0005);
    EXPECT_EQ(zero_a.eirp2, inf);
    // In directivity 2 the first candidate has no such finite form, and a = 0 makes it infinite as
    // well.
    EXPECT_EQ(compute_candidates({1, 4, 2}, in).eirp1, inf);

    // A comparison with not a number is false, so a < u fails and the second formula carries the
    // value into both candidates.
    in.a = nan;
    const candidates nan_a = compute_candidates({2, 4, 1}, in);
    EXPECT_TRUE(std::isnan(nan_a.eirp1));
    EXPECT_TRUE(std::isnan(nan_a.eirp2));
}

TEST(candidates, ieee_special_values_pass_through) {
    inputs in = reference_inputs();
    in.alpha = 0;
    in.obw = 0; // s == 0
    // A positive numerator over s^2 = 0 gives infinity; at h = 2 below the numerator is zero too,
    // and 0 / 0 is not a number.
    EXPECT_EQ(compute_candidates({3, 1, 2}, in).eirp2, inf);
    in.h = 2;
    EXPECT_TRUE(std::isnan(compute_candidates({3, 1, 2}, in).eirp2));

    in = reference_inputs();
    // The side lobe ratio is a divisor: at -13 dB, 2 pi 10^2 / 0.0501187 gives the 12536.603 of
    // the table, and at zero the quotient is infinite.
    in.asl = 0;
    EXPECT_EQ(compute_candidates({1, 3, 2}, in).eirp1, inf);
    EXPECT_EQ(compute_candidates({2, 3, 3}, in).eirp2, inf);

    in = reference_inputs();
    in.d = 0;
    // In this cell the candidate is 2 pi d^2, 3926.991 at d = 25, so it vanishes with d. In the
    // {1, 3, 1} cell d is a divisor and the result is infinite instead.
    EXPECT_EQ(compute_candidates({1, 2, 1}, in).eirp2, 0.0);
    EXPECT_EQ(compute_candidates({1, 3, 1}, in).eirp2, inf);
    // With the height difference gone as well, numerator and divisor are both zero.
    in.h2 = in.h;
    EXPECT_TRUE(std::isnan(compute_candidates({1, 3, 1}, in).eirp2));
}

TEST(candidates, combinations_without_a_cell_give_not_a_number) {
    const inputs in = reference_inputs();
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    // In {2, 2, 3} each code is valid by itself, but acc 2 has no dir 3. The extreme values guard
    // the order of checks: subtracting 1 from the lowest int32 to form an index would overflow,
    // which is undefined for signed integers.
    for (const choice c : {choice{0, 1, 1}, choice{1, 0, 1}, choice{1, 1, 0}, choice{4, 1, 1},
                           choice{1, 5, 1}, choice{1, 1, 4}, choice{-1, 1, 1}, choice{2, 2, 3},
                           choice{lowest, 1, 1}, choice{1, lowest, 1}, choice{1, 1, lowest},
                           choice{highest, 1, 1}, choice{1, highest, 1}, choice{1, 1, highest}}) {
        EXPECT_FALSE(has_cell(c));
        // Asking for a cell that does not exist is allowed and answers with not a number in both
        // candidates, so callers need not test has_cell first.
        const candidates got = compute_candidates(c, in);
        EXPECT_TRUE(std::isnan(got.eirp1) && std::isnan(got.eirp2));
    }
}

TEST(thresholds, smaller_candidate_wins_and_nan_favours_eirp2) {
    // Drive the minimum rule through cells whose candidates are known.
    inputs in = reference_inputs();
    const thresholds t = compute_thresholds({1, 3, 2}, in); // 12536.603 vs 84747.435
    EXPECT_NEAR(t.eirp_public, 12536.603, 0.0005);
    // Exact equality shows that the occupational value is derived from the chosen public one, not
    // from a minimum of its own.
    EXPECT_EQ(t.eirp_occupational, t.eirp_public * 5.0);

    in.a = nan; // both not-a-number
    EXPECT_TRUE(std::isnan(compute_thresholds({1, 4, 1}, in).eirp_public));

    in = reference_inputs();
    in.a = 0; // (finite, inf): the finite one
    EXPECT_NEAR(compute_thresholds({1, 4, 1}, in).eirp_public, 2513.274, 0.0005);

    in = reference_inputs();
    in.h = 2;
    in.asl = 0; // eirp1 = (2 pi 0) / 0, not a number; eirp2 = 2 pi d^2
    // A comparison with not a number is false, so the operand order decides which candidate is
    // kept. Written as std::min(eirp1, eirp2), the rule would return the first and lose the usable
    // 3926.991.
    const thresholds nan_first = compute_thresholds({1, 2, 2}, in);
    EXPECT_NEAR(nan_first.eirp_public, 3926.991, 0.0005);
    EXPECT_EQ(nan_first.eirp_occupational, nan_first.eirp_public * 5.0);
}

} // namespace
} // namespace kestrel
