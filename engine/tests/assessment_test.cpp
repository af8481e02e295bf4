/*
 * Checks the validity notes, the verdict rule and the height solver. Table rows start from the
 * reference inputs, apply a small change function and then go through assess and judge, or through
 * the solver. The solver's intervals are compared with scans that walk the heights one millimetre
 * at a time and evaluate the formulas at each, so the expected intervals owe nothing to the
 * solver's closed forms. Heights are whole millimetres divided by 1000, which lets solved and
 * expected values be compared with exact equality.
 */
#include "kestrel/assessment.hpp"
#include "reference_inputs.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace kestrel {
namespace {

using namespace testing_values;

// Cells come out in ascending order of range, accessibility and directivity. Each range has 4 x 3
// = 12 combinations less accessibility 2 / directivity 3, which has no formula, so 3 x 11 = 33
// cells are returned.
std::vector<choice> all_cells() {
    std::vector<choice> cells;
    for (int range = 1; range <= 3; ++range) {
        for (int acc = 1; acc <= 4; ++acc) {
            for (int dir = 1; dir <= 3; ++dir) {
                if (has_cell({range, acc, dir})) {
                    cells.push_back({range, acc, dir});
                }
            }
        }
    }
    return cells;
}

// The reference inputs have to meet the bounds of each cell at once: the rows further down change
// a few fields and expect notes about those alone.
TEST(validity_notes, none_for_the_reference_inputs_in_any_cell) {
    for (const choice& c : all_cells()) {
        EXPECT_EQ(assess(c, reference_inputs()).notes, std::vector<std::string>{})
            << c.range << '/' << c.acc << '/' << c.dir;
    }
    // Inputs the cell does not read are not looked at.
    inputs unused = reference_inputs();
    // Each of these values earns a note in a cell that reads the field, as the rows below show.
    // Cell 1/1/1 is 8 pi times u squared with u = h - 2, so h alone decides its threshold and the
    // notes must stay empty.
    unused.f = 1.8;
    unused.d = 0;
    unused.a = 0;
    unused.h2 = -1;
    unused.asl = 0;
    unused.obw = 0;
    EXPECT_EQ(assess({1, 1, 1}, unused).notes, std::vector<std::string>{});
}

// One case: `change` edits a copy of the reference inputs, and `notes` lists the full expected
// texts in order. A plain function pointer is enough because the lambdas in the table capture
// nothing.
struct note_row {
    const char* what;
    choice codes;
    void (*change)(inputs&);
    std::vector<std::string> notes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// note_row. A failure then names the case instead of dumping the bytes of the struct.
void PrintTo(const note_row& row, std::ostream* os) {
    *os << row.what;
}

class notes_on : public testing::TestWithParam<note_row> {};

TEST_P(notes_on, name_the_input_its_value_and_the_bound) {
    const note_row& row = GetParam();
    inputs in = reference_inputs();
    row.change(in);
    const assessment a = assess(row.codes, in);
    // Vector equality covers the wording, the number and the order of the notes, so testing the
    // bounds in another order breaks the rows that expect several.
    EXPECT_EQ(a.notes, row.notes);
    // A note never changes a number.
    const thresholds t = compute_thresholds(row.codes, in);
    // A not-a-number threshold compares unequal even to itself, so it is mapped to 0 on both sides
    // first. Infinite and finite values are compared as they are.
    EXPECT_EQ(std::isnan(a.values.eirp_public) ? 0 : a.values.eirp_public,
              std::isnan(t.eirp_public) ? 0 : t.eirp_public);
    // And it always makes the verdict "assess further", whatever the EIRP.
    for (const double eirp : {0.0, 1.0, 1e-300}) {
        // A bare comparison would admit some of these EIRPs: at h = 2.5 m the threshold is still
        // positive, so 0 W lies below it. The note has to win over the comparison for both
        // populations.
        EXPECT_EQ(judge(a, eirp, a.values.eirp_public), verdict::assess_further);
        EXPECT_EQ(judge(a, eirp, a.values.eirp_occupational), verdict::assess_further);
    }
}

// Some expected numbers can be traced by hand. With f = -900 and h = 12 the threshold is -900 pi /
// 50 x 10^2 = -5654.87 W. An asl of 2 is 10 log10(2) = 3.0103 dB, while -4000 dB is a ratio of
// 10^-400, too small for a double, hence 0. At h = 2e153 the public threshold is 8 pi x 4e306,
// about 1.005e308 and still finite, but five times that overflows, so the note names the
// occupational threshold.
INSTANTIATE_TEST_SUITE_P(
    each_kind, notes_on,
    testing::Values(
        note_row{"h 2.5",
                 {2, 1, 1},
                 [](inputs& in) { in.h = 2.5; },
                 {"h = 2.5 m: the categories require h > 3 m"}},
        note_row{"h 3, the bound itself",
                 {1, 1, 1},
                 [](inputs& in) { in.h = 3; },
                 {"h = 3 m: the categories require h > 3 m"}},
        note_row{"h 2: threshold 0",
                 {1, 1, 1},
                 [](inputs& in) { in.h = 2; },
                 {"h = 2 m: the categories require h > 3 m",
                  "the public threshold is 0 W: the method does not apply to these inputs"}},
        note_row{"f 1.8 (a spreadsheet's 1.800)",
                 {2, 3, 2},
                 [](inputs& in) { in.f = 1.8; },
                 {"f = 1.8 MHz: range 2 requires 400 <= f <= 2000 MHz"}},
        note_row{"f 2000.5",
                 {2, 1, 1},
                 [](inputs& in) { in.f = 2000.5; },
                 {"f = 2000.5 MHz: range 2 requires 400 <= f <= 2000 MHz"}},
        note_row{"f -900: negative threshold",
                 {2, 1, 1},
                 [](inputs& in) { in.f = -900; },
                 {"f = -900 MHz: range 2 requires 400 <= f <= 2000 MHz",
                  "the public threshold is -5654.8667764616275 W: the method does not apply to "
                  "these inputs"}},
        note_row{"d 0 at accessibility 2",
                 {1, 2, 1},
                 [](inputs& in) { in.d = 0; },
                 {"d = 0 m: the method requires d > 0 m",
                  "the public threshold is 0 W: the method does not apply to these inputs"}},
        note_row{"d -5 at accessibility 3",
                 {3, 3, 1},
                 [](inputs& in) { in.d = -5; },
                 {"d = -5 m: the method requires d > 0 m"}},
        note_row{"h' -1",
                 {1, 3, 3},
                 [](inputs& in) { in.h2 = -1; },
                 {"h' = -1 m: the method requires h' >= 0 m"}},
        note_row{"a 0 with a finite threshold",
                 {1, 4, 1},
                 [](inputs& in) { in.a = 0; },
                 {"a = 0 m: the method requires a > 0 m"}},
        note_row{"obw 0",
                 {2, 1, 2},
                 [](inputs& in) { in.obw = 0; },
                 {"obw = 0 deg: the method requires obw > 0 deg"}},
        note_row{"beam angle past 180 degrees",
                 {1, 1, 2},
                 [](inputs& in) {
                     // 170 + 1.129 x 10 = 181.29 degrees, just past the upper bound. The sine is
                     // negative here, yet the threshold itself draws no note, so the angle note
                     // alone stops this case.
                     in.alpha = radians_from_degrees(170);
                     in.obw = radians_from_degrees(10);
                 },
                 {"alpha + 1.129 obw = 181.29 deg: the method requires 0 < alpha + 1.129 obw "
                  "< 180 deg"}},
        note_row{"beam angle below 0",
                 {1, 4, 3},
                 [](inputs& in) {
                     // -20 + 1.129 x 10 = -8.71 degrees, the same check at the lower bound. Alpha
                     // on its own may be negative; it is the weighted sum that has to lie between
                     // 0 and 180.
                     in.alpha = radians_from_degrees(-20);
                     in.obw = radians_from_degrees(10);
                 },
                 {"alpha + 1.129 obw = -8.71 deg: the method requires 0 < alpha + 1.129 obw < "
                  "180 deg"}},
        note_row{"alpha too large to convert",
                 {1, 1, 2},
                 [](inputs& in) { in.alpha = radians_from_degrees(1e308); },
                 {"alpha = inf deg: the method requires a finite value",
                  "the public threshold is not a number: the method does not apply to these "
                  "inputs"}},
        note_row{"asl underflowing to 0",
                 {1, 1, 2},
                 [](inputs& in) { in.asl = ratio_from_db(-4000); },
                 {"asl: the side-lobe amplitude is too low to compute with (its power ratio is "
                  "0)"}},
        note_row{"asl above 0 dB",
                 {1, 1, 2},
                 [](inputs& in) { in.asl = 2; },
                 {"asl = 3.01029995663981 dB: the method requires asl <= 0 dB"}},
        // Every beam term infinite.
        note_row{"infinite threshold",
                 {1, 4, 2},
                 [](inputs& in) {
                     // Both candidates must be infinite to give an infinite threshold. Zero alpha
                     // and obw make the sine 0, so u / s divides by zero in the beam term, and a =
                     // 0 does the same for the accessibility term.
                     in.a = 0;
                     in.alpha = 0;
                     in.obw = 0;
                 },
                 {"a = 0 m: the method requires a > 0 m",
                  "obw = 0 deg: the method requires obw > 0 deg",
                  "alpha + 1.129 obw = 0 deg: the method requires 0 < alpha + 1.129 obw < 180 "
                  "deg",
                  "the public threshold is infinite: the method does not apply to these inputs"}},
        note_row{"not-a-number threshold",
                 {3, 1, 2},
                 [](inputs& in) {
                     // h = 2 makes u = 0, and zero angles make s = 0, so the beam term is 0 / 0:
                     // not a number, where any other h would give infinity.
                     in.h = 2;
                     in.alpha = 0;
                     in.obw = 0;
                 },
                 {"h = 2 m: the categories require h > 3 m",
                  "obw = 0 deg: the method requires obw > 0 deg",
                  "alpha + 1.129 obw = 0 deg: the method requires 0 < alpha + 1.129 obw < 180 "
                  "deg",
                  "the public threshold is not a number: the method does not apply to these "
                  "inputs"}},
        note_row{"a not a number",
                 {2, 4, 1},
                 [](inputs& in) { in.a = nan; },
                 {"a = nan m: the method requires a finite value",
                  "the public threshold is not a number: the method does not apply to these "
                  "inputs"}},
        note_row{"occupational threshold overflowing",
                 {1, 1, 1},
                 [](inputs& in) { in.h = 2e153; },
                 {"the occupational threshold is infinite: the method does not apply to these "
                  "inputs"}},
        note_row{"no cell",
                 {1, 2, 3},
                 [](inputs&) {},
                 {"range 1, accessibility 2, directivity 3: the method has no formula for "
                  "these categories"}}));

// A clean assessment with a chosen threshold, to drive the rule itself.
assessment with_threshold(double public_w) {
    // The factor 5 is the ratio between the occupational and the public threshold that the
    // formulas give, as in 12566.37 W against 2513.27 W. The notes are empty, so the threshold and
    // the EIRP decide the verdict.
    return {{public_w, public_w * 5.0}, {}};
}

// With this as the public threshold, with_threshold overflows the occupational one to infinity.
// The row still expects compliant, so the public verdict must depend on its own threshold alone.
constexpr double max_double = std::numeric_limits<double>::max();
constexpr double min_subnormal = std::numeric_limits<double>::denorm_min();

// `threshold` is the public one; the occupational threshold follows from it in with_threshold and
// is not checked by these rows.
struct verdict_row {
    const char* what;
    double threshold;
    double eirp;
    verdict expected;
};

void PrintTo(const verdict_row& row, std::ostream* os) {
    *os << row.what;
}

class verdict_rule : public testing::TestWithParam<verdict_row> {};

TEST_P(verdict_rule, is_compliant_only_at_or_below_a_usable_threshold) {
    const verdict_row& row = GetParam();
    const assessment a = with_threshold(row.threshold);
    EXPECT_EQ(judge(a, row.eirp, row.threshold), row.expected);
    // judge_installation judges the public threshold alike, with a ratio wherever the
    // threshold is finite and above 0 and the EIRP finite and from 0 up.
    const installation_verdicts v = judge_installation(a, row.eirp);
    EXPECT_EQ(v.public_verdict, row.expected);
    // Minus zero passes the `>= 0` test, so an EIRP of -0.0 is judged and has a ratio.
    // Not-a-number fails isfinite, which keeps it out on either side.
    const bool judged = std::isfinite(row.threshold) && row.threshold > 0 &&
                        std::isfinite(row.eirp) && row.eirp >= 0;
    if (judged) {
        EXPECT_EQ(v.ratio_public, row.eirp / row.threshold);
    } else {
        EXPECT_TRUE(std::isnan(v.ratio_public));
    }
}

// Several rows satisfy a bare eirp <= threshold and must still fail: 0 <= 0, -6 <= -5, -5 <= 100,
// 1e30 <= inf and inf <= inf. They pin the checks on sign and finiteness that go with the
// comparison. The nextafter row shows that there is no tolerance: one representable step above the
// threshold is already too much.
INSTANTIATE_TEST_SUITE_P(
    cases, verdict_rule,
    testing::Values(
        verdict_row{"at the threshold", 2513.2741228718346, 2513.2741228718346, verdict::compliant},
        verdict_row{"one step above", 2513.2741228718346, std::nextafter(2513.2741228718346, inf),
                    verdict::assess_further},
        verdict_row{"zero EIRP", 1.0, 0.0, verdict::compliant},
        verdict_row{"infinite threshold", inf, 1e30, verdict::assess_further},
        verdict_row{"zero threshold", 0.0, 0.0, verdict::assess_further},
        verdict_row{"negative threshold", -5.0, -6.0, verdict::assess_further},
        verdict_row{"not-a-number threshold", nan, 1.0, verdict::assess_further},
        verdict_row{"negative EIRP", 100.0, -5.0, verdict::assess_further},
        verdict_row{"minus zero EIRP", 100.0, -0.0, verdict::compliant},
        verdict_row{"not-a-number EIRP", 100.0, nan, verdict::assess_further},
        verdict_row{"infinite EIRP", inf, inf, verdict::assess_further},
        verdict_row{"infinite EIRP, finite threshold", 100.0, inf, verdict::assess_further},
        verdict_row{"the largest finite threshold", max_double, max_double, verdict::compliant},
        verdict_row{"the smallest threshold above 0", min_subnormal, 0.0, verdict::compliant}));

TEST(judge_installation, gives_both_verdicts_and_ratios) {
    inputs in;
    in.h = 12;
    const assessment a = assess({1, 1, 1}, in); // 2513.27 W and 12566.37 W
    // Feeding the threshold back as the EIRP lands exactly on the bound, which counts as
    // compliant. The public ratio is a value divided by itself, hence exactly 1.0, and the
    // occupational ratio is about 0.2.
    const installation_verdicts at = judge_installation(a, a.values.eirp_public);
    EXPECT_EQ(at.public_verdict, verdict::compliant);
    EXPECT_EQ(at.occupational_verdict, verdict::compliant);
    EXPECT_EQ(at.ratio_public, 1.0);
    EXPECT_EQ(at.ratio_occupational, a.values.eirp_public / a.values.eirp_occupational);
    // 5000 W lies between 2513.27 W and 12566.37 W, so the two populations must get different
    // verdicts from one call.
    const installation_verdicts between = judge_installation(a, 5000);
    EXPECT_EQ(between.public_verdict, verdict::assess_further);
    EXPECT_EQ(between.occupational_verdict, verdict::compliant);
    EXPECT_EQ(verdict_text(between.public_verdict), "assess further");
    EXPECT_EQ(verdict_text(between.occupational_verdict), "compliant");

    // An infinite threshold: no ratio, no compliance.
    in = reference_inputs();
    // The same changes as in the "infinite threshold" row: the sine is 0 and a is 0. 1e30 is below
    // infinity, so only a check for a usable threshold can refuse it.
    in.a = 0;
    in.alpha = 0;
    in.obw = 0;
    const installation_verdicts infinite = judge_installation(assess({1, 4, 2}, in), 1e30);
    EXPECT_EQ(infinite.public_verdict, verdict::assess_further);
    EXPECT_TRUE(std::isnan(infinite.ratio_public));
    EXPECT_TRUE(std::isnan(infinite.ratio_occupational));
    // A negative EIRP has no ratio either.
    EXPECT_TRUE(std::isnan(judge_installation(a, -5).ratio_public));
}

// The solver against the full judge: compliant at its answer, not 1 mm below, and no
// compliant height below it (checked one millimetre at a time up to `scan_to_m`).
struct solve_row {
    // An empty optional means that there is no height from which compliance holds all the way up
    // to the top of the search. A compliant stretch lower down does not count as a minimum height.
    const char* what;
    choice codes;
    void (*change)(inputs&);
    double eirp;
    std::optional<double> public_m;
    std::optional<double> occupational_m;
};

void PrintTo(const solve_row& row, std::ostream* os) {
    *os << row.what << " (" << row.codes.range << '/' << row.codes.acc << '/' << row.codes.dir
        << ", " << row.eirp << " W)";
}

constexpr std::int64_t scan_to_mm = 80'000;

// Takes `in` by value, so setting h leaves the caller's inputs alone. The EIRP is judged against
// the threshold of the chosen population at that height.
verdict verdict_at(const choice& c, inputs in, double eirp, std::int64_t mm, bool occupational) {
    // Dividing a whole number by 1000 rounds once and gives the same double as the decimal
    // literal, so 16105 becomes exactly 16.105. Multiplying by 0.001 would round twice and could
    // miss it by a bit.
    in.h = static_cast<double>(mm) / 1000.0;
    const assessment a = assess(c, in);
    return judge(a, eirp, occupational ? a.values.eirp_occupational : a.values.eirp_public);
}

class minimum_height : public testing::TestWithParam<solve_row> {};

// Declared ahead because a test below calls it before the definition, which stands with the other
// change functions.
void building_40_m_at_5_m(inputs& in);

// The compliant intervals as a millimetre scan up to scan_to_mm sees them.
std::vector<height_interval> scanned(const choice& c, const inputs& in, double eirp,
                                     bool occupational) {
    std::vector<height_interval> found;
    bool inside = false;
    // Starts at 3001 because h = 3 m itself breaks the bound h > 3 m. The end is included, so an
    // interval still open there closes at 80.0, the value cut_to_scan uses.
    for (std::int64_t mm = 3001; mm <= scan_to_mm; ++mm) {
        const bool ok = verdict_at(c, in, eirp, mm, occupational) == verdict::compliant;
        const double h = static_cast<double>(mm) / 1000.0;
        // A compliant height after a non-compliant one opens an interval with both ends on it;
        // later compliant heights only move the upper end. A single compliant millimetre therefore
        // gives from_m equal to to_m.
        if (ok && !inside) {
            found.push_back({h, h});
        }
        if (ok) {
            found.back().to_m = h;
        }
        inside = ok;
    }
    return found;
}

// The solver's intervals cut at the scan's end.
std::vector<height_interval> cut_to_scan(std::vector<height_interval> intervals) {
    const double end = static_cast<double>(scan_to_mm) / 1000.0;
    // Intervals that begin past the end go first. The rest are ascending and disjoint, so the last
    // one alone can reach across the end and need shortening. For answers beyond 80 m both this
    // list and the scan are empty.
    std::erase_if(intervals, [&](const height_interval& i) { return i.from_m > end; });
    if (!intervals.empty()) {
        intervals.back().to_m = std::min(intervals.back().to_m, end);
    }
    return intervals;
}

TEST_P(minimum_height, is_exact_at_its_answer) {
    const solve_row& row = GetParam();
    inputs in = reference_inputs();
    row.change(in);
    const minimum_heights got = solve_minimum_height(row.codes, in, row.eirp);
    EXPECT_EQ(got.public_m, row.public_m);
    EXPECT_EQ(got.occupational_m, row.occupational_m);
    const compliant_heights all = solve_compliant_heights(row.codes, in, row.eirp);
    for (const bool occupational : {false, true}) {
        const std::vector<height_interval>& intervals =
            occupational ? all.occupational_m : all.public_m;
        // Every compliant millimetre the scan finds, and none else.
        EXPECT_EQ(cut_to_scan(intervals), scanned(row.codes, in, row.eirp, occupational))
            << "occupational " << occupational;
        for (const height_interval& i : intervals) {
            // Recovers the whole millimetre from the double. Dividing it by 1000 again must give
            // back the same bits, which proves that the end lies on the grid and is not a raw root
            // of the formula.
            const auto lo = static_cast<std::int64_t>(std::llround(i.from_m * 1000.0));
            const auto hi = static_cast<std::int64_t>(std::llround(i.to_m * 1000.0));
            EXPECT_EQ(static_cast<double>(lo) / 1000.0, i.from_m) << "not on the grid";
            EXPECT_EQ(static_cast<double>(hi) / 1000.0, i.to_m) << "not on the grid";
            EXPECT_EQ(verdict_at(row.codes, in, row.eirp, lo, occupational), verdict::compliant);
            EXPECT_EQ(verdict_at(row.codes, in, row.eirp, hi, occupational), verdict::compliant);
            // 3001 is the first grid height above 3 m. An interval that starts there is limited by
            // the bound on h, not by the threshold.
            if (lo > 3001) {
                EXPECT_EQ(verdict_at(row.codes, in, row.eirp, lo - 1, occupational),
                          verdict::assess_further);
            }
            // 1'000'000'000 mm is 1 000 000 m. An interval that ends there is cut off by the top
            // of the search, so the next millimetre may well be compliant too.
            if (hi < 1'000'000'000) {
                EXPECT_EQ(verdict_at(row.codes, in, row.eirp, hi + 1, occupational),
                          verdict::assess_further);
            }
        }
        // The minimum height holds from there up.
        const std::optional<double> h = occupational ? got.occupational_m : got.public_m;
        if (h) {
            // ASSERT leaves the test function on failure, which keeps back() from being called on
            // an empty vector.
            ASSERT_FALSE(intervals.empty());
            EXPECT_EQ(intervals.back().from_m, *h);
            EXPECT_EQ(intervals.back().to_m, max_solved_height_m);
        }
    }
}

TEST(compliant_heights, show_the_gap_below_the_building) {
    // Pd^2 falls until h = h' = 40 m: compliant low down, then not near h', then again.
    inputs in = reference_inputs();
    building_40_m_at_5_m(in);
    const compliant_heights got = solve_compliant_heights({1, 3, 1}, in, 5000);
    ASSERT_EQ(got.public_m.size(), 2U);
    // 5000 / (8 pi) = 198.94, whose root is 14.105; adding 2 m gives 16.105 m. Below the building
    // the u squared term therefore decides where compliance begins, and the falling Pd squared
    // term decides where it ends.
    EXPECT_EQ(got.public_m[0].from_m, 16.105);
    EXPECT_LT(got.public_m[0].to_m, 40.0);
    EXPECT_EQ(got.public_m[1], (height_interval{50.773, max_solved_height_m}));
    // The solver must report the start of the last interval, not the 16.105 m where compliance
    // first appears.
    EXPECT_EQ(solve_minimum_height({1, 3, 1}, in, 5000).public_m, 50.773);
}

TEST(compliant_heights, a_minimum_height_means_from_there_up) {
    // Range 2 at 900 MHz, a building of 20 m at 5 m, 6 000 W: compliant low down for workers,
    // but not at 16, 20 or 24 m; the minimum height lies above all of them.
    inputs in = reference_inputs();
    // For workers the u squared term alone would allow 6000 W from about 6.61 m: 6000 / 5 / (900
    // pi / 50) = 21.22, with root 4.607, plus 2 m. The building term then breaks compliance around
    // h' = 20 m.
    in.f = 900;
    in.h2 = 20;
    in.d = 5;
    const choice c{2, 3, 1};
    const minimum_heights got = solve_minimum_height(c, in, 6000);
    ASSERT_TRUE(got.occupational_m.has_value());
    EXPECT_GT(*got.occupational_m, 24.0);
    // 16 m and 24 m lie 4 m either side of h' = 20 m, so the gap is probed below, at and above the
    // building height.
    for (const std::int64_t mm : {16'000, 20'000, 24'000}) {
        EXPECT_EQ(verdict_at(c, in, 6000, mm, true), verdict::assess_further) << mm;
    }
    EXPECT_GT(solve_compliant_heights(c, in, 6000).occupational_m.size(), 1U);
}

// For rows that use the reference inputs unchanged; `change` is called without a null check, so
// each row needs a function.
void as_given(inputs&) {}

// Puts the dip of Pd squared at h = 40 m, well inside the 80 m scan, so that the intervals can
// split in two.
void building_40_m_at_5_m(inputs& in) {
    in.h2 = 40;
    in.d = 5;
}
// Moves the switch of accessibility 4 to u = 15, that is h = 17 m. The row that uses it answers
// 17.451 m, just above the switch.
void area_15_m(inputs& in) {
    in.a = 15;
}
// Far below the 400 MHz that range 2 requires. The note does not depend on h, so even 1 W has no
// compliant height.
void spreadsheet_frequency(inputs& in) {
    in.f = 1.8;
}
void beam_angle_0(inputs& in) {
    in.alpha = 0;
    in.obw = 0;
}

// The public threshold of the dipole cell of range 1 at a given height.
double dipole_threshold_at(double h) {
    inputs in;
    in.h = h;
    return compute_thresholds({1, 1, 1}, in).eirp_public;
}

// Compliant at the answer and not 1 mm below, in all 33 cells.
TEST(minimum_heights, are_exact_in_every_cell) {
    for (const choice& c : all_cells()) {
        // The building variant adds the cases where Pd squared falls and rises again, so a minimum
        // height taken from the wrong side of the gap would show up.
        for (void (*change)(inputs&) : {&as_given, &building_40_m_at_5_m}) {
            inputs in = reference_inputs();
            change(in);
            for (const double eirp : {1000.0, 20000.0, 200000.0}) {
                const minimum_heights got = solve_minimum_height(c, in, eirp);
                for (const bool occupational : {false, true}) {
                    const auto h = occupational ? got.occupational_m : got.public_m;
                    // No minimum is a proper result here. At accessibility 2, for example, the
                    // constant term caps the threshold whatever the height.
                    if (!h) {
                        continue;
                    }
                    const auto mm = static_cast<std::int64_t>(std::llround(*h * 1000.0));
                    EXPECT_EQ(verdict_at(c, in, eirp, mm, occupational), verdict::compliant);
                    // For an answer of 3.001 m the height below is 3.000 m, which the bound h > 3
                    // m rules out, so this holds at the bottom of the grid as well.
                    EXPECT_EQ(verdict_at(c, in, eirp, mm - 1, occupational),
                              verdict::assess_further)
                        << c.range << '/' << c.acc << '/' << c.dir << ' ' << eirp << " W";
                }
            }
        }
    }
}

// Each population's compliant intervals by a scan of every millimetre from 3.001 m to
// `to_mm`, with the formulas' judge for inputs that carry no note.
compliant_heights brute_scan(const choice& c, inputs in, double eirp, std::int64_t to_mm) {
    compliant_heights found;
    // Index 0 is the public, index 1 the occupational population. Each keeps its own state, so one
    // threshold computation per height serves both.
    bool inside[2] = {false, false};
    for (std::int64_t mm = 3001; mm <= to_mm; ++mm) {
        in.h = static_cast<double>(mm) / 1000.0;
        const thresholds t = compute_thresholds(c, in);
        // Stands in for the checks judge makes. A finite occupational threshold, five times the
        // public one, implies a finite public one, and not-a-number fails both tests.
        const bool usable_pair = std::isfinite(t.eirp_occupational) && t.eirp_public > 0.0;
        for (const int p : {0, 1}) {
            std::vector<height_interval>& out = p == 0 ? found.public_m : found.occupational_m;
            const bool ok = usable_pair && eirp <= (p == 0 ? t.eirp_public : t.eirp_occupational);
            if (ok && !inside[p]) {
                out.push_back({in.h, in.h});
            }
            if (ok) {
                out.back().to_m = in.h;
            }
            inside[p] = ok;
        }
    }
    return found;
}

// EIRPs that put an interval's end exactly on a millimetre (the threshold there, public or
// occupational) or just past one, in every cell, with the building and the area edge inside
// the scan: the solver's closed forms land on the same millimetres as the scan.
TEST(compliant_heights, match_a_millimetre_scan_at_interval_edges) {
    // 24 m keeps this affordable, at 21 000 heights for each of the 33 x 2 x 2 x 3 = 396 scans,
    // and still covers both sides of h' = 20 m and of the switch at 12 m.
    constexpr std::int64_t to_mm = 24'000;
    const auto cut = [](std::vector<height_interval> intervals) {
        const double end = static_cast<double>(to_mm) / 1000.0;
        std::erase_if(intervals, [&](const height_interval& i) { return i.from_m > end; });
        if (!intervals.empty()) {
            intervals.back().to_m = std::min(intervals.back().to_m, end);
        }
        return intervals;
    };
    for (const choice& c : all_cells()) {
        for (const bool near : {false, true}) {
            inputs in = reference_inputs();
            if (near) {
                in.h2 = 20; // Pd falls to h = 20 m
                in.d = 5;
                in.a = 10; // accessibility 4 switches formula at h = 12 m
            }
            // In the near variant 4.567 m lies below the switch at 12 m, and 14.321 m lies above
            // it but still on the falling side of Pd.
            for (const std::int64_t edge_mm : {4'567, 14'321}) {
                inputs at = in;
                at.h = static_cast<double>(edge_mm) / 1000.0;
                const thresholds t = compute_thresholds(c, at);
                // At cell 1/1/1 and 4.567 m the public threshold is 8 pi x 2.567^2 = 165.61 W.
                // That EIRP must start the public interval at 4.567 m and the next double above it
                // at 4.568 m. The third value does the same for the occupational edge.
                for (const double eirp :
                     {t.eirp_public, std::nextafter(t.eirp_public, inf), t.eirp_occupational}) {
                    const compliant_heights got = solve_compliant_heights(c, in, eirp);
                    const compliant_heights want = brute_scan(c, in, eirp, to_mm);
                    EXPECT_EQ(cut(got.public_m), want.public_m)
                        << c.range << '/' << c.acc << '/' << c.dir << ' ' << eirp << " W";
                    EXPECT_EQ(cut(got.occupational_m), want.occupational_m)
                        << c.range << '/' << c.acc << '/' << c.dir << ' ' << eirp << " W";
                }
            }
        }
    }
}

// Most answers follow from one term. In the dipole row 5000 / 5 / (8 pi) = 39.79, with root 6.308,
// so workers comply from 8.308 m. Zero EIRP gives 3.001 m, the lowest grid height. 1e20 W fails
// because even at 1 000 000 m the public threshold is only about 2.5e13 W. In the last row the
// occupational u is the public 999997.5 divided by the root of 5, or 447212.4775, and adding 2 m
// and rounding up to the millimetre gives 447214.478 m.
INSTANTIATE_TEST_SUITE_P(
    cells, minimum_height,
    testing::Values(
        // clang-format off
        solve_row{"dipole", {1, 1, 1}, as_given, 5000, 16.105, 8.308},
        // The threshold itself at a grid height: that height, not the next.
        solve_row{"EIRP at the threshold of 16.105 m", {1, 1, 1}, as_given,
                  dipole_threshold_at(16.105), 16.105, 8.308},
        solve_row{"zero EIRP", {3, 1, 1}, as_given, 0, 3.001, 3.001},
        solve_row{"beam", {1, 1, 2}, as_given, 5000, 9.317, 5.272},
        solve_row{"pencil beam", {1, 1, 3}, as_given, 30000, 19.922, 10.015},
        solve_row{"range 2 pencil beam", {2, 1, 3}, as_given, 30000, 13.948, 7.344},
        solve_row{"range 3 beam", {3, 1, 2}, as_given, 100000, 16.633, 8.544},
        // B d^2 = 3 926.99 W whatever h: no height for the public.
        solve_row{"accessibility 2, none for the public", {1, 2, 1}, as_given, 5000,
                  std::nullopt, 8.308},
        solve_row{"accessibility 2, none at all", {1, 2, 2}, as_given, 30000, std::nullopt,
                  std::nullopt},
        solve_row{"accessibility 2, range 2", {2, 2, 1}, as_given, 8000, 13.895, 7.32},
        // Pd^2 falls until h = h' = 40 m, then rises.
        // Compliant from 16.105 m and 8.308 m too, but not near h': not from there up.
        solve_row{"accessibility 3, compliant where Pd falls", {1, 3, 1}, building_40_m_at_5_m,
                  5000, 50.773, 46.171},
        solve_row{"accessibility 3, answer past the gap", {1, 3, 1}, building_40_m_at_5_m,
                  20000, 56.035, 50.058},
        solve_row{"accessibility 3, range 3 pencil beam", {3, 3, 3}, building_40_m_at_5_m,
                  150000, 51.389, 46.647},
        solve_row{"accessibility 3, h' 7", {2, 3, 2}, as_given, 60000, 16.585, 8.523},
        // The first formula holds from u > a = 6 m.
        solve_row{"accessibility 4 below the switch", {1, 4, 1}, as_given, 500, 6.187, 3.001},
        solve_row{"accessibility 4 above the switch", {1, 4, 1}, as_given, 3500, 13.801, 7.228},
        solve_row{"accessibility 4, a 15", {3, 4, 1}, area_15_m, 30000, 17.451, 3.001},
        solve_row{"accessibility 4 beam", {2, 4, 2}, as_given, 40000, 15.796, 8.17},
        solve_row{"accessibility 4 pencil beam", {3, 4, 3}, as_given, 40000, 11.255, 6.139},
        // Notes that no height removes.
        solve_row{"f 1.8 MHz", {2, 1, 1}, spreadsheet_frequency, 1, std::nullopt, std::nullopt},
        solve_row{"beam angle 0", {1, 1, 2}, beam_angle_0, 1, std::nullopt, std::nullopt},
        solve_row{"negative EIRP", {1, 1, 1}, as_given, -5, std::nullopt, std::nullopt},
        solve_row{"not-a-number EIRP", {1, 1, 1}, as_given, nan, std::nullopt, std::nullopt},
        // The top of the search.
        solve_row{"too much for any height", {1, 1, 1}, as_given, 1e20, std::nullopt,
                  std::nullopt},
        solve_row{"just inside the top", {1, 1, 1}, as_given, dipole_threshold_at(999999.5),
                  999999.5, 447214.478} // clang-format on
        ));

} // namespace
} // namespace kestrel
