// The one builder of an assessment record, without Qt: the record of an evaluation, its
// inputs table, its time stamp. The window and the command line both call it, so the same
// inputs give the same record.
#pragma once

#include "kestrel/evaluation.hpp"
#include "kestrel/record_data.hpp"
#include "kestrel/results_request.hpp"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// What one computed calculation gives its record.
struct record_request {
    std::string_view site;
    choice codes;
    const request_outcome& request; // as the request left the boxes
    const evaluation& result;
    number_conventions conventions; // of the numbers shown
    std::string timestamp;          // from record_timestamp
};

// How records (and the window's screen-reader names) word a box's quantity: "h",
// "height of the centre of radiation", "m".
struct box_wording {
    const char* symbol;
    const char* description;
    const char* unit;
};
box_wording wording_of(entry_field field);

// The inputs the codes use, in the order the window's pages ask for them: each as typed,
// and as read in the unit the box shows.
std::vector<record_input> record_inputs(const choice& codes, const request_outcome& request);

// What a record holds besides the calculation: who, for whom, how the EIRP was given, what
// was given and not read, and the paper.
struct record_details {
    std::string assessor, organisation;
    std::vector<record_field> fields;
    std::optional<eirp_parts> eirp_from; // when made of a power, a gain and losses
    std::string eirp_typed;              // the EIRP as given, when not in plain watts
    site_reference site_ref;             // among the transmitters of its site, in a batch
    std::vector<std::string> ignored;
    std::optional<double> stated_f_mhz; // a frequency given with a range that does not read it
    paper_size paper = paper_size::a4;
};

record_data build_record(const record_request& request);
record_data build_record(const record_request& request, const record_details& details);

// A site's record, its program, metadata and digest added to what the caller gave: the
// site, time, source, columns, rows, totals, verdicts, notes and paper.
site_record_data build_site_record(site_record_data d);

// The formulas of the cell the codes choose, their values and the terms they use.
method_basis basis_of(const choice& codes, const inputs& values);

// The inputs and results of a record as "key=value" lines, the same text on any machine for
// the same inputs (numbers in full precision, with '.'), and its short digest.
std::string record_metadata(const record_data& d);
std::string record_digest(const std::string& metadata);

// The significant digits of an exposure ratio wherever a record shows one.
inline constexpr int ratio_digits = 4;

// A ratio as records show it: its shortest decimal text rounded up to ratio_digits
// significant digits, so that a ratio above 1 never shows as 1. Not-a-number and infinities
// stay as they are.
double ratio_rounded_up(double ratio);
// The same to any number of significant digits, such as an EIRP in a table.
double rounded_up(double value, int significant_digits);

// This program's build: the commit when it was built from git, empty otherwise.
std::string_view record_program_build();

// ISO 8601, local time with its offset from UTC ("2026-12-20T15:55:05+01:00").
std::string record_timestamp(std::time_t now);

// This program's version, as records show it.
std::string_view record_program_version();

} // namespace kestrel
