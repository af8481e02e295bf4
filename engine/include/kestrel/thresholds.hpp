// The formula table and the rule that turns its two candidates into the two thresholds.
#pragma once

#include "kestrel/choice.hpp"

namespace kestrel {

struct candidates {
    double eirp1; // W
    double eirp2; // W
};

struct thresholds {
    double eirp_public;       // W, general public
    double eirp_occupational; // W, five times the public value
};

// True when the formula table has a cell for these codes (33 of them).
bool has_cell(const choice& c);

// The two candidate thresholds of the cell the codes select. A combination without a
// cell yields two not-a-numbers, so that nothing plausible-looking can come of it.
candidates compute_candidates(const choice& c, const inputs& in);

// The smaller candidate (a not-a-number on either side favours eirp2), and five times it.
thresholds compute_thresholds(const choice& c, const inputs& in);

} // namespace kestrel
