#include "kestrel/thresholds.hpp"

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

constexpr double beamwidth_weight = 1.129;
constexpr double person_height = 2.0; // m, subtracted from h

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr candidates no_cell{nan, nan};

double sq(double x) {
    return x * x;
}

// The terms the cells share.
struct terms {
    const inputs& in;
    double u() const { return in.h - person_height; }
    double s() const { return std::sin(in.alpha + (beamwidth_weight * in.obw)); }
    double pd() const { return ((in.d * in.d) + ((in.h - in.h2) * (in.h - in.h2))) / in.d; }
    double pa() const {
        const double u = this->u();
        return ((in.a * in.a) + (u * u)) / in.a;
    }
};

// Ranges 1 and 3 have fixed factors a_factor and its quarter b_factor. They differ only in
// the quarter factor of accessibility 3 / directivity 3: range 1 forms pi / (2 asl) at run
// time, range 3 divides the constant 2.5 pi by asl.
candidates fixed_factor_range(const choice& c, const inputs& in, double a_factor, double b_factor,
                              bool quarter_at_run_time) {
    const terms t{in};
    const double u = t.u();
    if (c.acc == 1 && c.dir == 1) {
        return {a_factor * sq(u), a_factor * sq(u)};
    }
    if (c.acc == 1 && (c.dir == 2 || c.dir == 3)) {
        return {(b_factor * sq(u)) / in.asl, b_factor * sq(u / t.s())};
    }
    if (c.acc == 2 && c.dir == 1) {
        return {a_factor * sq(u), b_factor * sq(in.d)};
    }
    if (c.acc == 2 && c.dir == 2) {
        return {(b_factor * sq(u)) / in.asl, b_factor * sq(in.d)};
    }
    if (c.acc == 3 && c.dir == 1) {
        return {a_factor * sq(u), b_factor * sq(t.pd())};
    }
    if (c.acc == 3 && c.dir == 2) {
        return {(b_factor * sq(u)) / in.asl, (b_factor / in.asl) * sq(t.pd())};
    }
    if (c.acc == 3 && c.dir == 3) {
        const double quarter = quarter_at_run_time ? pi / (2.0 * in.asl) : pi_2_5 / in.asl;
        return {(b_factor * sq(u)) / in.asl, quarter * sq(t.pd())};
    }
    if (c.acc == 4 && c.dir == 1) {
        const double e2 = b_factor * sq(t.pa());
        // An ordered comparison: a not-a-number a or h takes the second formula.
        return {in.a < u ? a_factor * sq(u) : e2, e2};
    }
    if (c.acc == 4 && (c.dir == 2 || c.dir == 3)) {
        return {(b_factor / in.asl) * sq(t.pa()), b_factor * sq(u / t.s())};
    }
    return no_cell;
}

// Range 2: factors proportional to f, the product f pi always formed first. Unlike ranges 1
// and 3 it folds asl into the factor before multiplying by u squared.
//
// Two cells read differently from an older table that squared h / s at accessibility 1 /
// directivity 3 and divided by 50 asl at accessibility 3 / directivity 3. Both raised the
// threshold, the second sixteenfold; the derivation gives u / s, like every other beam
// term, and a quarter of the directivity 2 factor, as in ranges 1 and 3.
candidates frequency_range(const choice& c, const inputs& in) {
    const terms t{in};
    const double u = t.u();
    const double f_pi = in.f * pi;
    if (c.acc == 1 && c.dir == 1) {
        return {(f_pi / 50.0) * sq(u), (f_pi / 50.0) * sq(u)};
    }
    if (c.acc == 1 && (c.dir == 2 || c.dir == 3)) {
        return {(f_pi / (200.0 * in.asl)) * sq(u), (f_pi / 200.0) * sq(u / t.s())};
    }
    if (c.acc == 2 && c.dir == 1) {
        return {(f_pi / 50.0) * sq(u), (f_pi / 200.0) * sq(in.d)};
    }
    if (c.acc == 2 && c.dir == 2) {
        return {(f_pi / (200.0 * in.asl)) * sq(u), (f_pi / 200.0) * sq(in.d)};
    }
    if (c.acc == 3 && c.dir == 1) {
        return {(f_pi / 50.0) * sq(u), (f_pi / 200.0) * sq(t.pd())};
    }
    if (c.acc == 3 && c.dir == 2) {
        return {(f_pi / (200.0 * in.asl)) * sq(u), (f_pi / (200.0 * in.asl)) * sq(t.pd())};
    }
    if (c.acc == 3 && c.dir == 3) {
        return {(f_pi / (200.0 * in.asl)) * sq(u), (f_pi / (800.0 * in.asl)) * sq(t.pd())};
    }
    if (c.acc == 4 && c.dir == 1) {
        const double e2 = (f_pi / 200.0) * sq(t.pa());
        return {in.a < u ? (f_pi / 50.0) * sq(u) : e2, e2};
    }
    if (c.acc == 4 && (c.dir == 2 || c.dir == 3)) {
        return {(f_pi / (200.0 * in.asl)) * sq(t.pa()), (f_pi / 200.0) * sq(u / t.s())};
    }
    return no_cell;
}

} // namespace

bool has_cell(const choice& c) {
    const bool range_ok = c.range >= 1 && c.range <= 3;
    const bool acc_ok = c.acc >= 1 && c.acc <= 4;
    const bool dir_ok = c.dir >= 1 && c.dir <= 3;
    return range_ok && acc_ok && dir_ok && !(c.acc == 2 && c.dir == 3);
}

candidates compute_candidates(const choice& c, const inputs& in) {
    if (!has_cell(c)) {
        return no_cell;
    }
    switch (c.range) {
    case 1:
        return fixed_factor_range(c, in, pi_8, pi_2, true);
    case 2:
        return frequency_range(c, in);
    default:
        return fixed_factor_range(c, in, pi_40, pi_10, false);
    }
}

thresholds compute_thresholds(const choice& c, const inputs& in) {
    const auto [eirp1, eirp2] = compute_candidates(c, in);
    const double eirp_public =
        (eirp1 > eirp2 || std::isnan(eirp1) || std::isnan(eirp2)) ? eirp2 : eirp1;
    return {eirp_public, eirp_public * 5.0};
}

} // namespace kestrel
