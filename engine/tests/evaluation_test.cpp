/*
 * Checks how evaluate joins a choice of codes, the inputs, an optional EIRP and its options into
 * one evaluation with notes, verdicts and compliant heights. A frequency given in the options is
 * held against the chosen range, and a mismatch becomes a note that holds back the verdicts and
 * empties the heights. The later tests compare two routes to the same answer: evaluate_into on a
 * reused object against a fresh evaluate, and evaluate_into against solve_compliant_heights. They
 * rely on expect_same or on direct comparison of the lists, so a difference in any compared field
 * shows up with the name of its row.
 */
#include "kestrel/evaluation.hpp"
#include "reference_inputs.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

namespace kestrel {
namespace {

TEST(range_of_frequency, takes_the_precise_range_at_its_limits) {
    // A shared limit goes to range 2: both 400 and 2000 give 2, while 2000.001 gives 3. The outer
    // limits 100 and 300000 are included, and 0 means that no range holds the frequency, not a
    // number among them.
    const std::pair<double, std::int32_t> rows[] = {
        {99.999, 0},   {100, 1},    {399.9, 1},  {400, 2}, {900, 2}, {2000, 2},
        {2000.001, 3}, {300000, 3}, {300001, 0}, {-5, 0},  {0, 0},   {std::nan(""), 0}};
    for (const auto& [f, range] : rows) {
        EXPECT_EQ(range_of_frequency(f), range) << f;
    }
}

// The cells used with these inputs for ranges 1 and 3 need only the height; the other inputs keep
// their defaults.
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
    // The verdicts are still present, but held at assess_further for both groups of people.
    EXPECT_EQ(e.verdicts->public_verdict, verdict::assess_further);
    EXPECT_EQ(e.verdicts->occupational_verdict, verdict::assess_further);
    ASSERT_TRUE(e.compliant.has_value());
    // The lists exist and are empty, which differs from an absent result: the solver was asked
    // for, and no height is offered.
    EXPECT_TRUE(e.compliant->public_m.empty());
    EXPECT_FALSE(e.heights->public_m.has_value());

