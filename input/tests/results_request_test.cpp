/*
 * Runs whole result requests against a fake window and compares the log of what the user would
 * see. A test fills the boxes of a fake_view, and the local results_request hands their texts and
 * states to the library, applies the returned events in order and computes thresholds if the
 * outcome has values. The log therefore fixes both the wording and the order of messages, rewrites
 * and results. Other tests call the library directly, to look at single readings or at the rules
 * for which boxes a choice enables and reads.
 */
#include "kestrel/display.hpp"
#include "kestrel/results_request.hpp"
#include "kestrel/thresholds.hpp"

#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrel {
namespace {

using testing::ElementsAre;

// Stands in for the window: boxes with text and an enabled state, and a log of what the
// request's events and results would show, applied as the window applies them.
class fake_view {
public:
    // As the window leaves the frequency box for this range: enabled for range 2, and
    // (hidden) before any range is chosen. h is always enabled.
    explicit fake_view(std::int32_t range = 0) {
        // Every field gets an entry first, so a test sets just the boxes it cares about and the
        // rest stay empty and disabled.
        for (const entry_field f : all_entry_fields) {
            boxes[f] = {"", false};
        }
        boxes[entry_field::freq].enabled = range == 0 || range == 2;
        boxes[entry_field::h_txt].enabled = true;
    }

    // Replaces text and state together: leaving out the last argument enables the box, whatever
    // the constructor chose.
    void set(entry_field f, std::string text, bool enabled = true) {
        boxes[f] = {std::move(text), enabled};
    }

    struct box {
        std::string text;
        bool enabled;
    };
    std::map<entry_field, box> boxes;
    std::vector<std::string> log;
};

// One request through the view: its events applied in order, then the thresholds shown when
// it computed.
std::optional<thresholds> results_request(fake_view& view, const choice& codes,
                                          const number_conventions& display) {
    // Shares its name with the library function and is told apart by its parameters; the call
    // below, with box_states and codes, goes to the library.
    box_states states{};
    for (const entry_field f : all_entry_fields) {
        // The states are indexed by the numeric value of the field, so the order of
        // all_entry_fields does not matter.
        states[static_cast<std::size_t>(f)] = {view.boxes[f].text, view.boxes[f].enabled};
    }
    const request_outcome outcome = results_request(states, codes);
    // The library has already finished when the events are applied, so a rewrite changes the box
    // for the test to inspect but not the values computed from this request.
    for (const request_event& e : outcome.events) {
        if (e.what == request_event::kind::rewrite) {
            view.boxes[e.field].text = e.text;
            view.log.push_back("set " + std::string(field_name(e.field)) + " " + e.text);
        } else {
            view.log.push_back(e.text);
        }
    }
    // Without values there is no "results" line, which is how the tests see that the shown results
    // were left alone.
    if (!outcome.values) {
        return std::nullopt;
    }
    const thresholds result = compute_thresholds(codes, *outcome.values);
    view.log.push_back("results " + format_eirp(result.eirp_public, display) + " / " +
                       format_eirp(result.eirp_occupational, display));
    return result;
}

// Default conventions are the English ones: comma between groups, point before decimals.
const number_conventions english{};

// All three codes are zero, meaning nothing is chosen. The request does not stop at the first
// problem: it lists the empty boxes, then the missing choices, and passes over the other boxes,
// which are disabled.
TEST(results_request, at_start_asks_for_frequency_h_and_the_three_categories) {
    fake_view view;
    EXPECT_FALSE(results_request(view, choice{}, english).has_value());
    EXPECT_THAT(view.log,
                ElementsAre("Insert frequency value", "Insert h value", "Choose frequency range",
                            "Choose accessibility category", "Choose directivity category"));
}

// With all three choices made and every box enabled but empty, the log holds box messages alone,
// so their full order shows.
TEST(results_request, reports_in_its_fixed_order_not_the_tabs_order) {
    fake_view view;
    for (const entry_field f : all_entry_fields) {
        view.set(f, "", true);
    }
    EXPECT_FALSE(results_request(view, choice{2, 1, 2}, english).has_value());
    EXPECT_THAT(view.log, ElementsAre("Insert frequency value", "Insert a value",
                                      "Insert maximum side-lobe amplitude value", "Insert d value",
                                      "Insert h value", "Insert h' value", "Insert beam tilt value",
                                      "Insert vertical half-power beamwidth value"));
}

TEST(results_request, computes_and_shows_when_nothing_fails) {
    fake_view view(1);
    view.set(entry_field::h_txt, "12");
    view.set(entry_field::freq, "oops", false); // disabled and range 1: ignored
    view.set(entry_field::d_txt, "x", false);   // disabled: never read
    const auto result = results_request(view, choice{1, 1, 1}, english);
    ASSERT_TRUE(result.has_value());
    // The unrounded double is compared here, while the log line below checks the two-decimal text
    // of both limits.
    EXPECT_EQ(result->eirp_public, 2513.2741228718346);
    EXPECT_THAT(view.log, ElementsAre("results 2,513.27 / 12,566.37"));
}

// The result is 2.25 times the 2513.274 that the same h gives in range 1, so the disabled
// frequency box really entered the calculation.
TEST(results_request, reads_freq_and_h_whatever_their_enabled_state) {
    fake_view view;
    view.set(entry_field::freq, "900", false);
    view.set(entry_field::h_txt, "12", false);
    const auto result = results_request(view, choice{2, 1, 1}, english);
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->eirp_public, 5654.867, 0.0005);
}

