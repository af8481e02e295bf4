#include "kestrel/locale_conventions.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

#ifdef _WIN32
// The Windows C runtime has neither; an empty value removes a variable there.
static int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}
static int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif

namespace kestrel {
namespace {

std::string shown(const char* locale, double value) {
    const auto conv = conventions_for_locale(locale);
    return conv ? format_eirp(value, *conv) : "<unknown>";
}

TEST(locale_conventions, follow_cldr) {
    EXPECT_EQ(shown("en_US", 1234567.891), "1,234,567.89");
    EXPECT_EQ(shown("de_DE", 1234.567), "1.234,57");
    EXPECT_EQ(shown("de-DE", 1234.567), "1.234,57");
    EXPECT_EQ(shown("fr_FR", 1234567.891), "1\u202F234\u202F567,89");
    EXPECT_EQ(shown("cs_CZ", 1234.5), "1\u00A0234,5");
    EXPECT_EQ(shown("en_IN", 1234567.891), "12,34,567.89");
    EXPECT_EQ(shown("C", 2513.27), "2,513.27");
    EXPECT_EQ(shown("en_US", std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(shown("de_DE", -std::numeric_limits<double>::infinity()), "-\u221E");
    EXPECT_EQ(shown("sv_SE", -1.5), "\u22121,5");
}

TEST(locale_conventions, unknown_locales_are_refused) {
    EXPECT_FALSE(conventions_for_locale("xx_YY").has_value());
    EXPECT_FALSE(conventions_for_locale("qq").has_value());
    EXPECT_FALSE(conventions_for_locale("").has_value());
}

TEST(locale_conventions, user_locale_follows_lc_all_then_lc_numeric_then_lang) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::setenv("LC_NUMERIC", "fr_FR.UTF-8@euro", 1);
    ::setenv("LC_ALL", "", 1);
    EXPECT_EQ(user_number_locale(), "fr_FR");
    ::setenv("LC_ALL", "en_IN", 1);
    EXPECT_EQ(user_number_locale(), "en_IN");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_NUMERIC");
    EXPECT_EQ(user_number_locale(), "de_DE");
    ::setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(user_number_locale(), "en");
    ::setenv("LANG", "xx_YY", 1);
    EXPECT_EQ(format_eirp(1234.5, user_number_conventions()), "1,234.5");
}

} // namespace
} // namespace kestrel
