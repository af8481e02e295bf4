// The plot's axis maths on tables of cases: steps, the span and ticks of h, decades, positions
// in the frame and the places its labels may take. Lengths are in arbitrary page units.
#include "plot_axes.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

// Beside Qt's own type, where GoogleTest looks for it.
void PrintTo(const QRectF& r, std::ostream* os) {
    *os << '(' << r.left() << ", " << r.top() << ", " << r.width() << " x " << r.height() << ')';
}

namespace kestrel::plot_axes {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// ---- Steps -------------------------------------------------------------------------------

struct step_case {
    // The step before rounding and the step expected for it.
    double raw;
    double step;
};

// GoogleTest finds this overload through the type's namespace and names a failing case by it
// instead of by its bytes.
void PrintTo(const step_case& c, std::ostream* os) {
    *os << c.raw << " -> " << c.step;
}

class nice_steps : public testing::TestWithParam<step_case> {};

// EXPECT_DOUBLE_EQ allows a few units in the last place, as powers of ten below 1 are not exact in
// binary.
TEST_P(nice_steps, are_one_two_or_five_times_a_power_of_ten_at_least_the_raw_step) {
    const step_case& c = GetParam();
    EXPECT_DOUBLE_EQ(nice_step(c.raw), c.step);
}

// Three of the raw steps are an eighth of a span tested below: 0.875 is (10 - 3) / 8, 2.625 is (24
// - 3) / 8 and 249999.625 is (2e6 - 3) / 8. Their steps of 1, 5 and 5e5 are the ones those spans
// have. A raw step past 5 goes on to the next power of ten, as 7 to 10.
INSTANTIATE_TEST_SUITE_P(
    table, nice_steps,
    testing::Values(step_case{1.0, 1.0}, step_case{1.2, 2.0}, step_case{2.0, 2.0},
                    step_case{2.1, 5.0}, step_case{5.0, 5.0}, step_case{7.0, 10.0},
                    step_case{0.875, 1.0}, step_case{0.03, 0.05}, step_case{2.625, 5.0},
                    step_case{12.5, 20.0}, step_case{249999.625, 500000.0},
                    // A step a rounding above 2 is still 2.
                    step_case{2.0 * (1 + 1e-14), 2.0}, step_case{1e-7 * 3, 5e-7}));

// ---- The span of h -----------------------------------------------------------------------

struct span_case {
    const char* name;
    double h;
    double width;       // of the frame
    double label_width; // of every end label
    // The end and the step expected.
    double to;
    double step;
};

void PrintTo(const span_case& c, std::ostream* os) {
    *os << c.name;
}

class spans : public testing::TestWithParam<span_case> {};

TEST_P(spans, run_from_3_m_past_twice_h_to_a_tick_wide_enough_for_its_label) {
    const span_case& c = GetParam();
    // Every end the function asks a label width for, in order. This shows both how often it
    // measures and that the end it settles on is the last one it measured.
    std::vector<double> ends;
    const h_span s = span_of_h(
        c.h, c.width,
        [&](double end) {
            ends.push_back(end);
            return c.label_width;
        },
        2.0);
    EXPECT_EQ(s.from, 3.0);
    EXPECT_DOUBLE_EQ(s.to, c.to);
    EXPECT_DOUBLE_EQ(s.step, c.step);
    // An assertion rather than an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(ends.empty());
    // Only the end the span would have is measured, at most once a widening.
    EXPECT_LE(ends.size(), 20U);
    EXPECT_DOUBLE_EQ(ends.back(), s.to);
}

// The end is the first tick at or past twice h, and 10 m at least: 12 m needs 24 and ends at 25.
// In the narrow frame the wider step of 10 ends at 30 and is 10 / 27 of 100, about 37, which holds
// the label of 30 and its gap of 2. An h that cannot be shown gives the same span as a low one, 3
// to 10 m.
INSTANTIATE_TEST_SUITE_P(
    table, spans,
    testing::Values(
        span_case{"twelve_metres", 12, 1000, 10, 25, 5},
        span_case{"low_h_still_to_ten", 3, 1000, 10, 10, 1},
        span_case{"h_on_a_tick", 20, 1000, 10, 40, 5},
        // A step of 5 m is 5 / 22 of 100 wide, too narrow for a label of 30 with its gap.
        span_case{"narrow_frame_widens_the_step", 12, 100, 30, 30, 10},
        // 21 alone would fit in 22.7, not with the gap of 2.
        span_case{"the_gap_counts", 12, 100, 21, 30, 10},
        // Twice h a rounding past a tick ends on that tick.
        span_case{"a_rounding_past_a_tick", 12.5 * (1 + 1e-14), 1000, 10, 25, 5},
        span_case{"tall_mast", 1e6, 1000, 10, 2e6, 5e5},
        span_case{"below_3_m_not_shown", 2.9, 1000, 10, 10, 1},
        span_case{"not_a_number_not_shown", nan, 1000, 10, 10, 1},
        span_case{"infinite_not_shown", inf, 1000, 10, 10, 1},
        span_case{"beyond_1e12_not_shown", 1e12, 1000, 10, 10, 1}));

// The label is infinitely wide, so no step can ever satisfy it. The widening has to give up after
// 20 measurements and still return a span that can be drawn: a finite step, an end past twice 12 m
// and that end on a tick.
TEST(spans, end_when_no_step_leaves_room_for_a_label) {
    int measured = 0;
    const h_span s = span_of_h(
        12, 100,
        [&](double) {
            ++measured;
            return inf;
        },
        2.0);
    EXPECT_EQ(measured, 20);
    EXPECT_TRUE(std::isfinite(s.step));
    EXPECT_GE(s.to, 24.0);
    EXPECT_DOUBLE_EQ(std::remainder(s.to, s.step), 0.0);
}

// The lower bound belongs to the range and the upper one does not. Not-a-number fails too, which a
// test written as "not below 3" would let through.
TEST(h_shown, within_3_m_and_1e12_m) {
    for (const double h : {3.0, 12.0, 1e11, 999999999999.0}) {
        EXPECT_TRUE(h_shown(h)) << h;
    }
    for (const double h : {2.999, 0.0, -5.0, 1e12, inf, -inf, nan}) {
        EXPECT_FALSE(h_shown(h)) << h;
    }
}

// ---- Ticks of h --------------------------------------------------------------------------

TEST(h_ticks, fall_on_multiples_of_the_step_up_to_the_end_inner_ones_apart) {
    // `at` and `inner` run in parallel, one entry for each tick. A tick is not inner when it lies
    // on either end of the span.
    struct tick_case {
        h_span span;
        std::vector<double> at;
        std::vector<bool> inner;
    };
    // The first tick is the first multiple of the step at or after 3: with steps of 5 it is 5 and
    // inner, with steps of 1 it is 3 itself and lies on the frame's edge.
    const tick_case cases[] = {
        {{3, 25, 5}, {5, 10, 15, 20, 25}, {true, true, true, true, false}},
        {{3, 10, 1}, {3, 4, 5, 6, 7, 8, 9, 10}, {false, true, true, true, true, true, true, false}},
        {{3, 30, 10}, {10, 20, 30}, {true, true, false}},
        // Summed tenths land a rounding off the end, which still gets its tick.
        {{3, 4, 0.2}, {3, 3.2, 3.4, 3.6, 3.8, 4}, {false, true, true, true, true, false}},
    };
    for (const tick_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.span.from << " to " << c.span.to << " by " << c.span.step);
        const std::vector<h_tick> ticks = h_ticks(c.span);
        // The lengths have to agree before the loop below may index all three lists by i.
        ASSERT_EQ(ticks.size(), c.at.size());
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_NEAR(ticks[i].at, c.at[i], 1e-9) << i;
            EXPECT_EQ(ticks[i].inner, c.inner[i]) << i;
        }
    }
    // No step is no ticks rather than a loop without end.
    for (const double step : {0.0, -1.0, nan}) {
        EXPECT_TRUE(h_ticks({3, 10, step}).empty()) << step;
    }
}

