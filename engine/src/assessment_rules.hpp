// What the notes and the height solver share: the rules on inputs and thresholds.
#pragma once

#include "kestrel/choice.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace kestrel {

inline constexpr double person_height = 2.0; // m, as subtracted from h by the formulas

// The notes on the inputs themselves, in the order the request reads them; the one on h
// only `with_height`.
void input_notes(const choice& c, const inputs& in, bool with_height,
                 std::vector<std::string>& out);

// A threshold the method stands behind: finite and above 0 W.
inline bool usable(double threshold_w) {
    return std::isfinite(threshold_w) && threshold_w > 0.0;
}

// An installation's EIRP that can be judged: finite and from 0 W up.
inline bool valid_eirp(double eirp_w) {
    return std::isfinite(eirp_w) && eirp_w >= 0.0;
}

} // namespace kestrel
