/*
 * Tests that turn typed box texts into evaluated results and check what the record takes from
 * them. Most cases go through compute, which runs the texts through the request and the evaluation
 * in the same order for every test; build_record then turns its output into record_data. The tests
 * of rounding, the governing formula and the timestamp call their functions directly with numbers.
 * The timestamp test changes the time zone of the whole process, so it sets, rereads and finally
 * unsets TZ in that order.
 */
#include "kestrel/environment.hpp"
#include "kestrel/local_time.hpp"
#include "kestrel/record_builder.hpp"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace kestrel {
namespace {

// The typed texts stay beside the request and result made from them. The order of the fields
// matters, because compute initialises them by position.
struct built {
    std::array<std::string, all_entry_fields.size()> texts;
    request_outcome request;
    evaluation result;
};

// A nullopt eirp means that no power was entered. The codes and texts must together give a request
// that has values, since evaluate is fed from values.value().
built compute(const choice& codes, std::array<std::string, all_entry_fields.size()> texts,
              std::optional<double> eirp, bool solve) {
    built b{std::move(texts), {}, {}};
    std::array<std::string_view, all_entry_fields.size()> views;
    // The views must be taken from b.texts after the move. Views of the parameter would be left
    // pointing at moved-from strings, and short strings keep their characters inside the object
    // itself.
    for (std::size_t i = 0; i < views.size(); ++i) {
        views[i] = b.texts[i];
    }
    b.request = results_request(boxes_for(codes, views), codes);
    b.result = evaluate(codes, b.request.values.value(), eirp, evaluate_options(solve));
    return b;
}

// Fields that are not given stay empty, like boxes left blank. If a field is given twice, the
// later text wins. The enum value is used as the index, so it must stay below
// all_entry_fields.size().
std::array<std::string, all_entry_fields.size()>
texts_of(std::initializer_list<std::pair<entry_field, const char*>> given) {
    std::array<std::string, all_entry_fields.size()> texts;
    for (const auto& [field, text] : given) {
        texts[static_cast<std::size_t>(field)] = text;
    }
    return texts;
}

TEST(record_inputs, lists_the_inputs_the_codes_use_in_the_pages_order) {
    const choice codes{2, 1, 2};
    const built b = compute(codes,
                            texts_of({{entry_field::freq, "900"},
                                      {entry_field::h_txt, "12,5"},
                                      {entry_field::d_txt, "7"}, // not used at accessibility 1
                                      {entry_field::Asl_txt, "13"},
                                      {entry_field::Alpha_txt, "6"},
                                      {entry_field::Obw_txt, "8"}}),
                            std::nullopt, false);
    const std::vector<record_input> rows = record_inputs(codes, b.request);
    // Six texts go in and five rows come out, because d is dropped. The rows follow the page, not
    // the list above: Obw is typed last but its row comes before A.
    ASSERT_EQ(rows.size(), 5U);
    const char* symbols[] = {"f", "h", "\u03B8", "A", "\u03B1"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].symbol, symbols[i]) << i;
    }
    EXPECT_EQ(rows[1].typed, "12,5");
    // The comma is read as a decimal point, while typed keeps the text as it was entered.
    EXPECT_EQ(rows[1].value, 12.5);
    // Typed without its sign, read with it.
    EXPECT_EQ(rows[3].typed, "13");
    EXPECT_EQ(rows[3].value, -13.0);
    EXPECT_EQ(rows[3].unit, "dB");
}

