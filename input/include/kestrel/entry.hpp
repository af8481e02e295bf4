// The eight numeric boxes: what may be typed into them and how their text is read.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace kestrel {

// Named as the boxes are.
enum class entry_field { freq, h_txt, h2_txt, a_txt, d_txt, Obw_txt, Asl_txt, Alpha_txt };

inline constexpr std::array<entry_field, 8> all_entry_fields{
    entry_field::freq,  entry_field::h_txt,   entry_field::h2_txt,  entry_field::a_txt,
    entry_field::d_txt, entry_field::Obw_txt, entry_field::Asl_txt, entry_field::Alpha_txt};

std::string_view field_name(entry_field field);

// True when the typed character (one UTF-16 code unit) may enter the box: digits, backspace,
// ',' and '.', and in Asl_txt also '-'.
bool accept_entry_key(entry_field field, char16_t ch);

// The body of the eight character handlers: filters the character, clears the results
// (whether the character was accepted or not, in every box: a threshold must never stand
// beside a beamwidth it was not computed from), and returns the "handled" flag, true when
// the box must drop the character.
bool handle_entry_key(entry_field field, char16_t ch, const std::function<void()>& clear_results);

// Reads a box's text as a number, the same in every locale: ',' and '.' both are the
// decimal point. Nothing on failure, including a magnitude too large for a double;
// a magnitude too small gives 0, and a zero is always +0.
std::optional<double> parse_entry(std::string_view text);

// Whether `text` is `lower_name` with its ASCII letters in any case, as names and units are
// written.
bool same_letters(std::string_view text, std::string_view lower_name);

} // namespace kestrel
