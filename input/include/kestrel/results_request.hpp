// The results request as a value: the boxes' states and the choice in; the events a front end
// must show, in order, and the parsed inputs out. No callbacks, so the window, the single
// calculation and the batch take the same path.
#pragma once

#include "kestrel/choice.hpp"
#include "kestrel/entry.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// Which boxes the option handlers leave enabled once these categories are chosen (0: not
// chosen), one bit per field in the order of entry_field. The frequency box is enabled,
// though hidden, until a range is chosen. Inline and without branches, as a batch asks it
// for every box of every row, whose categories change from one row to the next.
inline unsigned enabled_boxes(const choice& codes) {
    const auto bit = [](bool on, entry_field field) {
        return static_cast<unsigned>(on) << static_cast<unsigned>(field);
    };
    const bool beam = codes.dir == 2 || codes.dir == 3;
    return bit(codes.range == 2 || codes.range == 0, entry_field::freq) |
           bit(true, entry_field::h_txt) |
           bit(codes.acc == 2 || codes.acc == 3, entry_field::d_txt) |
           bit(codes.acc == 3, entry_field::h2_txt) | bit(codes.acc == 4, entry_field::a_txt) |
           bit(beam && codes.acc != 0, entry_field::Asl_txt) |
           bit(beam && (codes.acc == 1 || codes.acc == 4), entry_field::Alpha_txt) |
           bit(beam && (codes.acc == 1 || codes.acc == 4), entry_field::Obw_txt);
}

// Whether `field`'s bit is set in a mask of enabled_boxes.
inline bool enabled_in(unsigned boxes, entry_field field) {
    return ((boxes >> static_cast<unsigned>(field)) & 1U) != 0;
}

inline bool box_enabled(const choice& codes, entry_field field) {
    return enabled_in(enabled_boxes(codes), field);
}

// Whether a request for these codes reads a value from the box: the frequency with range 2
// only, every other box when it is enabled.
inline bool box_read(const choice& codes, entry_field field) {
    return field == entry_field::freq ? codes.range == 2 : box_enabled(codes, field);
}

// One numeric box as the request finds it. Texts are UTF-8 and must outlive the outcome.
struct box_state {
    std::string_view text;
    bool enabled = false;
};
using box_states = std::array<box_state, all_entry_fields.size()>;

// Boxes filled from given texts (indexed by field, empty where none was given), enabled as
// box_enabled says: what a front end without boxes of its own hands the request. Inline, as
// a batch fills them row after row.
inline box_states boxes_for(const choice& codes,
                            const std::array<std::string_view, all_entry_fields.size()>& texts) {
    box_states boxes;
    const unsigned enabled = enabled_boxes(codes);
    for (const entry_field f : all_entry_fields) {
        const auto i = static_cast<std::size_t>(f);
        boxes[i] = {texts[i], enabled_in(enabled, f)};
    }
    return boxes;
}

// What a front end must show, in the order given.
struct request_event {
    enum class kind {
        message, // an error message box, dismissed before the next event
        rewrite  // the box's text becomes `text` (the side-lobe minus sign)
    };
    kind what = kind::message;
    entry_field field = entry_field::freq; // of a rewrite
    std::string text;
};

// One box after the request.
struct box_reading {
    std::string_view typed; // as given
    std::string rewritten;  // the text after a rewrite; empty without one
    bool was_rewritten = false;
    bool read = false;  // the request took a value from the box
    double value = 0.0; // as read, in the box's unit (dB, deg), before any conversion

    [[nodiscard]] std::string_view as_read() const {
        return was_rewritten ? std::string_view(rewritten) : typed;
    }
};

struct request_outcome {
    std::vector<request_event> events;
    std::optional<inputs> values; // the engine's inputs, when nothing failed
    std::array<box_reading, all_entry_fields.size()> boxes{};

    [[nodiscard]] const box_reading& box(entry_field field) const {
        return boxes[static_cast<std::size_t>(field)];
    }
    // The messages among the events, in order.
    [[nodiscard]] std::vector<std::string> messages() const;
};

// One request for `codes`: every box the request reads is read (the side-lobe sign step
// first on its own box), and each missing value, unreadable text and unchosen category gets
// its message, in the fixed order. `values` only when none failed.
request_outcome results_request(const box_states& boxes, const choice& codes);

// The same into an outcome whose storage is reused, for row after row.
void results_request(const box_states& boxes, const choice& codes, request_outcome& outcome);

} // namespace kestrel