// ---- Values and decades ------------------------------------------------------------------

TEST(values_of, take_only_positive_finite_values_and_say_when_one_was_left_out) {
    // One value of each curve is unusable, a zero in one and a not-a-number in the other. The span
    // comes from the remaining ones of both curves, 1 to 100.
    curves c;
    c.h = {3, 4, 5};
    c.pub = {1, 0, 100};
    c.occ = {5, nan, 50};
    value_span v = values_of(c);
    EXPECT_EQ(v.lo, 1);
    EXPECT_EQ(v.hi, 100);
    EXPECT_TRUE(v.some_hidden);

    c.pub = {2, 3, 4};
    c.occ = {10, 15, 20};
    v = values_of(c);
    EXPECT_EQ(v.lo, 2);
    EXPECT_EQ(v.hi, 20);
    EXPECT_FALSE(v.some_hidden);
    // Taking single values keeps to the same rule: infinity and -1 leave the span alone, and only
    // the last call raises the top, from 20 to 1e6.
    v.take(inf);
    v.take(-1);
    v.take(1e6);
    EXPECT_EQ(v.hi, 1e6);

    // With nothing usable in either curve the span is empty, but it still says that values were
    // left out.
    c.pub = {0, inf, -1};
    c.occ = {nan, 0, -inf};
    v = values_of(c);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(v.some_hidden);
}

