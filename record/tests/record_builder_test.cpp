#include "kestrel/record_builder.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace kestrel {
namespace {

struct built {
    std::array<std::string, all_entry_fields.size()> texts;
    request_outcome request;
    evaluation result;
};

built compute(const choice& codes, std::array<std::string, all_entry_fields.size()> texts,
              std::optional<double> eirp, bool solve) {
    built b{std::move(texts), {}, {}};
    std::array<std::string_view, all_entry_fields.size()> views;
    for (std::size_t i = 0; i < views.size(); ++i) {
        views[i] = b.texts[i];
    }
    b.request = results_request(boxes_for(codes, views), codes);
    b.result = evaluate(codes, b.request.values.value(), eirp, evaluate_options(solve));
    return b;
}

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
    ASSERT_EQ(rows.size(), 5U);
    const char* symbols[] = {"f", "h", "\u03B8", "A", "\u03B1"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].symbol, symbols[i]) << i;
    }
    EXPECT_EQ(rows[1].typed, "12,5");
    EXPECT_EQ(rows[1].value, 12.5);
    // Typed without its sign, read with it.
    EXPECT_EQ(rows[3].typed, "13");
    EXPECT_EQ(rows[3].value, -13.0);
    EXPECT_EQ(rows[3].unit, "dB");
}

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
    EXPECT_DOUBLE_EQ(*d.ratio_public, 3000.0 / d.result.eirp_public);
    EXPECT_TRUE(d.solved);
    EXPECT_TRUE(d.min_h_public_m.has_value());
    EXPECT_EQ(d.program_version, std::string(record_program_version()));

    // Without an EIRP: thresholds alone.
    const built bare = compute(codes, texts_of({{entry_field::h_txt, "12"}}), std::nullopt, true);
    const record_data t = build_record({"", codes, bare.request, bare.result, german, ""});
    EXPECT_FALSE(t.eirp_w.has_value());
    EXPECT_TRUE(t.public_verdict.empty());
    EXPECT_FALSE(t.solved);
}

TEST(record_timestamp, is_iso_8601_with_the_offset) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(record_timestamp(0), "1970-01-01T00:00:00+00:00");
    ::setenv("TZ", "XXX-05:30", 1); // five and a half hours east
    ::tzset();
    EXPECT_EQ(record_timestamp(0), "1970-01-01T05:30:00+05:30");
    ::unsetenv("TZ");
    ::tzset();
    EXPECT_TRUE(std::regex_match(record_timestamp(1'800'000'000),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")));
}

} // namespace
} // namespace kestrel
