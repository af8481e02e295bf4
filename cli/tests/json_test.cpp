/*
 * Checks that the program's JSON output is valid for any bytes it is given. `strict_json` walks a
 * text with one cursor and answers only yes or no, building no values. It is first tried on texts
 * known to be good or bad, since the later tests rely on its verdict. The `json_strings` cases
 * then check `json_string` both for validity and for the exact bytes, and the last test checks the
 * output of whole runs with --json.
 */
#include "json.hpp"
#include "run_cli.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace kestrel::cli {
namespace {

// A strict RFC 8259 reader of one JSON text, written apart from the writer: UTF-8 with no
// overlong forms, surrogates or code points past U+10FFFF, no raw control characters.
class strict_json {
public:
    explicit strict_json(std::string_view text) : s_(text) {}

    // Meant for one call per object: the cursor is not reset, so a second call after a success
    // starts at the end and returns false.
    bool valid() {
        space();
        if (!value()) {
            return false;
        }
        space();
        return i_ == s_.size();
    }

private:
    [[nodiscard]] int peek() const {
        // The cast keeps bytes in 0 to 255, so that 0xFF cannot be mistaken for the -1 that marks
        // the end. As -1 equals no character, the comparisons in the other methods need no length
        // check of their own.
        return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
    }
    void space() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') {
            ++i_;
        }
    }
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) {
            return false;
        }
        i_ += word.size();
        return true;
    }
    bool value() {
        switch (peek()) {
        case '{':
            return members('}', true);
        case '[':
            return members(']', false);
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }
    // Serves both containers: an object differs only in the key and colon before each value.
    // `value` skips no space itself, so it is skipped here before each call.
    bool members(char close, bool object) {
        ++i_;
        space();
        // The only place an empty container is accepted. After a comma another member must follow,
        // which refuses [1,].
        if (peek() == close) {
            ++i_;
            return true;
        }
        for (;;) {
            space();
            if (object) {
                if (!string()) {
                    return false;
                }
                space();
                if (peek() != ':') {
                    return false;
                }
                ++i_;
                space();
            }
            if (!value()) {
                return false;
            }
            space();
            if (peek() == close) {
                ++i_;
                return true;
            }
            if (peek() != ',') {
                return false;
            }
            ++i_;
        }
    }
    bool digits() {
        const std::size_t from = i_;
        while (peek() >= '0' && peek() <= '9') {
            ++i_;
        }
        return i_ > from;
    }
    bool number() {
        if (peek() == '-') {
            ++i_;
        }
        // A leading 0 is the whole integer part. In {"a": 01} the number ends after the 0, and
        // `members` then refuses the 1, which is neither a comma nor the closing brace.
        if (peek() == '0') {
            ++i_;
        } else if (!digits()) {
            return false;
        }
        if (peek() == '.') {
            ++i_;
            if (!digits()) {
                return false;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i_;
            if (peek() == '+' || peek() == '-') {
                ++i_;
            }
            return digits();
        }
        return true;
    }
    bool string() {
        if (peek() != '"') {
            return false;
        }
        ++i_;
        for (;;) {
            const int c = peek();
            // True for a raw control character and also at the end of the text, so an unclosed
            // string is refused.
            if (c < 0 || c < 0x20) {
                return false;
            }
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c == '\\') {
                ++i_;
                const int e = peek();
                // Steps on before the letter is checked. At the end of the text `e` is -1, which
                // as a char is not in the list below, so the string is refused.
                ++i_;
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k, ++i_) {
                        // `isxdigit` accepts the -1 of `peek` as end of file and returns 0, so an
                        // escape cut short fails too.
                        if (!std::isxdigit(peek())) {
                            return false;
                        }
                    }
                } else if (std::string_view("\"\\/bfnrt").find(static_cast<char>(e)) ==
                           std::string_view::npos) {
                    return false;
                }
                continue;
            }
            if (c < 0x80) {
                ++i_;
                continue;
            }
            if (!code_point()) {
                return false;
            }
        }
    }
    // One multi-byte UTF-8 character, decoded and checked for its shortest form.
    bool code_point() {
        const int lead = peek();
        int length = 0;
        std::uint32_t cp = 0;
        // The high bits of the lead byte give the length, and the mask keeps its share of the code
        // point: 0xE2 means three bytes and leaves 2. A continuation byte or 0xF8 and above fits
        // no pattern and is refused.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = static_cast<std::uint32_t>(lead & 0x1F);
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = static_cast<std::uint32_t>(lead & 0x0F);
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = static_cast<std::uint32_t>(lead & 0x07);
        } else {
            return false;
        }
        ++i_;
        for (int k = 1; k < length; ++k, ++i_) {
            const int c = peek();
            if (c < 0 || (c & 0xC0) != 0x80) {
                return false;
            }
            // Each further byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
            cp = (cp << 6U) | static_cast<std::uint32_t>(c & 0x3F);
        }
        // Indexed by length, the least code point that needs that many bytes. C0 AF decodes to
        // 0x2F, below 0x80, so it is overlong; ED A0 80 gives 0xD800, a surrogate; F4 90 80 80
        // gives 0x110000, past the limit.
        constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        return cp >= shortest[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

TEST(strict_json, tells_valid_from_invalid) {
    EXPECT_TRUE(strict_json(R"({"a": [1, -2.5e3, "x\u00e9", true, null]})").valid());
    // Each text breaks one rule, in turn: a leading zero, a raw control character, an overlong
    // form, a surrogate, a code point too high, a sequence cut short, an impossible byte, a
    // trailing comma and an unknown escape.
    for (const std::string_view bad :
         {"{\"a\": 01}", "\"\x01\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
          "\"\xE2\x82\"", "\"\xFF\"", "[1,]", "\"\\x\""}) {
        EXPECT_FALSE(strict_json(bad).valid()) << testing::PrintToString(std::string(bad));
    }
}

struct json_row {
    std::string text;
    std::string json;
};

// googletest finds this by its name and the argument's type, and uses it to show the row in
// messages.
void PrintTo(const json_row& row, std::ostream* os) {
    *os << testing::PrintToString(row.text);
}

class json_strings : public testing::TestWithParam<json_row> {};

// Each ill-formed sequence becomes U+FFFD, as much of it as forms the start of a valid one.
TEST_P(json_strings, are_valid_utf8_json) {
    const std::string got = json_string(GetParam().text);
    EXPECT_TRUE(strict_json(got).valid()) << testing::PrintToString(got);
    EXPECT_EQ(got, GetParam().json);
}

// A macro, so that it joins with the literals beside it. Keeping it a separate literal also ends
// the last hex escape, which would otherwise swallow a following letter such as 'a'.
#define FFFD "\xEF\xBF\xBD"

INSTANTIATE_TEST_SUITE_P(
    cases, json_strings,
    testing::Values(json_row{"plain \"q\" \\", "\"plain \\\"q\\\" \\\\\""},
                    json_row{"tab\tnl\n\x01\x1F\x7F", "\"tab\\u0009nl\\u000a\\u0001\\u001f\x7F\""},
                    json_row{"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E",
                             "\"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\""},
                    json_row{"\xFF", "\"" FFFD "\""},
                    json_row{"a\xF5\xF8\xFE\xFFz", "\"a" FFFD FFFD FFFD FFFD "z\""},
                    json_row{"\xC0\xAF", "\"" FFFD FFFD "\""},          // overlong '/'
                    json_row{"\xE0\x80\xAF", "\"" FFFD FFFD FFFD "\""}, // overlong, 3 bytes
                    json_row{"\xF0\x80\x80\xAF", "\"" FFFD FFFD FFFD FFFD "\""},
                    json_row{"\xED\xA0\x80", "\"" FFFD FFFD FFFD "\""},          // a surrogate
                    json_row{"\xF4\x90\x80\x80", "\"" FFFD FFFD FFFD FFFD "\""}, // past U+10FFFF
                    json_row{"\xE2\x82", "\"" FFFD "\""}, // cut short at the end
                    json_row{"\xE2\x82x", "\"" FFFD "x\""},
                    json_row{"\xF0\x9D\x84", "\"" FFFD "\""},
                    json_row{"\x80\xBF", "\"" FFFD FFFD "\""}));

TEST(json_output, stays_valid_whatever_the_bytes_of_a_value) {
    // Only the value of --h is odd, the other options being plain numbers. The run must end with
    // status 1 and still print one valid JSON text.
    for (const std::string value : {"\xFF", "1\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\x01\""}) {
        const outcome got =
            run_with({"--range", "1", "--acc", "1", "--dir", "1", "--h", value, "--json"});
        EXPECT_EQ(got.status, 1);
        EXPECT_TRUE(strict_json(got.out).valid()) << testing::PrintToString(got.out);
    }
}

} // namespace
} // namespace kestrel::cli
