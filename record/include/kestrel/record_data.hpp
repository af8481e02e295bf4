// What an assessment record shows, as plain values: filled by the window or the command line,
// painted by the record layer. No Qt here, so that the command line can fill it without Qt.
#pragma once

#include "kestrel/choice.hpp"
#include "kestrel/display.hpp"
#include "kestrel/thresholds.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// One input the chosen categories use. Texts are UTF-8.
struct record_input {
    std::string symbol;      // "h", "h'", "a", "d", "f", "θ", "A", "α"
    std::string description; // "height of the centre of radiation"
    std::string unit;        // "m", "MHz", "dB", "deg"
    std::string typed;       // as the user typed it ("2,5")
    double value = 0.0;      // as read, in the unit shown (2.5), before any conversion
};

// One record. Texts are UTF-8; numbers are unrounded.
struct record_data {
    std::string site;            // free text, may be empty or very long
    std::string timestamp;       // ISO 8601 with offset, made by the caller
    std::string program_version; // "1.0.0"
    choice codes;                // range, acc, dir
    inputs values;               // engine units, for the plot against h
    std::vector<record_input> entries;
    thresholds result{};                                    // W
    std::string public_text, occupational_text;             // as shown, in the user's conventions
    number_conventions conventions;                         // the user's, for every other number
    std::optional<double> eirp_w;                           // the installation's EIRP, when given
    std::string public_verdict, occupational_verdict;       // empty without an EIRP
    std::optional<double> ratio_public, ratio_occupational; // EIRP / threshold
    bool solved = false;                                    // minimum height asked for
    std::optional<double> min_h_public_m, min_h_occupational_m; // none when nullopt
    std::vector<std::string> notes;                             // validity notes, sentences
};

// Raised whenever record_data changes layout, so that a stale record module is refused.
inline constexpr int record_abi_version = 1;

} // namespace kestrel
