// One calculation from its inputs to everything the front ends show: the thresholds, the
// notes, and with an installation's EIRP the verdicts, ratios and minimum heights.
#pragma once

#include "kestrel/assessment.hpp"

#include <optional>

namespace kestrel {

struct evaluate_options {
    bool solve_h = false; // the compliant and minimum heights, which need an EIRP
};

struct evaluation {
    assessment result;                             // thresholds and validity notes
    std::optional<double> eirp_w;                  // the installation's EIRP, when given
    std::optional<installation_verdicts> verdicts; // with an EIRP
    std::optional<compliant_heights> compliant;    // with an EIRP and solve_h
    std::optional<minimum_heights> heights;        // from `compliant`
};

// The one path of a calculation, shared by the window, the single calculation and the batch.
evaluation evaluate(const choice& c, const inputs& in, std::optional<double> eirp_w,
                    const evaluate_options& options = {});

} // namespace kestrel
