#include "kestrel/results_request.hpp"

#include "kestrel/utf8.hpp"

#include <utility>

namespace kestrel {
namespace {

// Unicode white space, as a trim at both ends of a pasted text should know it.
bool is_unicode_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

bool is_ascii_space(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

std::string_view trim_unicode_space(std::string_view s) {
    // Most texts start and end in a printable ASCII character, which no sequence can end in
    // or begin with: nothing to trim, and no scan.
    const auto plain_ascii = [](char ch) {
        return static_cast<unsigned char>(ch) < 0x80 && !is_ascii_space(ch);
    };
    if (s.empty() || (plain_ascii(s.front()) && plain_ascii(s.back()))) {
        return s;
    }
    std::size_t begin = 0;
    std::size_t end = 0; // after the last code point that is not white space
    for (std::size_t i = 0; i < s.size();) {
        const utf8_scan seq = scan_utf8(s.substr(i));
        const bool space = seq.complete && is_unicode_space(seq.code_point);
        if (!space) {
            if (end == 0) {
                begin = i;
            }
            end = i + seq.length;
        }
        i += seq.length;
    }
    return end == 0 ? std::string_view{} : s.substr(begin, end - begin);
}

std::size_t index(entry_field field) {
    return static_cast<std::size_t>(field);
}

class request {
public:
    request(const box_states& boxes, request_outcome& out) : boxes_(boxes), out_(out) {}

    [[nodiscard]] const box_state& state(entry_field field) const { return boxes_[index(field)]; }

    // Reads a box that is filled and enabled (or whose enabled state is not consulted);
    // an empty enabled box, or an unreadable text, fails with the box's message.
    std::optional<double> read(entry_field field, bool consult_enabled, const char* message) {
        box_reading& box = out_.boxes[index(field)];
        const std::string_view text = box.as_read();
        const bool enabled = state(field).enabled;
        if (text.empty()) {
            if (enabled) {
                fail(message);
            }
            return std::nullopt;
        }
        if (!enabled && consult_enabled) {
            return std::nullopt;
        }
        if (auto value = parse_entry(text)) {
            box.read = true;
            box.value = *value;
            return value;
        }
        not_a_number(message, text);
        return std::nullopt;
    }

    // Out of line, so that a box read without a failure pays nothing for the message.
    [[gnu::cold, gnu::noinline]] void fail(const char* message) { fail(std::string(message)); }

    [[gnu::cold, gnu::noinline]] void not_a_number(const char* message, std::string_view text) {
        fail(std::string(message) + " (\"" + std::string(text) + "\" is not a number)");
    }

    [[gnu::cold]] void fail(std::string message) {
        failed_ = true;
        out_.events.push_back(
            {request_event::kind::message, entry_field::freq, std::move(message)});
    }

    void rewrite(entry_field field, std::string text) {
        box_reading& box = out_.boxes[index(field)];
        box.rewritten = text;
        box.was_rewritten = true;
        out_.events.push_back({request_event::kind::rewrite, field, std::move(text)});
    }

    [[nodiscard]] bool failed() const { return failed_; }

private:
    const box_states& boxes_;
    request_outcome& out_;
    bool failed_ = false;
};

} // namespace

std::vector<std::string> request_outcome::messages() const {
    std::vector<std::string> texts;
    for (const request_event& e : events) {
        if (e.what == request_event::kind::message) {
            texts.push_back(e.text);
        }
    }
    return texts;
}

request_outcome results_request(const box_states& boxes, const choice& codes) {
    request_outcome outcome;
    results_request(boxes, codes, outcome);
    return outcome;
}

void results_request(const box_states& boxes, const choice& codes, request_outcome& outcome) {
    outcome.events.clear();
    outcome.values.reset();
    for (const entry_field f : all_entry_fields) {
        box_reading& box = outcome.boxes[index(f)];
        box.typed = boxes[index(f)].text;
        if (box.was_rewritten) { // only a rewrite fills the text
            box.rewritten.clear();
            box.was_rewritten = false;
        }
        box.read = false;
        box.value = 0.0;
    }
    request req(boxes, outcome);
    inputs in;

    // The frequency counts only for range 2, but an empty enabled box is asked for whatever
    // the range, as the window does before a range is chosen.
    if (codes.range == 2) {
        if (auto x = req.read(entry_field::freq, false, "Insert frequency value")) {
            in.f = *x;
        }
    } else if (req.state(entry_field::freq).text.empty() && req.state(entry_field::freq).enabled) {
        req.fail("Insert frequency value");
    }

    if (auto x = req.read(entry_field::a_txt, true, "Insert a value")) {
        in.a = *x;
    }

    // The amplitude is relative to the maximum, so it is negative; a value typed without
    // its sign gets one, visibly, whether or not the box is enabled.
    const std::string_view trimmed = trim_unicode_space(req.state(entry_field::Asl_txt).text);
    if (!trimmed.empty() && trimmed.front() != '-') {
        std::string with_sign(1, '-');
        with_sign += trimmed;
        req.rewrite(entry_field::Asl_txt, std::move(with_sign));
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
    if (!req.failed()) {
        outcome.values = in;
    }
}

} // namespace kestrel