struct decade_case {
    const char* name;
    double lo_value, hi_value;
    // The expected ends, as exponents of ten.
    double lo, hi;
    bool clipped;
};

void PrintTo(const decade_case& c, std::ostream* os) {
    *os << c.name;
}

class decade_ranges : public testing::TestWithParam<decade_case> {};

TEST_P(decade_ranges, hold_every_value_off_the_frame_within_twelve_decades) {
    const decade_case& c = GetParam();
    // Fed value by value, as from a curve. Equal bounds in a case make a span of one value.
    value_span v;
    v.take(c.lo_value);
    v.take(c.hi_value);
    const decades d = decades_of(v);
    EXPECT_EQ(d.lo, c.lo);
    EXPECT_EQ(d.hi, c.hi);
    EXPECT_EQ(d.clipped_below, c.clipped);
    // The number of decades is the distance between the ends, so a range from 2 to 6 counts 4 and
    // not 5.
    EXPECT_EQ(d.count(), static_cast<int>(c.hi - c.lo));
}

INSTANTIATE_TEST_SUITE_P(
    table, decade_ranges,
    testing::Values(decade_case{"two_and_a_half_decades", 300, 141036, 2, 6, false},
                    // A power of ten at the top is the top, not a decade below another.
                    decade_case{"top_on_a_power_of_ten", 500, 1e6, 2, 6, false},
                    // At the bottom it gets room below it.
                    decade_case{"bottom_on_a_power_of_ten", 1000, 5000, 2, 4, false},
                    decade_case{"one_value_just_over_a_power", 1.05, 1.05, -1, 1, false},
                    decade_case{"one_value", 1.3, 1.3, 0, 1, false},
                    decade_case{"one_power_of_ten", 10, 10, 0, 1, false},
                    // A product a rounding above a power of ten is still below it.
                    decade_case{"a_rounding_above_a_power_of_ten", 500, 1e6 * (1 + 4e-15), 2, 6,
                                false},
                    decade_case{"twelve_decades_whole", 5e-10, 1e2, -10, 2, false},
                    decade_case{"twenty_two_decades_cut_to_twelve", 1e-20, 1e2, -10, 2, true},
                    decade_case{"near_the_top_of_the_doubles", 1e300, 1.7e308, 299, 309, false},
                    decade_case{"below_one", 0.002, 0.04, -3, -1, false}));