// With h = 12 the height u is 10 m, so the public threshold is 8π × 10² = 2513.27 W and the
// occupational one is five times that, 12566.37 W. An EIRP of 3000 W lies between them, which
// gives the two different verdicts.
TEST(build_record, carries_the_evaluation) {
    const choice codes{1, 1, 1};
    const built b = compute(codes, texts_of({{entry_field::h_txt, "12"}}), 3000.0, true);
    const number_conventions german{",", ".", 3, 3, "-", "NaN", "\u221E", "-\u221E"};
    const record_data d =
        build_record({"Hill 7", codes, b.request, b.result, german, "2026-12-20T10:00:00+01:00"});
    EXPECT_EQ(d.site, "Hill 7");
    EXPECT_EQ(d.public_text, "2.513,27");
    EXPECT_EQ(d.occupational_text, "12.566,37");
    ASSERT_TRUE(d.eirp_w.has_value());
    EXPECT_EQ(d.public_verdict, "assess further");
    EXPECT_EQ(d.occupational_verdict, "compliant");
    ASSERT_TRUE(d.ratio_public.has_value());
    // The stored ratio is the full quotient, about 1.194, taken from the unrounded threshold and
    // not from the formatted text.
    EXPECT_DOUBLE_EQ(*d.ratio_public, 3000.0 / d.result.eirp_public);
    EXPECT_TRUE(d.solved);
    EXPECT_TRUE(d.min_h_public_m.has_value());
    EXPECT_EQ(d.program_version, std::string(record_program_version()));

    // Without an EIRP: thresholds alone.
    const built bare = compute(codes, texts_of({{entry_field::h_txt, "12"}}), std::nullopt, true);
    const record_data t = build_record({"", codes, bare.request, bare.result, german, ""});
    EXPECT_FALSE(t.eirp_w.has_value());
    EXPECT_TRUE(t.public_verdict.empty());
    // Solving was asked for here too, but solved stays false without an EIRP.
    EXPECT_FALSE(t.solved);
}

// Rounded up from the shortest text of the double: never below the ratio, never 1 above 1.
TEST(ratio_rounded_up, keeps_four_digits_and_never_rounds_down) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Four significant digits, so the step depends on the size: 1.0641 goes up to 1.065 in steps
    // of 0.001, while 99995.1 goes up to 100000 in steps of 10. 9.99951 shows the carry into a new
    // digit.
    const std::vector<std::pair<double, double>> cases{
        {1.0, 1.0},
        {0.9999999, 1.0},
        {1.000001, 1.001},
        {2513.28 / 2513.27, 1.001},
        {1.064, 1.064}, // a decimal ratio stays as written
        {1.0641, 1.065},
        {0.06415921112296108, 0.06416},
        {0.00012831842224592216, 0.0001284},
        {9.99951, 10.0},
        {99995.1, 100000.0},
        {0.0, 0.0},
        {inf, inf},
    };
    for (const auto& [ratio, shown] : cases) {
        // The comparison is exact, so the result must be the very double that the decimal literal
        // gives.
        EXPECT_EQ(ratio_rounded_up(ratio), shown) << ratio;
        EXPECT_GE(ratio_rounded_up(ratio), ratio) << ratio;
    }
    // NaN is checked apart from the table because it never compares equal to itself.
    EXPECT_TRUE(std::isnan(ratio_rounded_up(nan)));
}

// The digest is of the inputs and results only: the same for the same inputs at any time,
// different when an input or a result differs.
TEST(build_record, carries_a_digest_of_inputs_and_results) {
    const choice codes{1, 1, 2};
    // The timestamp and the conventions are the same in every call, so a changed digest can come
    // only from h, the EIRP or the site.
    const auto make = [&](const char* h, std::optional<double> eirp, const char* site) {
        const built b = compute(codes,
                                texts_of({{entry_field::h_txt, h},
                                          {entry_field::Asl_txt, "13"},
                                          {entry_field::Alpha_txt, "5"},
                                          {entry_field::Obw_txt, "10"}}),
                                eirp, false);
        return build_record({site, codes, b.request, b.result, {}, "t"});
    };
    const record_data first = make("12", 5000.0, "Mast 7");
    EXPECT_TRUE(std::regex_match(first.digest, std::regex("[0-9a-f]{8}-[0-9a-f]{8}")));
    EXPECT_EQ(make("12", 5000.0, "Mast 7").digest, first.digest);
    EXPECT_NE(make("12", 5001.0, "Mast 7").digest, first.digest);
    EXPECT_NE(make("12.5", 5000.0, "Mast 7").digest, first.digest);
    EXPECT_NE(make("12", 5000.0, "Mast 8").digest, first.digest);
    // Numbers in full, with '.', and the sign the request added as what was read.
    EXPECT_NE(first.metadata.find("result.eirp_public_w=7985.767366886421\n"), std::string::npos)
        << first.metadata;
    // The newline in the search text pins the end of the value, so 13 cannot match the start of a
    // longer number. The box keeps 13 as typed, and the adjustment reports the -13 that was read.
    EXPECT_NE(first.metadata.find("box.A=13\n"), std::string::npos);
    ASSERT_EQ(first.adjustments.size(), 1U);
    EXPECT_NE(first.adjustments[0].find("\u201C-13\u201D"), std::string::npos);
}

