// A batch's output row as CSV text: the input columns as they came, then the added ones.
#pragma once

#include "batch_header.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/evaluation.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::cli {

// What a row's computation gave.
struct row_outcome {
    const evaluation* result; // none when the row failed before its evaluation
    bool judged;              // evaluated with the installation's own EIRP
    const installation_verdicts& verdicts;
    const minimum_heights& heights;
    const std::vector<std::string>& remarks; // on values given but not used
    const std::vector<std::string>& errors;
};

// Appends the output row: `record` as it came when not empty, else `fields` re-quoted (to
// the header's width at least), then the added columns and the terminator.
void append_output_row(std::string& out, const layout& l, std::string_view record,
                       const std::vector<std::string_view>& fields, const row_outcome& row);

// The texts joined with "; ", as one field shows several notes or errors.
std::string joined(const std::vector<std::string>& texts);

} // namespace kestrel::cli