// An empty span still gives one decade, so that a frame can be drawn with nothing in it.
TEST(decade_ranges, without_values_are_the_decade_from_one) {
    const decades d = decades_of(value_span{});
    EXPECT_EQ(d.lo, 0);
    EXPECT_EQ(d.hi, 1);
    EXPECT_FALSE(d.clipped_below);
}

// ---- Positions ---------------------------------------------------------------------------

// A frame 400 wide and 200 high from (100, 50), h from 3 to 25 m, 100 W to 1 MW.
axis_map example_map() {
    // On this map a metre is 400 / 22 wide, about 18.2, and a decade is 50 high; the numbers in
    // the tests below follow from these two.
    axis_map m;
    m.frame = QRectF(100, 50, 400, 200);
    m.span = {3, 25, 5};
    m.range = {2, 6, false};
    return m;
}

TEST(axis_map, puts_h_linearly_and_thresholds_logarithmically_in_the_frame) {
    const axis_map m = example_map();
    const struct {
        // 14 m is halfway along the 22 m and so lands at 300. An h of 0 falls left of the frame:
        // the map does not hold positions to the frame, and whoever draws has to clip them.
        double h, x;
    } xs[] = {{3, 100}, {25, 500}, {14, 300}, {8.5, 200}, {0, 100 - (3.0 / 22 * 400)}};
    for (const auto& c : xs) {
        EXPECT_DOUBLE_EQ(m.x(c.h), c.x) << c.h;
    }
    const struct {
        // y grows downwards, so 100 W lies on the bottom edge at 250 and 1 MW on the top edge at
        // 50. 1e8 is two decades further up, at -50, outside the frame.
        double v, y;
    } ys[] = {{100, 250}, {1e6, 50}, {1e4, 150}, {1e3, 200}, {1e8, -50}};
    for (const auto& c : ys) {
        EXPECT_DOUBLE_EQ(m.y(c.v), c.y) << c.v;
    }
}

TEST(start_labelled, when_the_first_tick_is_far_enough_from_the_start) {
    // That distance is about 36.4, so a need of 36 is met and one of 37 is not.
    axis_map m = example_map();
    // The first tick, 5 m, is 2 / 22 of 400 from the start.
    EXPECT_TRUE(start_labelled(m, 36.0));
    EXPECT_FALSE(start_labelled(m, 37.0));
    // The tick already carries a label at that place, so the start gets none even when no distance
    // at all is asked for.
    m.span = {3, 10, 1}; // a tick on the start itself
    EXPECT_FALSE(start_labelled(m, 0.0));
}

TEST(decade_lines, label_every_decade_while_labels_stay_apart) {
    // `labelled` is listed from the bottom line upwards, and `minor` says whether the lines
    // between the decades are expected.
    struct lines_case {
        decades range;
        double frame_height;
        double label_height;
        std::vector<bool> labelled; // bottom up
        bool minor;
    };
    // In the second case a decade is 10 high, just as high as a label: labels that would touch are
    // too close, so every second one is left out. In the fifth, labels of 20 on decades of 10 need
    // three decades for the same reason. Up to six decades have minor lines, seven and more do
    // not, however high the frame is.
    const lines_case cases[] = {
        {{0, 3, false}, 300, 10, {true, true, true, true}, true},
        {{0, 6, false}, 60, 10, {true, false, true, false, true, false, true}, true},
        {{-4, 3, false}, 700, 10, {true, true, true, true, true, true, true, true}, false},
        // Every second, counted from the top.
        {{0, 7, false}, 70, 10, {false, true, false, true, false, true, false, true}, false},
        // Every third, counted from the top.
        {{0, 12, false},
         120,
         20,
         {true, false, false, true, false, false, true, false, false, true, false, false, true},
         false},
        {{0, 2, false}, 200, 0, {true, true, true}, true},
    };
    for (const lines_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.lo << " to " << c.range.hi << " in "
                                        << c.frame_height << ", labels " << c.label_height);
        const QRectF frame(10, 20, 300, c.frame_height);
        const std::vector<decade_line> lines = decade_lines(c.range, frame, c.label_height);
        ASSERT_EQ(lines.size(), c.labelled.size());
        // The height of one decade, from which the expected place of each line is reckoned upwards
        // from the frame's bottom.
        const double decade = c.frame_height / c.range.count();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const decade_line& l = lines[k];
            EXPECT_EQ(l.exponent, c.range.lo + static_cast<double>(k));
            EXPECT_DOUBLE_EQ(l.y, frame.bottom() - (static_cast<double>(k) * decade)) << k;
            // The lowest and the highest line lie on the frame itself, so they are no grid lines.
            EXPECT_EQ(l.grid, k > 0 && k + 1 < lines.size()) << k;
            EXPECT_EQ(l.labelled, c.labelled[k]) << k;
            const bool top = k + 1 == lines.size();
            // Eight minor lines, for 2 to 9 times the power, above each line but the top one,
            // which has no decade over it.
            ASSERT_EQ(l.minor.size(), c.minor && !top ? 8U : 0U) << k;
            for (std::size_t m = 0; m < l.minor.size(); ++m) {
                // The first minor line, m = 0, stands for 2 times the power and lies log10(2),
                // about 0.30, of a decade above its line.
                const double above = std::log10(static_cast<double>(m + 2)) * decade;
                EXPECT_NEAR(l.minor[m], l.y - above, 1e-9) << k << ' ' << m;
            }
        }
    }
}

