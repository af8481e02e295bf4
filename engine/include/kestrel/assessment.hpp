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
constexpr std::string_view verdict_text(verdict v) {
    return v == verdict::compliant ? "compliant" : "assess further";
}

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

// Heights from `from_m` up to `to_m`, both on the millimetre grid and both compliant.
struct height_interval {
    double from_m;
    double to_m;
    friend bool operator==(const height_interval&, const height_interval&) = default;
};

// For each population, every h = k / 1000 m (k > 3000 a whole number, h at most
// max_solved_height_m) at which judge gives "compliant", every other input as given, as
// disjoint intervals in increasing order, exact to the millimetre: compliant at each bound,
// not 1 mm outside it. The h in `in` is ignored.
struct compliant_heights {
    std::vector<height_interval> public_m;
    std::vector<height_interval> occupational_m;
};
compliant_heights solve_compliant_heights(const choice& c, const inputs& in, double eirp_w);

struct minimum_heights {
    std::optional<double> public_m; // nothing: no height up to max_solved_height_m suffices
    std::optional<double> occupational_m;
};

// For each population the lowest grid height from which every greater grid height up to
// max_solved_height_m is compliant: the start of the last compliant interval when that
// interval reaches the top; nothing otherwise.
minimum_heights minimum_heights_of(const compliant_heights& heights);
minimum_heights solve_minimum_height(const choice& c, const inputs& in, double eirp_w);

} // namespace kestrel
