// The one builder of an assessment record, without Qt: the record of an evaluation, its
// inputs table, its time stamp. The window and the command line both call it, so the same
// inputs give the same record.
#pragma once

#include "kestrel/evaluation.hpp"
#include "kestrel/record_data.hpp"
#include "kestrel/results_request.hpp"

#include <ctime>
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

record_data build_record(const record_request& request);

// ISO 8601, local time with its offset from UTC ("2026-12-20T15:55:05+01:00").
std::string record_timestamp(std::time_t now);

// This program's version, as records show it.
std::string_view record_program_version();

} // namespace kestrel