TEST(decade_lines, beyond_a_hundredth_to_a_million_are_powers_of_ten) {
    // The range starts at -5, so index 3 is the exponent -2 and index 11 the exponent 6, the two
    // last ones written out in full.
    const std::vector<decade_line> lines = decade_lines({-5, 7, true}, QRectF(0, 0, 10, 1200), 10);
    for (const decade_line& l : lines) {
        EXPECT_EQ(l.power_form, l.exponent < -2 || l.exponent > 6) << l.exponent;
    }
    EXPECT_TRUE(lines.front().power_form); // 10^-5
    EXPECT_FALSE(lines[3].power_form);     // 0.01
    EXPECT_FALSE(lines[11].power_form);    // 1 000 000
    EXPECT_TRUE(lines.back().power_form);  // 10^7
}

// ---- Places of labels --------------------------------------------------------------------

// A straight curve on the example map: y = 250 - (x - 100) / 2, sampled every 0.1 m.
curves rising_curve() {
    curves c;
    // Counted in whole tenths, so no rounding adds up over the 221 samples and the last one falls
    // on 25 m.
    for (int i = 0; i <= 220; ++i) {
        const double h = 3 + (i / 10.0);
        c.h.push_back(h);
        // The exponent rises evenly from 2 to 6 over the span, which makes the curve a straight
        // line on the logarithmic axis.
        c.pub.push_back(std::pow(10.0, 2 + ((h - 3) / 22 * 4)));
        c.occ.push_back(0); // never drawn, never in the way
    }
    return c;
}

TEST(crosses_a_line, within_the_clearance_of_h_the_eirp_or_a_curve) {
    const axis_map m = example_map();
    const curves c = rising_curve();
    // An h_x or eirp_y of -HUGE_VAL puts that line out of reach, so that each case tests a single
    // line.
    const struct {
        const char* name;
        QRectF box;
        double h_x, eirp_y;
        bool crosses;
    } cases[] = {
        {"clear", QRectF(120, 60, 40, 10), -HUGE_VAL, -HUGE_VAL, false},
        {"across_h", QRectF(120, 60, 40, 10), 150, -HUGE_VAL, true},
        {"h_within_clearance", QRectF(120, 60, 40, 10), 161, -HUGE_VAL, true},
        {"h_beyond_clearance", QRectF(120, 60, 40, 10), 163, -HUGE_VAL, false},
        {"eirp_within_clearance", QRectF(120, 60, 40, 10), -HUGE_VAL, 71.5, true},
        {"eirp_beyond_clearance", QRectF(120, 60, 40, 10), -HUGE_VAL, 72.5, false},
        // At x 300 the curve is at y 150.
        {"on_the_curve", QRectF(290, 145, 20, 10), -HUGE_VAL, -HUGE_VAL, true},
        {"under_the_curve", QRectF(290, 200, 20, 10), -HUGE_VAL, -HUGE_VAL, false},
    };
    // The clearance is 2. The first boxes run from x 120 to 160 and y 60 to 70, so a vertical line
    // at 161 is too near and one at 163 is not; 71.5 and 72.5 do the same for the horizontal line.
    for (const auto& k : cases) {
        EXPECT_EQ(crosses_a_line(k.box, 2.0, k.h_x, k.eirp_y, c, m), k.crosses) << k.name;
    }
}

