/*
 * Checks how header fields are split into name and unit, which unit and encoding names are known,
 * and how bytes are tested as UTF-8 or decoded from Windows-1252. The decoder is run on a whole
 * string and as a stream buffer over another buffer.
 */
#include "header_names.hpp"
#include "text_encoding.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace kestrel::cli {
namespace {

TEST(header_names, split_a_unit_in_parentheses_or_brackets) {
    struct row {
        const char* field;
        const char* name;
        const char* unit;
        bool bracketed;
    };
    // Only a bracket pair that ends the field is a unit, so a (b) (c) keeps (b) in its name. With
    // nothing in front, as in (W), the whole field is the name.
    const row rows[] = {
        {"eirp", "eirp", "", false},           {" eirp (W) ", "eirp", "W", true},
        {"EIRP [dBm]", "EIRP", "dBm", true},   {"f(MHz)", "f", "MHz", true},
        {"h [ m ]", "h", "m", true},           {"(W)", "(W)", "", false},
        {"site (name)", "site", "name", true}, {"a (b) (c)", "a (b)", "c", true},
        {"eirp W)", "eirp W)", "", false},     {"", "", "", false},
    };
    for (const row& r : rows) {
        const header_name got = split_header_name(r.field);
        EXPECT_EQ(got.name, r.name) << r.field;
        EXPECT_EQ(got.unit, r.unit) << r.field;
        EXPECT_EQ(got.bracketed, r.bracketed) << r.field;
    }
}

TEST(header_names, know_the_units_in_their_usual_spellings) {
    EXPECT_EQ(canonical_unit("w"), "W");
    EXPECT_EQ(canonical_unit("DBM"), "dBm");
    EXPECT_EQ(canonical_unit("dBW"), "dBW");
    EXPECT_EQ(canonical_unit("mhz"), "MHz");
    EXPECT_EQ(canonical_unit("\xC2\xB0"), "deg");
    EXPECT_EQ(canonical_unit("Degrees"), "deg");
    // Scaled units are refused, not folded into their base: kW taken as W would be out by a factor
    // of 1000.
    EXPECT_FALSE(canonical_unit("GHz"));
    EXPECT_FALSE(canonical_unit("ft"));
    EXPECT_FALSE(canonical_unit("kW"));
    EXPECT_FALSE(canonical_unit(""));
}

TEST(text_encoding, names) {
    EXPECT_EQ(encoding_named("Windows-1252"), text_encoding::windows_1252);
    EXPECT_EQ(encoding_named("latin-1"), text_encoding::windows_1252);
    EXPECT_EQ(encoding_named("UTF-8"), text_encoding::utf8);
    EXPECT_FALSE(encoding_named("utf-16"));
}

TEST(text_encoding, finds_the_first_byte_that_is_not_utf8) {
    EXPECT_EQ(first_invalid_utf8("plain"), std::nullopt);
    EXPECT_EQ(first_invalid_utf8("Ch\xC3\xA2teau"), std::nullopt);
    // E2 announces a three-byte sequence and t cannot continue it; the position reported is that
    // of the E2.
    EXPECT_EQ(first_invalid_utf8("Ch\xE2teau"), 2U); // Windows-1252's a circumflex
    EXPECT_EQ(first_invalid_utf8("ok\xC3"), 2U);
    EXPECT_EQ(first_invalid_utf8("ok\xC3", false), std::nullopt); // may go on in the next chunk
    EXPECT_EQ(first_invalid_utf8("\xED\xA0\x80"), 0U);            // a surrogate
    // Past long runs of ASCII, at every offset from the runs' edges.
    for (std::size_t lead = 0; lead < 20; ++lead) {
        const std::string ascii(lead, 'a');
        EXPECT_EQ(first_invalid_utf8(ascii + "\xE2teau, a longer tail"), lead) << lead;
        // The valid pair takes two bytes between the two runs, so for a lead of 3 the FF is byte
        // 8.
        EXPECT_EQ(first_invalid_utf8(ascii + "\xC3\xA2" + ascii + "\xFF"), 2 * lead + 2) << lead;
        EXPECT_EQ(first_invalid_utf8(ascii + "\xC3", false), std::nullopt) << lead;
        EXPECT_EQ(first_invalid_utf8(ascii + "\xC3"), lead) << lead;
    }
}

TEST(text_encoding, decodes_windows_1252_to_utf8) {
    std::string out;
    // Byte 81 has no character in Windows-1252 and comes out as the control code U+0081.
    append_windows_1252(out, "Ch\xE2teau d'Eau \x80 \x93x\x94 \x81");
    EXPECT_EQ(out, "Ch\xC3\xA2teau d'Eau \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC2\x81");

    std::stringbuf source(std::string("site;eirp\nCh\xE2teau;5\n"));
    windows_1252_inbuf decoded(source);
    std::istream in(&decoded);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "site;eirp\nCh\xC3\xA2teau;5\n");
}

} // namespace
} // namespace kestrel::cli
