// The formula table and the rule that turns its two candidates into the two thresholds.
#pragma once

#include "kestrel/choice.hpp"

#include <cstdint>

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
inline bool has_cell(const choice& c) {
    // Unsigned, so that one comparison bounds each code from both sides.
    const auto within = [](std::int32_t code, std::uint32_t count) {
        return static_cast<std::uint32_t>(code) - 1U < count;
    };
    return within(c.range, 3) && within(c.acc, 4) && within(c.dir, 3) &&
           !(c.acc == 2 && c.dir == 3);
}

// The two candidate thresholds of the cell the codes select. A combination without a
// cell yields two not-a-numbers, so that nothing plausible-looking can come of it.
candidates compute_candidates(const choice& c, const inputs& in);

// The smaller candidate (a not-a-number on either side favours eirp2), and five times it.
thresholds compute_thresholds(const choice& c, const inputs& in);

} // namespace kestrel