TEST(choose_place, first_clear_of_lines_and_labels_else_first_clear_of_labels) {
    // The three places stand in a row without touching each other; the one called outside reaches
    // to 115, past the right edge.
    const QRectF inside(0, 0, 100, 100);
    const QRectF a(10, 10, 20, 10);
    const QRectF b(40, 10, 20, 10);
    const QRectF c(70, 10, 20, 10);
    const QRectF outside(95, 10, 20, 10);
    // Makes the test for crossing lines from a list of boxes. The inner lambda holds its own copy
    // of the list, so it stays valid after the outer one has returned.
    const auto crossing = [](std::vector<QRectF> lines) {
        return [lines](const QRectF& box) {
            return std::find(lines.begin(), lines.end(), box) != lines.end();
        };
    };
    // `places` is in order of preference. When each place crosses a line, the first one clear of
    // labels is taken after all; a place over a label or outside is never chosen. The label from
    // 15 to 65 lies over both a and b, which leaves c.
    const struct {
        const char* name;
        std::vector<QRectF> places, taken, crossing;
        std::optional<QRectF> chosen;
    } cases[] = {
        {"first", {a, b, c}, {}, {}, a},
        {"first_clear_of_lines", {a, b, c}, {}, {a}, b},
        {"every_place_crosses", {a, b, c}, {}, {a, b, c}, a},
        {"taken_and_outside_passed", {outside, a, b, c}, {QRectF(15, 15, 50, 2)}, {}, c},
        {"over_a_line_rather_than_a_label", {a, b}, {QRectF(15, 15, 5, 2)}, {b}, b},
        // Boxes that only touch do not overlap.
        {"touching_a_label", {a}, {QRectF(30, 10, 5, 5)}, {}, a},
        {"none_left", {a, outside}, {a}, {}, std::nullopt},
        {"no_places", {}, {}, {}, std::nullopt},
    };
    // The empty optional takes part in the comparison, so the cases without a place need no check
    // of their own.
    for (const auto& k : cases) {
        EXPECT_EQ(choose_place(k.places, inside, k.taken, crossing(k.crossing)), k.chosen)
            << k.name;
    }
}

TEST(places, beside_the_h_line_right_then_left_downwards_while_they_fit) {
    const QRectF frame(0, 0, 100, 50);
    // The line stands at x 40 and the label is 20 by 10, with a gap of 1 to the line and 1 to the
    // frame. On the right it starts at 41, on the left at 40 - 1 - 20 = 19. The tops go down by a
    // label's height from 1 to 31, as one at 41 would end at 51, below the frame.
    const std::vector<QRectF> p = places_beside_vertical(frame, 40, 20, 10, 1, 1);
    const std::vector<QRectF> expected = {
        {41, 1, 20, 10},  {19, 1, 20, 10},  {41, 11, 20, 10}, {19, 11, 20, 10},
        {41, 21, 20, 10}, {19, 21, 20, 10}, {41, 31, 20, 10}, {19, 31, 20, 10},
    };
    EXPECT_EQ(p, expected);
    // A frame just as high as the label has no room for the gaps, and a label without height gets
    // no places either.
    EXPECT_TRUE(places_beside_vertical(QRectF(0, 0, 100, 10), 40, 20, 10, 1, 1).empty());
    EXPECT_TRUE(places_beside_vertical(frame, 40, 20, 0, 1, 1).empty());
}

