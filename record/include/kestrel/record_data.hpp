// What an assessment record shows, as plain values: filled by the window or the command line,
// painted by the record layer. No Qt here, so that the command line can fill it without Qt.
#pragma once

#include "kestrel/assessment.hpp"
#include "kestrel/choice.hpp"
#include "kestrel/display.hpp"
#include "kestrel/thresholds.hpp"

#include <cstddef>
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

// A named value of the installation the method does not read (assessor, site ID, sector,
// azimuth ...), shown under its own name.
struct record_field {
    std::string name;
    std::string value;
};

// An EIRP made of a transmitter power, an antenna gain and losses: P + G - L in dB.
struct eirp_parts {
    std::string power_typed, gain_typed, loss_typed; // as given ("43dBm", "17dBi", "2dB")
    double power_dbm = 0, gain_dbi = 0, loss_db = 0;
};

// Which of the formula cell's two candidates gives the public threshold, and with what.
struct method_basis {
    double candidate1_w = 0, candidate2_w = 0;
    int governing = 0;                 // 1 or 2; 0 when neither is a number
    std::string formula1, formula2;    // "8π × u²", as the cell writes them
    std::vector<record_field> terms;   // the terms the cell uses, with their values
    std::optional<double> public_w_m2; // power density reference level at the frequency
    std::optional<double> occupational_w_m2;
};

// Where a transmitter's record stands among the other transmitters of its site: filled by
// a batch with a site summary, empty otherwise.
struct site_reference {
    int position = 0; // 1-based; 0: no site reference
    int transmitters = 0;
    std::optional<double> total_public, total_occupational;
    std::string public_verdict, occupational_verdict;
    std::string source;      // input file and row
    std::string site_record; // the site record's file, relative to this one's folder
};

enum class paper_size { a4, letter };

// One record. Texts are UTF-8; numbers are unrounded.
struct record_data {
    std::string site;            // free text, may be empty or very long
    std::string timestamp;       // ISO 8601 with offset, made by the caller
    std::string program_version; // "1.0.0"
    std::string program_build;   // the commit it was built from; empty outside git
    choice codes;                // range, acc, dir
    inputs values;               // engine units, for the plot against h
    std::vector<record_input> entries;
    thresholds result{};                                    // W
    std::string public_text, occupational_text;             // as shown, in the user's conventions
    number_conventions conventions;                         // the user's, for every other number
    std::optional<double> eirp_w;                           // the installation's EIRP, when given
    std::optional<eirp_parts> eirp_from;                    // when made of its parts
    std::string public_verdict, occupational_verdict;       // empty without an EIRP
    std::optional<double> ratio_public, ratio_occupational; // EIRP / threshold
    bool solved = false;                                    // minimum height asked for
    std::optional<double> min_h_public_m, min_h_occupational_m;                // none when nullopt
    std::vector<height_interval> compliant_public_m, compliant_occupational_m; // when solved
    std::string eirp_typed;           // as given with its unit ("65 dBm"); empty for plain watts
    std::vector<std::string> notes;   // validity notes, sentences
    std::vector<std::string> ignored; // values given that these categories do not read
    std::vector<std::string> adjustments; // what the request changed, such as an added sign
    std::string assessor, organisation;
    std::vector<record_field> fields; // installation data, in the order given
    method_basis basis;
    site_reference site_ref;
    std::string digest;   // of the inputs and results, the same on any machine
    std::string metadata; // the inputs and results as "key=value" lines, for the PDF
    paper_size paper = paper_size::a4;
};

// One transmitter of a site, as its site record lists it. Numbers are unrounded.
struct site_record_row {
    std::size_t row = 0;             // in the input, data rows counted from 1
    std::vector<std::string> fields; // the carried columns' values, in their order
    std::string record;              // its transmitter record's file name
    std::optional<double> eirp_w;    // none for a row that failed
    std::string eirp_typed;          // as given with its unit ("46 dBm"); empty for plain watts
    std::optional<double> public_w, occupational_w; // thresholds
    std::optional<double> ratio_public, ratio_occupational;
    std::string public_verdict, occupational_verdict;
    std::optional<double> min_h_public_m, min_h_occupational_m; // when solved and found
    std::string problem; // why the row has no result, or its record was not written
};

// The record of a whole site: every transmitter, the totals and the site's verdicts.
struct site_record_data {
    std::string site;            // free text, may be very long
    std::string timestamp;       // ISO 8601 with offset, made by the caller
    std::string program_version; // "1.0.0"
    std::string program_build;   // the commit it was built from; empty outside git
    std::string source;          // the input file the rows came from
    number_conventions conventions;
    std::vector<std::string> columns; // the carried columns' header names
    bool solved = false;              // minimum heights asked for
    std::vector<site_record_row> rows;
    std::optional<double> total_public, total_occupational; // when every row has a ratio
    std::string public_verdict, occupational_verdict;
    std::vector<std::string> notes; // the site's, as its line of the summary gives them
    std::string digest;             // of the inputs and results, the same on any machine
    std::string metadata;           // the same as "key=value" lines, for the PDF
    paper_size paper = paper_size::a4;
};

// Raised whenever record_data or site_record_data changes layout, so that a stale record
// module is refused.
inline constexpr int record_abi_version = 5;

} // namespace kestrel