TEST(results_request, leaves_the_boxes_as_typed_and_keeps_each_reading) {
    fake_view view(3);
    view.set(entry_field::h_txt, "2,5");
    view.set(entry_field::Asl_txt, " 3", false);
    box_states states{};
    for (const entry_field f : all_entry_fields) {
        states[static_cast<std::size_t>(f)] = {view.boxes[f].text, view.boxes[f].enabled};
    }
    // Calls the library directly, since the local wrapper drops the outcome and with it the
    // readings of each box.
    const request_outcome outcome = results_request(states, choice{3, 1, 1});
    ASSERT_TRUE(outcome.values.has_value());
    EXPECT_EQ(outcome.values->h, 2.5);
    const box_reading& h = outcome.box(entry_field::h_txt);
    EXPECT_EQ(h.typed, "2,5"); // the box keeps what was typed
    // A readable text is kept with its comma; the value is held separately as 2.5.
    EXPECT_EQ(h.as_read(), "2,5");
    EXPECT_TRUE(h.read);
    EXPECT_EQ(h.value, 2.5);
    const box_reading& asl = outcome.box(entry_field::Asl_txt);
    EXPECT_EQ(asl.typed, " 3");
    EXPECT_EQ(asl.as_read(), "-3");
    EXPECT_FALSE(asl.read); // disabled: its sign is set, its value not taken
    // The sign added to the side-lobe box is not counted as a message to the user.
    EXPECT_TRUE(outcome.messages().empty());
}

TEST(results_request, the_boxes_a_choice_enables) {
    // Everything the window's handlers leave enabled, and what a request reads of it.
    const choice none{};
    // Enabled and read are separate questions: before a range is chosen the frequency box can be
    // typed in, yet its value is not used.
    EXPECT_TRUE(box_enabled(none, entry_field::freq));
    EXPECT_FALSE(box_read(none, entry_field::freq));
    EXPECT_TRUE(box_read(choice{2, 1, 1}, entry_field::freq));
    EXPECT_FALSE(box_enabled(choice{1, 1, 1}, entry_field::freq));
    EXPECT_TRUE(box_enabled(choice{3, 3, 0}, entry_field::h2_txt));
    EXPECT_TRUE(box_enabled(choice{3, 3, 0}, entry_field::d_txt));
    EXPECT_FALSE(box_enabled(choice{3, 3, 2}, entry_field::Alpha_txt));
    EXPECT_TRUE(box_enabled(choice{3, 4, 3}, entry_field::Obw_txt));
    // The same directivity enables this box at accessibility 2 but not while accessibility is
    // unchosen, so directivity alone does not decide it.
    EXPECT_TRUE(box_enabled(choice{3, 2, 2}, entry_field::Asl_txt));
    EXPECT_FALSE(box_enabled(choice{3, 0, 2}, entry_field::Asl_txt));
}

// One side-lobe text, the text the box must show after the request, and the level that must be
// used.
struct sign_row {
    const char* typed;
    bool enabled;
    const char* shown_after;
    double asl_db; // NaN: the request fails
};

void PrintTo(const sign_row& row, std::ostream* os) {
    *os << '"' << row.typed << '"';
}

class side_lobe_sign : public testing::TestWithParam<sign_row> {};

