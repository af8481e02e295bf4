/*
 * Keeps the text of a request's entry boxes and decides which of them accept a value. The
 * constructor and reset both put the codes through box_enabled, so the enabled flags are settled
 * before fill is called. Errors pile up in the order shown, while new result texts replace the old
 * ones, and reset drops both.
 */
#include "box_view.hpp"

namespace kestrel::cli {

bool box_enabled(const choice& codes, entry_field field) {
    const bool beam = codes.dir == 2 || codes.dir == 3;
    switch (field) {
    case entry_field::freq:
        // Hidden but enabled until a range is chosen.
        return codes.range == 2 || codes.range == 0;
    case entry_field::h_txt:
        return true;
    case entry_field::d_txt:
        return codes.acc == 2 || codes.acc == 3;
    case entry_field::h2_txt:
        return codes.acc == 3;
    case entry_field::a_txt:
        return codes.acc == 4;
    case entry_field::Asl_txt:
        return beam && codes.acc != 0;
    case entry_field::Alpha_txt:
    case entry_field::Obw_txt:
        return beam && (codes.acc == 1 || codes.acc == 4);
    }
    return false;
}

box_view::box_view(const choice& codes) {
    reset(codes);
}

void box_view::reset(const choice& codes) {
    for (const entry_field f : all_entry_fields) {
        enabled_[index(f)] = box_enabled(codes, f);
        // The old strings stay in written_, but no box views them after this.
        texts_[index(f)] = {};
    }
    errors_.clear();
    public_text_.clear();
    occupational_text_.clear();
}

bool box_view::fill(entry_field field, std::string_view text) {
    if (!enabled_[index(field)]) {
        return false;
    }
    texts_[index(field)] = text;
    return true;
}

std::string_view box_view::field_text(entry_field field) const {
    return texts_[index(field)];
}

bool box_view::field_enabled(entry_field field) const {
    return enabled_[index(field)];
}

void box_view::set_field_text(entry_field field, const std::string& text) {
    // Copied first, so that the box's view points at a string this object owns and the caller's
    // may go away. Unlike fill, this doesn't ask whether the box is enabled.
    written_[index(field)] = text;
    texts_[index(field)] = written_[index(field)];
}

void box_view::show_error(const std::string& message) {
    errors_.push_back(message);
}

void box_view::show_results(const std::string& public_text, const std::string& occupational_text) {
    public_text_ = public_text;
    occupational_text_ = occupational_text;
}

} // namespace kestrel::cli
