/*
 * Checks number formatting per locale, from the locale name through ICU's data to the text shown.
 * Most tests go through `shown`, which looks up the conventions and formats a value with them; one
 * compares the built-in English answers with ICU's own, field by field. The last two tests change
 * the environment variables of the whole process, and each sets or clears all three before its
 * first check, so neither depends on what the other left behind.
 */
#include "icu_conventions.hpp"
#include "kestrel/locale_conventions.hpp"
#include "kestrel/system_locale.hpp"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>

#ifdef _WIN32
// The Windows C runtime has neither; an empty value removes a variable there.
static int setenv(const char* name, const char* value, int) {
    // The unnamed third argument is setenv's overwrite flag; _putenv_s replaces an existing value
    // anyway, as the tests ask by passing 1.
    return _putenv_s(name, value);
}
static int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif

namespace kestrel {
namespace {

// An unknown locale gives a marker text, so a test fails with a readable difference instead of
// dereferencing an empty optional.
std::string shown(const char* locale, double value) {
    const auto conv = conventions_for_locale(locale);
    return conv ? format_eirp(value, *conv) : "<unknown>";
}

TEST(locale_conventions, follow_cldr) {
    EXPECT_EQ(shown("en_US", 1234567.891), "1,234,567.89");
    EXPECT_EQ(shown("de_DE", 1234.567), "1.234,57");
    EXPECT_EQ(shown("de-DE", 1234.567), "1.234,57");
    // French groups with a narrow no-break space, Czech below with an ordinary no-break space;
    // both look like a plain space in a failure message.
    EXPECT_EQ(shown("fr_FR", 1234567.891), "1\u202F234\u202F567,89");
    EXPECT_EQ(shown("cs_CZ", 1234.5), "1\u00A0234,5");
    // The last group has three digits and the others two: 567, then 34, then 12.
    EXPECT_EQ(shown("en_IN", 1234567.891), "12,34,567.89");
    EXPECT_EQ(shown("C", 2513.27), "2,513.27");
    EXPECT_EQ(shown("en_US", std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(shown("de_DE", -std::numeric_limits<double>::infinity()), "-\u221E");
    // Swedish uses the true minus sign U+2212, not the ASCII hyphen.
    EXPECT_EQ(shown("sv_SE", -1.5), "\u22121,5");
}

// Returns references into c, so the tuple must not outlive it; a temporary lasts until the end of
// the comparison it appears in. A field missing from this list would go uncompared.
auto fields(const number_conventions& c) {
    return std::tie(c.decimal_separator, c.group_separator, c.primary_group, c.secondary_group,
                    c.minus_sign, c.nan_text, c.infinity_text, c.negative_infinity_text);
}

// English is answered without ICU: what it answers must be what ICU has.
TEST(locale_conventions, built_in_english_is_icus) {
    for (const char* name : {"en", "en_US", "en-US", "C", "POSIX"}) {
        SCOPED_TRACE(name);
        const auto built_in = conventions_for_locale(name);
        // Calls the ICU lookup directly, because conventions_for_locale would answer these names
        // from the built-in defaults. C and POSIX are compared with ICU's "en".
        const auto from_icu = detail::icu_conventions(name[0] == 'e' ? "en_US" : "en");
        ASSERT_TRUE(built_in.has_value());
        ASSERT_TRUE(from_icu.has_value());
        EXPECT_EQ(fields(*built_in), fields(*from_icu));
    }
    const auto english = detail::icu_conventions("en");
    ASSERT_TRUE(english.has_value());
    EXPECT_EQ(fields(*english), fields(number_conventions{}));
}

// Names ICU reads oddly: keywords, an empty keyword list, other case, aliases.
TEST(locale_conventions, names_as_icu_reads_them) {
    // The keyword asks for Arabic digits, yet the Latin digits' symbols must be used.
    EXPECT_EQ(shown("de_DE@numbers=arab", 1234.567), "1.234,57");
    EXPECT_EQ(shown("de@", 1234.567), "1.234,57");
    EXPECT_EQ(shown("DE_de", 1234.567), "1.234,57");
    EXPECT_EQ(shown("de_DE.UTF-8", 1234.567), "1.234,57");
    // The minus sign in this locale's data starts with an invisible left-to-right mark, which must
    // be kept.
    EXPECT_EQ(shown("ar_EG", -1234.5), "\u200E-1,234.5");
    EXPECT_EQ(shown("hi_IN", 1234567.0), "12,34,567");
    // Not one of the built-in English names, so it reaches ICU, whose pattern for it has no
    // grouping.
    EXPECT_EQ(shown("en_US_POSIX", 1234567.0), "1234567");
}

// The encoding is not stripped at this level, so "C.UTF-8" misses the built-in "C" and is refused.
// The 200-letter name is far longer than the language buffer and must give nothing rather than a
// shortened match.
TEST(locale_conventions, unknown_locales_are_refused) {
    EXPECT_FALSE(conventions_for_locale("xx_YY").has_value());
    EXPECT_FALSE(conventions_for_locale("qq").has_value());
    EXPECT_FALSE(conventions_for_locale("").has_value());
    EXPECT_FALSE(conventions_for_locale("root").has_value());
    EXPECT_FALSE(conventions_for_locale("C.UTF-8").has_value());
    EXPECT_FALSE(conventions_for_locale(std::string(200, 'a')).has_value());
}

TEST(locale_conventions, user_locale_follows_lc_all_then_lc_numeric_then_lang) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_NUMERIC", "fr_FR.UTF-8@euro", 1);
    ::setenv("LC_ALL", "", 1);
    // An empty LC_ALL counts as unset, so LC_NUMERIC decides, and the text is cut at the first dot
    // or at sign.
    EXPECT_EQ(user_number_locale(), "fr_FR");
    ::setenv("LC_ALL", "en_IN", 1);
    EXPECT_EQ(user_number_locale(), "en_IN");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_NUMERIC");
    EXPECT_EQ(user_number_locale(), "de_DE");
    ::setenv("LANG", "C.UTF-8", 1);
    // Cutting the encoding leaves "C", which then maps to "en".
    EXPECT_EQ(user_number_locale(), "en");
    ::setenv("LANG", "xx_YY", 1);
    // ICU refuses this language, so the English defaults apply.
    EXPECT_EQ(format_eirp(1234.5, user_number_conventions()), "1,234.5");
}

TEST(locale_conventions, without_locale_variables_the_system_setting_counts) {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_NUMERIC");
    ::unsetenv("LANG");
    // Empty on Linux, whose settings are the variables; "en-US" or the like on Windows.
    std::string system = platform::system_locale_name();
    // user_number_locale turns hyphens into underscores too, so the expected name needs the same
    // change.
    std::replace(system.begin(), system.end(), '-', '_');
    EXPECT_EQ(user_number_locale(), system.empty() ? "en" : system);
    EXPECT_TRUE(conventions_for_locale(user_number_locale()).has_value()) << user_number_locale();
}

} // namespace
} // namespace kestrel