// Which candidate governs and the reference level it stands for, for a cell of each range.
TEST(basis_of, names_the_governing_formula_and_the_reference_levels) {
    struct basis_case {
        choice codes;
        inputs in;
        int governing;
        const char* formula;
        double public_w_m2;
    };
    // In the second case 900 / 200 gives the public level of 4.5 W/m², and the formula gives 4.5π
    // × 1² = 14.1 W. In the third, a = 20 is not less than u = 10, so the 10π branch applies,
    // though the formula text names both branches.
    const std::vector<basis_case> cases{
        {{1, 1, 1}, {.h = 12}, 1, "8\u03C0 \u00D7 u\u00B2", 2.0},
        {{2, 2, 1}, {.h = 12, .d = 1, .f = 900}, 2, "(f \u00D7 \u03C0 / 200) \u00D7 d\u00B2", 4.5},
        {{3, 4, 1},
         {.h = 12, .a = 20},
         1,
         "40\u03C0 \u00D7 u\u00B2 when a < u, else 10\u03C0 "
         "\u00D7 Pa\u00B2",
         10.0},
    };
    for (const basis_case& c : cases) {
        const method_basis b = basis_of(c.codes, c.in);
        const candidates k = compute_candidates(c.codes, c.in);
        EXPECT_EQ(b.governing, c.governing);
        EXPECT_EQ(c.governing == 1 ? b.formula1 : b.formula2, c.formula);
        // Only the smaller candidate of each pair is compared, since the lower power is the one
        // that limits.
        EXPECT_EQ(std::min(b.candidate1_w, b.candidate2_w), std::min(k.eirp1, k.eirp2));
        EXPECT_EQ(b.public_w_m2, c.public_w_m2);
        // The occupational level is five times the public one in every case here, including the
        // one that depends on frequency.
        EXPECT_EQ(b.occupational_w_m2, 5 * c.public_w_m2);
        ASSERT_FALSE(b.terms.empty());
        EXPECT_EQ(b.terms.front().value, "10 m"); // u = h - 2 m
    }
    EXPECT_EQ(basis_of({2, 2, 3}, {}).governing, 0); // no cell
}

TEST(record_timestamp, is_iso_8601_with_the_offset) {
    platform::set_environment("TZ", "UTC0");
    platform::reread_time_zone();
    // A zero offset is written as +00:00, not as Z.
    EXPECT_EQ(record_timestamp(0), "1970-01-01T00:00:00+00:00");
    platform::set_environment("TZ", "XXX-05:30"); // five and a half hours east
    platform::reread_time_zone();
    EXPECT_EQ(record_timestamp(0), "1970-01-01T05:30:00+05:30");
    platform::unset_environment("TZ");
    platform::reread_time_zone();
    // With TZ unset the offset depends on the machine, so only the shape of the text can be
    // checked.
    EXPECT_TRUE(std::regex_match(record_timestamp(1'800'000'000),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

} // namespace
} // namespace kestrel