TEST_P(side_lobe_sign, is_forced_negative_and_visible) {
    const sign_row& row = GetParam();
    // h and d are valid in each row, so a failed request can come just from the side-lobe text.
    fake_view view(1);
    view.set(entry_field::h_txt, "12");
    view.set(entry_field::d_txt, "25");
    view.set(entry_field::Asl_txt, row.typed, row.enabled);
    const auto result = results_request(view, choice{1, 2, 2}, english);
    EXPECT_EQ(view.boxes[entry_field::Asl_txt].text, row.shown_after);
    // NaN equals nothing, itself included, so the failing rows must be recognised with isnan. The
    // box text is checked before this, because it must be right even when the request fails.
    if (std::isnan(row.asl_db)) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    ASSERT_TRUE(result.has_value());
    // Directivity 2 at accessibility 2 gives min((2 pi u^2) / asl, 2 pi d^2).
    const double asl = ratio_from_db(row.asl_db);
    // The factors are grouped this way because the final comparison is exact, and another order of
    // multiplication could round differently. For the row "0" the ratio is 1, so this is about
    // 628.32 against 3926.99 for the second bound, and the first is the smaller.
    const double eirp1 = (6.283185307179586 * (10.0 * 10.0)) / asl;
    const double eirp2 = 6.283185307179586 * (25.0 * 25.0);
    EXPECT_EQ(result->eirp_public, eirp1 > eirp2 ? eirp2 : eirp1);
}

// Text without a minus is trimmed and given one, also around no-break and ideographic spaces. Text
// that already starts with a minus keeps its spaces, so " -3 " stays as typed. "--3" gets no
// further sign and then fails as a number, and blank text is left blank instead of turning into a
// lone minus.
INSTANTIATE_TEST_SUITE_P(
    texts, side_lobe_sign,
    testing::Values(sign_row{"3", true, "-3", -3}, sign_row{"-13", true, "-13", -13},
                    sign_row{"0", true, "-0", 0}, sign_row{" 3 ", true, "-3", -3},
                    sign_row{" -3 ", true, " -3 ", -3}, sign_row{"\u00A07\u3000", true, "-7", -7},
                    sign_row{"--3", true, "--3", std::nan("")},
                    sign_row{"  ", true, "  ", std::nan("")},
                    sign_row{"", true, "", std::nan("")}));

TEST(results_request, sign_step_runs_on_a_disabled_box_without_reading_it) {
    fake_view view(1);
    view.set(entry_field::h_txt, "12");
    view.set(entry_field::Asl_txt, "5", false);
    ASSERT_TRUE(results_request(view, choice{1, 1, 1}, english).has_value());
    // The rewrite is logged before the results, and the results equal those of the same request
    // with an empty side-lobe box, so the 5 was not used.
    EXPECT_THAT(view.log, ElementsAre("set Asl_txt -5", "results 2,513.27 / 12,566.37"));
}

// Text that cannot be read is quoted in its message, while an empty box gets the short form. The
// second message shows that the request carried on after the first failure.
TEST(results_request, unreadable_text_reports_that_box_and_goes_on_without_computing) {
    fake_view view(1);
    view.set(entry_field::h_txt, "1.2.3");
    view.set(entry_field::h2_txt, "", true);
    EXPECT_FALSE(results_request(view, choice{1, 1, 1}, english).has_value());
    EXPECT_THAT(view.log,
                ElementsAre("Insert h value (\"1.2.3\" is not a number)", "Insert h' value"));
}

// Every box is in order here, so the one missing choice is enough to stop the calculation.
TEST(results_request, a_missing_directivity_alone_leaves_the_results_untouched) {
    fake_view view(1);
    view.set(entry_field::h_txt, "12");
    EXPECT_FALSE(results_request(view, choice{1, 1, 0}, english).has_value());
    EXPECT_THAT(view.log, ElementsAre("Choose directivity category"));
}

// Three decimals are pinned, so passing the angles or the side-lobe level on unconverted would
// show. The level already has its minus, hence no "set" line in the log.
TEST(results_request, converts_angles_before_computing) {
    fake_view view(1);
    view.set(entry_field::h_txt, "12");
    view.set(entry_field::Asl_txt, "-13");
    view.set(entry_field::Alpha_txt, "6");
    view.set(entry_field::Obw_txt, "8");
    const auto result = results_request(view, choice{1, 1, 2}, english);
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(result->eirp_public, 9340.690, 0.0005);
    EXPECT_THAT(view.log, ElementsAre("results 9,340.69 / 46,703.45"));
}

} // namespace
} // namespace kestrel
