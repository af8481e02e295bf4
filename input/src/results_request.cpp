#include "kestrel/results_request.hpp"

#include <cstdint>

namespace kestrel {
namespace {

// Unicode white space, as a trim at both ends of a pasted text should know it.
bool is_unicode_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// The length in bytes of the white-space code point that starts at `i`, or 0 when what
// starts there is not white space (malformed bytes included).
std::size_t leading_space_bytes(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b = byte(i);
    std::size_t len = 1;
    char32_t cp = b;
    if (b >= 0xC0 && b < 0xE0) {
        len = 2;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b < 0xF0) {
        len = 3;
        cp = b & 0x0Fu;
    } else if (b >= 0x80) {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    return is_unicode_space(cp) ? len : 0;
}

std::string_view trim_unicode_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const std::size_t len = leading_space_bytes(s, begin);
        if (len == 0) {
            break;
        }
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(s[start]) & 0xC0u) == 0x80u) {
            --start;
        }
        const std::size_t len = leading_space_bytes(s, start);
        if (len == 0 || start + len != end) {
            break;
        }
        end = start;
    }
    return s.substr(begin, end - begin);
}

class request {
public:
    explicit request(entry_view& view) : view_(view) {}

    // Reads a box that is filled and enabled (or whose enabled state is not consulted);
    // an empty enabled box, or an unreadable text, sets the flag with the box's message.
    std::optional<double> read(entry_field field, bool consult_enabled, const char* message) {
        const std::string_view text = view_.field_text(field);
        const bool enabled = view_.field_enabled(field);
        if (!text.empty() && (enabled || !consult_enabled)) {
            if (auto value = parse_entry(text)) {
                return value;
            }
            fail(std::string(message) + " (\"" + std::string(text) + "\" is not a number)");
            return std::nullopt;
        }
        if (text.empty() && enabled) {
            fail(message);
        }
        return std::nullopt;
    }

    void fail(const std::string& message) {
        failed_ = true;
        view_.show_error(message);
    }

    [[nodiscard]] bool failed() const { return failed_; }

private:
    entry_view& view_;
    bool failed_ = false;
};

} // namespace

std::optional<inputs> read_request(entry_view& view, const choice& codes) {
    request req(view);
    inputs in;

    // The frequency counts only for range 2, but an empty enabled box is asked for whatever
    // the range, as the window does before a range is chosen.
    if (codes.range == 2) {
        if (auto x = req.read(entry_field::freq, false, "Insert frequency value")) {
            in.f = *x;
        }
    } else if (view.field_text(entry_field::freq).empty() &&
               view.field_enabled(entry_field::freq)) {
        req.fail("Insert frequency value");
    }

    if (auto x = req.read(entry_field::a_txt, true, "Insert a value")) {
        in.a = *x;
    }

    // The amplitude is relative to the maximum, so it is negative; a value typed without
    // its sign gets one, visibly, whether or not the box is enabled.
    const std::string_view trimmed = trim_unicode_space(view.field_text(entry_field::Asl_txt));
    if (!trimmed.empty() && trimmed.front() != '-') {
        view.set_field_text(entry_field::Asl_txt, "-" + std::string(trimmed));
    }
    if (auto x = req.read(entry_field::Asl_txt, true, "Insert maximum side-lobe amplitude value")) {
        in.asl = ratio_from_db(*x);
    }

    if (auto x = req.read(entry_field::d_txt, true, "Insert d value")) {
        in.d = *x;
    }
    if (auto x = req.read(entry_field::h_txt, false, "Insert h value")) {
        in.h = *x;
    }
    if (auto x = req.read(entry_field::h2_txt, true, "Insert h' value")) {
        in.h2 = *x;
    }
    if (auto x = req.read(entry_field::Alpha_txt, true, "Insert beam tilt value")) {
        in.alpha = radians_from_degrees(*x);
    }
    if (auto x =
            req.read(entry_field::Obw_txt, true, "Insert vertical half-power beamwidth value")) {
        in.obw = radians_from_degrees(*x);
    }

    if (codes.range == 0) {
        req.fail("Choose frequency range");
    }
    if (codes.acc == 0) {
        req.fail("Choose accessibility category");
    }
    if (codes.dir == 0) {
        req.fail("Choose directivity category");
    }
    if (req.failed()) {
        return std::nullopt;
    }
    return in;
}

std::optional<thresholds> results_request(entry_view& view, const choice& codes,
                                          const number_conventions& display) {
    const std::optional<inputs> in = read_request(view, codes);
    if (!in) {
        return std::nullopt;
    }
    const thresholds result = compute_thresholds(codes, *in);
    view.show_results(format_eirp(result.eirp_public, display),
                      format_eirp(result.eirp_occupational, display));
    return result;
}

std::optional<thresholds> results_request(entry_view& view, const number_conventions& display) {
    return results_request(view, decision, display);
}

} // namespace kestrel
