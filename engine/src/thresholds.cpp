#include "kestrel/thresholds.hpp"

#include "assessment_rules.hpp"
#include "candidate_forms.hpp"

#include <cmath>
#include <limits>

// Every expression below is written in the grouping and order that fixes its last bit;
// the library is built without contraction, so no multiply and add are fused.

namespace kestrel {
namespace {

constexpr double pi_8 = 25.132741228718345;
constexpr double pi_2 = 6.283185307179586;
constexpr double pi_40 = 125.66370614359172;
constexpr double pi_10 = 31.41592653589793;
constexpr double pi_2_5 = 7.853981633974483;
static_assert(pi_8 == 8 * pi && pi_2 == 2 * pi && pi_40 == 40 * pi && pi_10 == 10 * pi &&
              pi_2_5 == 2.5 * pi);

double sq(double x) {
    return x * x;
}

// Ranges 1 and 3 have fixed factors a_factor and its quarter b_factor. They differ only in
// the quarter factor of accessibility 3 / directivity 3: range 1 forms pi / (2 asl) at run
// time, range 3 divides the constant 2.5 pi by asl. Each form below is evaluated as
// value() writes it: u^2 times the factor, then divided by asl where it says so.
void fixed_factor_range(prepared_cell& p, const choice& c, const inputs& in, double a_factor,
                        double b_factor, bool quarter_at_run_time) {
    using enum form;
    const candidate_form over_asl{u_squared_over, b_factor, in.asl};
    const candidate_form beam_term{beam, b_factor, 0.0};
    if (c.acc == 1 && c.dir == 1) {
        p.first = p.second = {u_squared, a_factor, 0.0};
    } else if (c.acc == 1 && (c.dir == 2 || c.dir == 3)) {
        p.first = over_asl;
        p.second = beam_term;
    } else if (c.acc == 2 && (c.dir == 1 || c.dir == 2)) {
        p.first = c.dir == 1 ? candidate_form{u_squared, a_factor, 0.0} : over_asl;
        p.second = {constant, b_factor * sq(in.d), 0.0};
    } else if (c.acc == 3) {
        p.first = c.dir == 1 ? candidate_form{u_squared, a_factor, 0.0} : over_asl;
        const double quarter = quarter_at_run_time ? pi / (2.0 * in.asl) : pi_2_5 / in.asl;
        p.second = {pd_squared,
                    c.dir == 1   ? b_factor
                    : c.dir == 2 ? b_factor / in.asl
                                 : quarter,
                    0.0};
    } else if (c.acc == 4 && c.dir == 1) {
        // An ordered comparison: a not-a-number a or h takes the second formula.
        p.first = {switched, a_factor, b_factor};
        p.second = {pa_squared, b_factor, 0.0};
    } else if (c.acc == 4) {
        p.first = {pa_squared, b_factor / in.asl, 0.0};
        p.second = beam_term;
    }
}

// Range 2: factors proportional to f, the product f pi always formed first. Unlike ranges 1
// and 3 it folds asl into the factor before multiplying by u squared.
//
// Two cells read differently from an older table that squared h / s at accessibility 1 /
// directivity 3 and divided by 50 asl at accessibility 3 / directivity 3. Both raised the
// threshold, the second sixteenfold; the derivation gives u / s, like every other beam
// term, and a quarter of the directivity 2 factor, as in ranges 1 and 3.
void frequency_range(prepared_cell& p, const choice& c, const inputs& in) {
    using enum form;
    const double f_pi = in.f * pi;
    const candidate_form near{u_squared, f_pi / 50.0, 0.0};
    const candidate_form beam_term{beam, f_pi / 200.0, 0.0};
    if (c.acc == 1 && c.dir == 1) {
        p.first = p.second = near;
    } else if (c.acc == 1 && (c.dir == 2 || c.dir == 3)) {
        p.first = {u_squared, f_pi / (200.0 * in.asl), 0.0};
        p.second = beam_term;
    } else if (c.acc == 2 && (c.dir == 1 || c.dir == 2)) {
        p.first = c.dir == 1 ? near : candidate_form{u_squared, f_pi / (200.0 * in.asl), 0.0};
        p.second = {constant, (f_pi / 200.0) * sq(in.d), 0.0};
    } else if (c.acc == 3) {
        p.first = c.dir == 1 ? near : candidate_form{u_squared, f_pi / (200.0 * in.asl), 0.0};
        p.second = {pd_squared,
                    c.dir == 1   ? f_pi / 200.0
                    : c.dir == 2 ? f_pi / (200.0 * in.asl)
                                 : f_pi / (800.0 * in.asl),
                    0.0};
    } else if (c.acc == 4 && c.dir == 1) {
        p.first = {switched, f_pi / 50.0, f_pi / 200.0};
        p.second = {pa_squared, f_pi / 200.0, 0.0};
    } else if (c.acc == 4) {
        p.first = {pa_squared, f_pi / (200.0 * in.asl), 0.0};
        p.second = beam_term;
    }
}

} // namespace

prepared_cell prepare_cell(const choice& c, const inputs& in) {
    prepared_cell p;
    p.a = in.a;
    p.d = in.d;
    p.h2 = in.h2;
    if (!has_cell(c)) {
        return p;
    }
    if (c.range == 2) {
        frequency_range(p, c, in);
    } else {
        // One call for ranges 1 and 3, which the compiler then writes in place.
        const bool range_1 = c.range == 1;
        fixed_factor_range(p, c, in, range_1 ? pi_8 : pi_40, range_1 ? pi_2 : pi_10, range_1);
    }
    if (p.first.kind == form::beam || p.second.kind == form::beam) {
        p.s = std::sin(in.alpha + (beamwidth_weight * in.obw));
    }
    return p;
}

candidates compute_candidates(const choice& c, const inputs& in) {
    return prepare_cell(c, in).at(in.h);
}

thresholds compute_thresholds(const choice& c, const inputs& in) {
    return thresholds_of(compute_candidates(c, in));
}

} // namespace kestrel