TEST(places, along_the_eirp_line_over_then_under_across_the_frame) {
    const QRectF frame(0, 0, 100, 50);
    const std::vector<QRectF> p = places_along_horizontal(frame, 30, 20, 10, 1, 2);
    ASSERT_EQ(p.size(), 10U);
    // Five places spread evenly from 2 to 100 - 2 - 20 = 78, so 19 apart. At each one the place
    // over the line, with its top at 30 - 1 - 10 = 19, comes before the one under it at 31.
    const double lefts[] = {2, 21, 40, 59, 78};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p[2 * i], QRectF(lefts[i], 19, 20, 10)) << i;
        EXPECT_EQ(p[(2 * i) + 1], QRectF(lefts[i], 31, 20, 10)) << i;
    }
    // The last place keeps the same distance from the right edge as the first does from the left.
    EXPECT_EQ(p.back().right(), frame.right() - 2);
}

TEST(places, by_a_curve_under_or_over_it_across_the_label_and_not_where_it_breaks) {
    const axis_map m = example_map();
    curves c = rising_curve();
    const double width = 40;
    const double height = 10;
    const double gap = 2;
    // Under: below the lowest point of the curve over the box and the gap each side, which on
    // a rising curve is at the left; over: above the highest, at the right.
    const double ats[] = {0.80, 0.62, 0.44, 0.26, 0.08, 0.9};
    // The straight line that rising_curve draws on this map, without the sampling.
    const auto y_at = [](double x) { return 250 - ((x - 100) / 2); };
    for (const bool under : {true, false}) {
        SCOPED_TRACE(under ? "under" : "over");
        const std::vector<QRectF> p = places_by_curve(m, c.h, c.pub, under, width, height, gap);
        ASSERT_EQ(p.size(), 6U);
        for (std::size_t i = 0; i < 6; ++i) {
            const double left = 100 + (ats[i] * (400 - width));
            // The samples are 400 / 220 apart: the extreme is within one of the box's reach.
            const double reach = under ? y_at(left - gap) : y_at(left + width + gap);
            // Takes the gap off the box's near edge again, which gives the height of the curve
            // that the place was reckoned from.
            const double extreme = under ? p[i].top() - gap : p[i].bottom() + gap;
            EXPECT_DOUBLE_EQ(p[i].left(), left) << i;
            EXPECT_EQ(p[i].size(), QSizeF(width, height)) << i;
            // Half a sample's distance, as the curve rises by 1 over 2 across: about 0.91, and a
            // little for rounding.
            EXPECT_NEAR(extreme, reach, 400.0 / 220 / 2 + 1e-9) << i;
        }
    }
    // A break within the reach of the box at 0.44 (x 258.4 to 298.4), of no other.
    for (std::size_t i = 0; i < c.h.size(); ++i) {
        const double x = m.x(c.h[i]);
        // With its gap that box reaches from 256.4 to 300.4 and so meets the broken samples. Its
        // neighbour at 0.26 ends at 235.6 and the one at 0.62 starts at 321.2, both clear of them.
        if (x > 250 && x < 260) {
            c.pub[i] = nan;
        }
    }
    const std::vector<QRectF> p = places_by_curve(m, c.h, c.pub, true, width, height, gap);
    // One place fewer than before; the loop below makes sure that it is the broken one that is
    // gone.
    ASSERT_EQ(p.size(), 5U);
    for (const QRectF& box : p) {
        EXPECT_NE(box.left(), 100 + (0.44 * (400 - width))) << testing::PrintToString(box);
    }
    // This curve is zero throughout, has no point on a logarithmic axis and so offers no place for
    // a label.
    EXPECT_TRUE(places_by_curve(m, c.h, c.occ, true, width, height, gap).empty());
}

} // namespace
} // namespace kestrel::plot_axes