    // Even 1 W, far below the threshold of about 2 513 W, gets the note. Using at(0) makes a
    // missing note throw, so the test fails instead of reading an element that does not exist.
    EXPECT_EQ(
        evaluate({1, 1, 1}, at_12_m(), 1.0, evaluate_options(false, 2400.0)).result.notes.at(0),
        "f = 2400 MHz lies outside range 1 (100 - 400 MHz)");
}

TEST(evaluate, a_frequency_inside_the_range_changes_nothing) {
    // Both limits of a range count as inside it here: 400 passes for range 1 and 2000 for range 3,
    // although range_of_frequency assigns both to range 2.
    for (const auto& [range, f] : {std::pair{1, 400.0}, {1, 150.0}, {3, 2000.0}, {3, 30000.0}}) {
        const evaluation e = evaluate({range, 1, 1}, at_12_m(), 100.0, evaluate_options(true, f));
        EXPECT_TRUE(e.result.notes.empty()) << range << ' ' << f;
        EXPECT_EQ(e.verdicts->public_verdict, verdict::compliant) << range << ' ' << f;
    }
    // Range 2 reads its frequency from the inputs, with its own note.
    EXPECT_TRUE(evaluate(
                    {2, 1, 1},
                    [] {
                        inputs in = at_12_m();
                        in.f = 900;
                        return in;
                    }(),
                    100.0, evaluate_options(false, 900.0))
                    .result.notes.empty());
}

// Everything an evaluation holds, the numbers to the bit, or a verdict not a number.
void expect_same(const evaluation& got, const evaluation& want, const std::string& what) {
    // Comparing bit patterns lets two equal not-a-number values match and tells -0.0 from 0.0,
    // neither of which == on doubles does.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    EXPECT_EQ(bits(got.result.values.eirp_public), bits(want.result.values.eirp_public)) << what;
    EXPECT_EQ(got.result.notes, want.result.notes) << what;
    EXPECT_EQ(got.eirp_w, want.eirp_w) << what;
    // Presence is asserted before anything is dereferenced. A failed ASSERT leaves only this
    // function, so the calling loop goes on to its next row.
    ASSERT_EQ(got.verdicts.has_value(), want.verdicts.has_value()) << what;
    if (want.verdicts) {
        EXPECT_EQ(got.verdicts->public_verdict, want.verdicts->public_verdict) << what;
        EXPECT_EQ(got.verdicts->occupational_verdict, want.verdicts->occupational_verdict) << what;
        EXPECT_EQ(bits(got.verdicts->ratio_public), bits(want.verdicts->ratio_public)) << what;
    }
    ASSERT_EQ(got.compliant.has_value(), want.compliant.has_value()) << what;
    if (want.compliant) {
        EXPECT_EQ(got.compliant->public_m, want.compliant->public_m) << what;
        EXPECT_EQ(got.compliant->occupational_m, want.compliant->occupational_m) << what;
    }
    ASSERT_EQ(got.heights.has_value(), want.heights.has_value()) << what;
    if (want.heights) {
        EXPECT_EQ(got.heights->public_m, want.heights->public_m) << what;
        EXPECT_EQ(got.heights->occupational_m, want.heights->occupational_m) << what;
    }
}

// A batch evaluates row after row into one evaluation: nothing of a row stays for the next,
// whether that one solves, has no EIRP, names the wrong range or has a note on h.
TEST(evaluate_into, leaves_nothing_of_the_row_before) {
    using testing_values::reference_inputs;
    inputs building = reference_inputs();
    building.h2 = 40;
    building.d = 5;
    inputs low = at_12_m();
    low.h = 2.5;
    struct row {
        const char* what;
        choice codes;
        inputs in;
        std::optional<double> eirp;
        evaluate_options options;
    };
    // The order is part of the test. Rows with much to leave behind come before rows that should
    // hold less: a gap before the wrong range, solved before not solved, a note on h before no
    // EIRP.
    const row rows[] = {
        {"a gap below the building", {1, 3, 1}, building, 5000.0, evaluate_options(true)},
        {"the wrong range", {3, 1, 1}, at_12_m(), 10000.0, evaluate_options(true, 900.0)},
        {"solved", {1, 1, 1}, at_12_m(), 5000.0, evaluate_options(true)},
        {"not solved", {1, 1, 1}, at_12_m(), 5000.0, evaluate_options(false)},
        {"a gap again", {1, 3, 1}, building, 5000.0, evaluate_options(true)},
        {"a note on h", {1, 1, 1}, low, 5000.0, evaluate_options(true)},
        {"no EIRP", {1, 1, 1}, at_12_m(), std::nullopt, evaluate_options(true)},
        {"no height suffices", {1, 2, 1}, reference_inputs(), 5000.0, evaluate_options(true)},
    };
    // Declared outside the loop on purpose: an object made anew for each row could not show
    // leftovers.
    evaluation kept{};
    for (const row& r : rows) {
        evaluate_into(kept, r.codes, r.in, r.eirp, r.options);
        // The expected value comes from a new evaluation of the same row, so no numbers need to be
        // kept here.
        expect_same(kept, evaluate(r.codes, r.in, r.eirp, r.options), r.what);
    }
}

// A row with notes solves as solve_compliant_heights does: over every height when the notes
// are on h or on the threshold, which a height can change, and nowhere when one is on another
// input.
TEST(evaluate, solves_a_row_with_notes_as_the_solver_does) {
    using testing_values::reference_inputs;
    inputs low = reference_inputs();
    low.h = 2.5;
    inputs no_distance = reference_inputs();
    no_distance.d = 0;
    inputs high = reference_inputs();
    high.h = 1e200; // u^2 overflows: an infinite threshold, the inputs themselves fine
    struct row {
        const char* what;
        choice codes;
        inputs in;
        // Whether the solver finds any height at all, for either group; checked first so that two
        // empty lists cannot agree unnoticed.
        bool solved;
    };
    const row rows[] = {
        {"a note on h", {1, 1, 1}, low, true},
        {"a note on d", {1, 2, 1}, no_distance, false},
        {"an infinite threshold", {1, 1, 1}, high, true},
    };
    evaluation kept{};
    for (const row& r : rows) {
        const compliant_heights want = solve_compliant_heights(r.codes, r.in, 5000.0);
        EXPECT_EQ(!want.public_m.empty() || !want.occupational_m.empty(), r.solved) << r.what;
        evaluate_into(kept, r.codes, r.in, 5000.0, evaluate_options(true));
        // Without a note the row would no longer exercise the case it is named for.
        EXPECT_FALSE(kept.result.notes.empty()) << r.what;
        ASSERT_TRUE(kept.compliant.has_value()) << r.what;
        EXPECT_EQ(kept.compliant->public_m, want.public_m) << r.what;
        EXPECT_EQ(kept.compliant->occupational_m, want.occupational_m) << r.what;
    }
}

} // namespace
} // namespace kestrel
