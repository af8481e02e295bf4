// Numbers, and the verdicts beside them, as the command line's CSV output writes them.
#pragma once

#include "kestrel/assessment.hpp"

#include <cstddef>
#include <string>

namespace kestrel::cli {

// Appends the shortest decimal that reads back as the same double, never with a grouping
// separator, with `decimal_mark` ('.' or ','); "nan", "inf" and "-inf" for the others.
void append_number(std::string& out, double value, char decimal_mark = '.');

// The same written at `to`, which has room for number_room characters; returns its end.
inline constexpr std::size_t number_room = 32;
char* put_number(char* to, double value, char decimal_mark = '.');

// A verdict's text written at `to`, which has room for verdict_room characters, in one move
// of fixed size; returns its end.
inline constexpr std::size_t verdict_room = 16;
char* put_verdict(char* to, verdict v);

} // namespace kestrel::cli
