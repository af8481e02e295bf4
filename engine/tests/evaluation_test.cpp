#include "kestrel/evaluation.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace kestrel {
namespace {

TEST(range_of_frequency, takes_the_precise_range_at_its_limits) {
    const std::pair<double, std::int32_t> rows[] = {
        {99.999, 0},   {100, 1},    {399.9, 1},  {400, 2}, {900, 2}, {2000, 2},
        {2000.001, 3}, {300000, 3}, {300001, 0}, {-5, 0},  {0, 0},   {std::nan(""), 0}};
    for (const auto& [f, range] : rows) {
        EXPECT_EQ(range_of_frequency(f), range) << f;
    }
}

inputs at_12_m() {
    inputs in;
    in.h = 12;
    return in;
}

TEST(evaluate, a_frequency_outside_the_range_is_a_note_that_stops_compliance) {
    // Range 3's threshold (12 566 W) would pass 10 000 W; at 900 MHz it is 5 654 W.
    const evaluation e = evaluate({3, 1, 1}, at_12_m(), 10000.0, evaluate_options(true, 900.0));
    ASSERT_EQ(e.result.notes.size(), 1U);
    EXPECT_EQ(e.result.notes[0], "f = 900 MHz lies outside range 3 (2 000 - 300 000 MHz)");
    ASSERT_TRUE(e.verdicts.has_value());
    EXPECT_EQ(e.verdicts->public_verdict, verdict::assess_further);
    EXPECT_EQ(e.verdicts->occupational_verdict, verdict::assess_further);
    ASSERT_TRUE(e.compliant.has_value());
    EXPECT_TRUE(e.compliant->public_m.empty());
    EXPECT_FALSE(e.heights->public_m.has_value());

    EXPECT_EQ(evaluate({1, 1, 1}, at_12_m(), 1.0, evaluate_options(false, 2400.0)).result.notes.at(0),
              "f = 2400 MHz lies outside range 1 (100 - 400 MHz)");
}

TEST(evaluate, a_frequency_inside_the_range_changes_nothing) {
    for (const auto& [range, f] : {std::pair{1, 400.0}, {1, 150.0}, {3, 2000.0}, {3, 30000.0}}) {
        const evaluation e = evaluate({range, 1, 1}, at_12_m(), 100.0, evaluate_options(true, f));
        EXPECT_TRUE(e.result.notes.empty()) << range << ' ' << f;
        EXPECT_EQ(e.verdicts->public_verdict, verdict::compliant) << range << ' ' << f;
    }
    // Range 2 reads its frequency from the inputs, with its own note.
    EXPECT_TRUE(evaluate({2, 1, 1},
                         [] {
                             inputs in = at_12_m();
                             in.f = 900;
                             return in;
                         }(),
                         100.0, evaluate_options(false, 900.0))
                    .result.notes.empty());
}

} // namespace
} // namespace kestrel
