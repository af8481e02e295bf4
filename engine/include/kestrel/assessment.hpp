// What an assessment concludes from the thresholds: notes on inputs the method does not
// cover, the verdict on an installation's EIRP, and the smallest height that passes.
#pragma once

#include "kestrel/choice.hpp"
#include "kestrel/thresholds.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class verdict { compliant, assess_further };

// "compliant" or "assess further".
std::string_view verdict_text(verdict v);

// One plain-English note for each input the method does not cover and for a threshold it
// cannot stand behind (infinite, zero, negative, not a number), values written with '.'
// whatever the locale. Only the inputs the codes use are looked at. Never changes a number.
std::vector<std::string> validity_notes(const choice& c, const inputs& in, const thresholds& t);

struct assessment {
    thresholds values;
    std::vector<std::string> notes;
};

// compute_thresholds and validity_notes together.
assessment assess(const choice& c, const inputs& in);

// Compliant only when the threshold is finite and above 0, there is no note, and the EIRP
// is a finite number from 0 up to the threshold; assess further otherwise.
verdict judge(const assessment& a, double eirp_w, double threshold_w);

struct installation_verdicts {
    verdict public_verdict;
    verdict occupational_verdict;
    // EIRP / threshold; not a number where the threshold is not finite and above 0 or the
    // EIRP is not a finite number from 0 up.
    double ratio_public;
    double ratio_occupational;
};

installation_verdicts judge_installation(const assessment& a, double eirp_w);

// The highest height the solver looks at; above it there is no answer.
inline constexpr double max_solved_height_m = 1e6;

struct minimum_heights {
    std::optional<double> public_m; // nothing: no height up to max_solved_height_m suffices
    std::optional<double> occupational_m;
};

// For each population the smallest h = k / 1000 m (k > 3000 a whole number, h at most
// max_solved_height_m) at which judge gives "compliant", every other input as given;
// judge gives "assess further" at h - 0.001 m. The h in `in` is ignored.
minimum_heights solve_minimum_height(const choice& c, const inputs& in, double eirp_w);

} // namespace kestrel
