// A cell's two candidates with everything that does not depend on h worked out once, so that
// the height solver can evaluate them at many heights and invert them in closed form.
#pragma once

#include "assessment_rules.hpp"
#include "kestrel/assessment.hpp"
#include "kestrel/choice.hpp"
#include "kestrel/thresholds.hpp"

#include <cmath>
#include <limits>

namespace kestrel {

// How a candidate depends on h, u = h - 2 m: k u^2; (k u^2) / div; k (u / s)^2; k alone;
// k Pd^2; k Pa^2; and k u^2 where a < u, div Pa^2 elsewhere.
enum class form {
    u_squared,
    u_squared_over,
    beam,
    constant,
    pd_squared,
    pa_squared,
    switched,
    none
};

struct candidate_form {
    form kind = form::none;
    double k = 0.0;
    double div = 0.0;
};

struct prepared_cell {
    candidate_form first;
    candidate_form second;
    double s = 0.0; // the sine of the beam terms, where a form reads it
    double a = 0.0;
    double d = 0.0;
    double h2 = 0.0;

    [[nodiscard]] double value(const candidate_form& f, double h) const;
    [[nodiscard]] candidates at(double h) const { return {value(first, h), value(second, h)}; }
};

// Inline, as the height solver evaluates a form at many heights of one row.
inline double prepared_cell::value(const candidate_form& f, double h) const {
    const auto sq = [](double x) { return x * x; };
    const double u = h - person_height;
    const auto pa = [&] { return ((a * a) + (u * u)) / a; };
    switch (f.kind) {
    case form::u_squared:
        return f.k * sq(u);
    case form::u_squared_over:
        return (f.k * sq(u)) / f.div;
    case form::beam:
        return f.k * sq(u / s);
    case form::constant:
        return f.k;
    case form::pd_squared:
        return f.k * sq(((d * d) + ((h - h2) * (h - h2))) / d);
    case form::pa_squared:
        return f.k * sq(pa());
    case form::switched:
        return a < u ? f.k * sq(u) : f.div * sq(pa());
    case form::none:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// compute_candidates(c, in) is prepare_cell(c, in).at(in.h), to the bit.
prepared_cell prepare_cell(const choice& c, const inputs& in);

// solve_compliant_heights for inputs known to carry no input note and their prepared cell,
// into `out`, whose storage a caller solving row after row keeps.
void solve_compliant_heights_into(compliant_heights& out, const prepared_cell& cell,
                                  const choice& c, const inputs& in, double eirp_w);

// The rule that turns the two candidates into the two thresholds.
inline thresholds thresholds_of(const candidates& c) {
    const auto [eirp1, eirp2] = c;
    const double eirp_public =
        (eirp1 > eirp2 || std::isnan(eirp1) || std::isnan(eirp2)) ? eirp2 : eirp1;
    return {eirp_public, eirp_public * 5.0};
}

} // namespace kestrel
