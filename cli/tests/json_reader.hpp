// A strict JSON reader for the tests: the grammar of RFC 8259 and nothing more, so that a
// bare nan, inf or a trailing comma fails as it would in any script's parser.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli::test {

// One node of the parsed tree. `type` tells which of the other fields the reader filled; the rest
// keep their defaults. In an object `keys[i]` names `items[i]`, so the two vectors must grow
// together, while an array leaves `keys` empty.
struct json_value {
    enum class kind { null, boolean, number, string, array, object };
    kind type = kind::null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<json_value> items; // an array's, or an object's member values
    std::vector<std::string> keys; // an object's, in the order written

    // Searches from the front, so of two members with the same key the first written is found,
    // though both are kept. The pointer goes into `items` and lasts only while that vector is left
    // unchanged.
    [[nodiscard]] const json_value* find(std::string_view key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return &items[i];
            }
        }
        return nullptr;
    }
};

// Recursive descent over one cursor, `at_`. What a method accepts, it leaves the cursor just past.
// Once `value` returns false, the cursor and the half-filled result mean nothing, and `read` drops
// both.
class json_reader {
public:
    // The value when the whole text is one JSON value (white space around it allowed).
    static std::optional<json_value> read(std::string_view text) {
        json_reader r(text);
        json_value v;
        if (!r.value(v, 0)) {
            return std::nullopt;
        }
        // `value` skips the space before a value but not after it. In "1 2" the cursor stops at
        // the 2, short of the end, and the text is refused.
        r.space();
        if (r.at_ != text.size()) {
            return std::nullopt;
        }
        return v;
    }

private:
    explicit json_reader(std::string_view text) : s_(text) {}

    void space() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
            ++at_;
        }
    }

    bool literal(std::string_view word) {
        // `substr` clamps at the end, so a word cut short compares unequal. The cursor moves only
        // on a match, which lets `value` try one word after another.
        if (s_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool value(json_value& v, int depth) {
        // Bounds the recursion. The outermost value has depth 0, so 65 nested arrays are read and
        // a 66th is refused.
        if (depth > 64) {
            return false;
        }
        space();
        if (at_ >= s_.size()) {
            return false;
        }
        const char ch = s_[at_];
        if (ch == '{') {
            return object(v, depth);
        }
        if (ch == '[') {
            return array(v, depth);
        }
        if (ch == '"') {
            v.type = json_value::kind::string;
            return string(v.text);
        }
        if (literal("null")) {
            v.type = json_value::kind::null;
            return true;
        }
        if (literal("true") || literal("false")) {
            v.type = json_value::kind::boolean;
            // Both words end in 'e'; the letter before it is 'u' in true and 's' in false.
            v.boolean = s_[at_ - 1] == 'e' && s_[at_ - 2] == 'u';
            return true;
        }
        // Whatever is left must be a number, so nan or a stray ']' fails there for want of a
        // digit.
        return number(v);
    }

    bool object(json_value& v, int depth) {
        v.type = json_value::kind::object;
        ++at_;
        space();
        // An empty object is accepted only here, before the loop. After a comma the loop insists
        // on a key, so {"a":1,} fails at the '}'.
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            space();
            std::string key;
            // The quote is tested first because `string` steps over it unchecked.
            if (at_ >= s_.size() || s_[at_] != '"' || !string(key)) {
                return false;
            }
            space();
            if (at_ >= s_.size() || s_[at_++] != ':') {
                return false;
            }
            // The member is read into a local and stored only when whole, together with its key,
            // so the two vectors keep the same length.
            json_value member;
            if (!value(member, depth + 1)) {
                return false;
            }
            v.keys.push_back(std::move(key));
            v.items.push_back(std::move(member));
            space();
            if (at_ >= s_.size()) {
                return false;
            }
            if (s_[at_] == '}') {
                ++at_;
                return true;
            }
            if (s_[at_++] != ',') {
                return false;
            }
        }
    }

    bool array(json_value& v, int depth) {
        v.type = json_value::kind::array;
        ++at_;
        space();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            json_value item;
            // Needs a value after each comma: in [1,] it meets the ']' and returns false.
            if (!value(item, depth + 1)) {
                return false;
            }
            v.items.push_back(std::move(item));
            space();
            if (at_ >= s_.size()) {
                return false;
            }
            if (s_[at_] == ']') {
                ++at_;
                return true;
            }
            if (s_[at_++] != ',') {
                return false;
            }
        }
    }

    // Expects the cursor on the opening quote and appends to `out`, which the callers pass in
    // empty. Text that ends before the closing quote is refused.
    bool string(std::string& out) {
        ++at_; // the opening quote
        while (at_ < s_.size()) {
            const char ch = s_[at_++];
            if (ch == '"') {
                return true;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and be refused as control characters. They are copied as they stand, with no check
            // of the UTF-8.
            if (static_cast<unsigned char>(ch) < 0x20) {
                return false;
            }
            if (ch != '\\') {
                out += ch;
                continue;
            }
            if (at_ >= s_.size()) {
                return false;
            }
            const char e = s_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                if (at_ + 4 > s_.size()) {
                    return false;
                }
                const auto [p, ec] =
                    std::from_chars(s_.data() + at_, s_.data() + at_ + 4, code, 16);
                if (ec != std::errc() || p != s_.data() + at_ + 4) {
                    return false;
                }
                at_ += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else {
                    out += '?'; // the tests only need to know it was well formed
                }
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Walks the JSON grammar by hand before converting, since `from_chars` alone would also take
    // inf, or 1. with no digit after the point.
    bool number(json_value& v) {
        const std::size_t begin = at_;
        if (at_ < s_.size() && s_[at_] == '-') {
            ++at_;
        }
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
                ++at_;
            }
            return at_ - from;
        };
        const std::size_t int_at = at_;
        const std::size_t int_digits = digits();
        // A lone 0 has one digit and passes; 01 has two and starts with 0, so it fails. `int_at`
        // lies past any minus sign, so -01 fails as well.
        if (int_digits == 0 || (int_digits > 1 && s_[int_at] == '0')) {
            return false;
        }
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (digits() == 0) {
                return false;
            }
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) {
                ++at_;
            }
            if (digits() == 0) {
                return false;
            }
        }
        v.type = json_value::kind::number;
        const auto [p, ec] = std::from_chars(s_.data() + begin, s_.data() + at_, v.number);
        // A number too large for a double, such as 1e999, fits the grammar but is refused here.
        return ec == std::errc() && p == s_.data() + at_;
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

} // namespace kestrel::cli::test
