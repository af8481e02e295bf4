// A cell's two candidates with everything that does not depend on h worked out once, so that
// the height solver can evaluate them at many heights and invert them in closed form.
#pragma once

#include "kestrel/choice.hpp"
#include "kestrel/thresholds.hpp"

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

// compute_candidates(c, in) is prepare_cell(c, in).at(in.h), to the bit.
prepared_cell prepare_cell(const choice& c, const inputs& in);

// The rule that turns the two candidates into the two thresholds.
thresholds thresholds_of(const candidates& c);

} // namespace kestrel
