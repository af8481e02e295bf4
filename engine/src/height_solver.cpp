#include "assessment_rules.hpp"
#include "candidate_forms.hpp"
#include "kestrel/assessment.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrel {
namespace {

// The compliant heights, exactly on the 1 mm grid h = k / 1000.
//
// The verdict at h is compliant when no note stands and, for the population's factor m
// (1, or 5 for occupational), m x threshold >= EIRP. With the other inputs free of notes,
// every factor of the formulas is positive and finite, and every operation a candidate
// makes on h (subtract a constant, square a number of one sign, add, multiply or divide
// by a positive constant) is monotonic even after rounding. So on the grid:
//  - u^2, (u / s)^2 and Pa^2 (u > 1 above 3 m) never decrease with h;
//  - B d^2 does not depend on h: every height or none;
//  - Pd^2 (accessibility 3) never increases while h - h' <= 0 and never decreases after;
//  - accessibility 4 / directivity 1 switches formula where a < u first holds; each side
//    never decreases.
// Split the grid at those two points; on each piece every candidate c is monotonic, and
// rounding is monotonic too, so min and the factors commute with it. The threshold is the
// smaller candidate, so "m threshold >= EIRP and threshold > 0" is the intersection of
// {c > 0 and m c >= EIRP} over both candidates: each a prefix or a suffix of the piece, so
// together one interval. The notes also need a finite occupational threshold: 5 c finite
// for at least one candidate, each a prefix or a suffix, so their union is at most two
// intervals. On a piece the compliant heights are therefore at most two intervals, and
// there can be no gap the searches do not see. Each candidate is K q(h)^2 with q one of
// u, u / s, Pa, Pd: where it meets the EIRP comes from a square root, and the grid heights
// beside that are judged by the candidate itself, which decides; a search over the rest of
// the piece takes over should the closed form be more than a few millimetres off.
// Intervals of neighbouring pieces that touch are joined. Each bound is then put to the
// full judge, and moved while it disagrees, should rounding ever break the reasoning above.
using grid = std::int64_t;
constexpr grid first_k = 3001;
constexpr grid last_k = static_cast<grid>(max_solved_height_m * 1000.0);

double height_at(grid k) {
    return static_cast<double>(k) / 1000.0;
}

// The smallest k in [lo, hi] at which `holds`, false then true over the range, is true;
// hi + 1 when it never is. The ends first: most answers are one of them.
template <class Pred> grid first_true(grid lo, grid hi, Pred holds) {
    if (lo <= hi && holds(lo)) {
        return lo;
    }
    if (lo <= hi && !holds(hi)) {
        return hi + 1;
    }
    while (lo <= hi) {
        const grid mid = lo + (hi - lo) / 2;
        if (holds(mid)) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// The largest k in [lo, hi] at which `holds`, true then false, is true; lo - 1 when never.
template <class Pred> grid last_true(grid lo, grid hi, Pred holds) {
    return first_true(lo, hi, [&](grid k) { return !holds(k); }) - 1;
}

// The same answer as first_true, in a few steps where `gauge`, a number that rises through
// 0 where `holds` turns true, is nearly linear in k (the square root of a candidate less
// that of its target is, for u^2 and (u / s)^2 exactly up to rounding). Regula falsi with
// the Illinois rule on the gauge picks each probe; every decision is `holds`'s, so the
// answer is exact whatever the gauge; a probe that does not halve the bracket is followed
// by a bisection, so it never takes more than about twice the steps of a binary search.
template <class Pred, class Gauge>
grid first_true_gauged(grid lo, grid hi, Pred holds, Gauge gauge) {
    if (lo > hi) {
        return lo;
    }
    if (holds(lo)) {
        return lo;
    }
    if (!holds(hi)) {
        return hi + 1;
    }
    // !holds(lo), holds(hi): the answer is in (lo, hi].
    double g_lo = gauge(lo);
    double g_hi = gauge(hi);
    int kept = 0; // +1: the low end stayed last time, -1: the high end
    bool bisect = false;
    while (hi - lo > 1) {
        grid k = lo + (hi - lo) / 2;
        if (!bisect && std::isfinite(g_lo) && std::isfinite(g_hi) && g_hi > g_lo) {
            const double share = -g_lo / (g_hi - g_lo);
            const double step = std::ceil(share * static_cast<double>(hi - lo));
            k = lo + std::clamp(static_cast<grid>(std::isfinite(step) ? step : 1.0), grid{1},
                                hi - lo - 1);
        }
        const grid width = hi - lo;
        if (holds(k)) {
            hi = k;
            g_hi = gauge(k);
            if (kept == 1) {
                g_lo /= 2.0;
            }
            kept = 1;
        } else {
            lo = k;
            g_lo = gauge(k);
            if (kept == -1) {
                g_hi /= 2.0;
            }
            kept = -1;
        }
        bisect = !bisect && 2 * (hi - lo) > width;
    }
    return hi;
}

// The same answer as first_true, starting from `guess`, a grid height at or next to the
// answer: a few steps from it, then a search of what is left should the guess be far off.
template <class Pred, class Search>
grid first_true_near(grid lo, grid hi, Pred holds, grid guess, Search search) {
    constexpr int steps = 3;
    grid k = std::clamp(guess, lo, hi + 1);
    if (k <= hi && !holds(k)) {
        for (int i = 0; i < steps; ++i) {
            if (++k > hi) {
                return hi + 1;
            }
            if (holds(k)) {
                return k;
            }
        }
        return search(k + 1, hi);
    }
    // holds(k), or k is past the end: the answer is k or below.
    for (int i = 0; i < steps; ++i) {
        if (k == lo || !holds(k - 1)) {
            return k;
        }
        --k;
    }
    return search(lo, k - 1);
}

// The height at which a candidate of form f equals `target`, from its closed form: where it
// rises through the target, or with `falling` (Pd below h') where it falls through it. Minus
// infinity when it is above the target all along, not a number when the form gives none.
double crossing_height(const prepared_cell& p, const candidate_form& f, double target, bool falling,
                       bool above_switch) {
    const auto root = [&](double k) { return std::sqrt(target / k); };
    const auto pa_crossing = [&](double k) {
        const double t = (p.a * root(k)) - (p.a * p.a);
        return t < 0.0 ? -std::numeric_limits<double>::infinity() : std::sqrt(t) + person_height;
    };
    switch (f.kind) {
    case form::u_squared:
        return root(f.k) + person_height;
    case form::u_squared_over:
        return std::sqrt((target * f.div) / f.k) + person_height;
    case form::beam:
        return (std::fabs(p.s) * root(f.k)) + person_height;
    case form::pd_squared: {
        const double t = (p.d * root(f.k)) - (p.d * p.d);
        if (t < 0.0) {
            return falling ? std::numeric_limits<double>::infinity()
                           : -std::numeric_limits<double>::infinity();
        }
        return falling ? p.h2 - std::sqrt(t) : p.h2 + std::sqrt(t);
    }
    case form::pa_squared:
        return pa_crossing(f.k);
    case form::switched:
        return above_switch ? root(f.k) + person_height : pa_crossing(f.div);
    case form::constant:
    case form::none:
        break;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// The first grid height at or above h, within [lo, hi + 1].
grid grid_at_or_above(double h, grid lo, grid hi) {
    // Only a guess for a walk that decides: compared in millimetres, without a division.
    const double x = h * 1000.0;
    if (!(x > static_cast<double>(lo))) {
        return lo;
    }
    if (!(x <= static_cast<double>(hi))) {
        return hi + 1;
    }
    // x is positive and at most 1e9 here: its ceiling by a cast, without a call.
    const auto k = static_cast<grid>(x);
    return static_cast<double>(k) < x ? k + 1 : k;
}

// The smallest k in [lo, hi] at which `holds`, false then true, is true, hi + 1 when never,
// starting from a grid height at or next to it.
template <class Pred> grid first_true_from(grid lo, grid hi, Pred holds, grid guess) {
    return first_true_near(lo, hi, holds, guess,
                           [&](grid from, grid to) { return first_true(from, to, holds); });
}

struct grid_interval {
    grid lo;
    grid hi;
};

// At most two intervals on each of at most three pieces: no allocation per row, and only
// the intervals added are ever written or read.
class interval_list {
public:
    void add(grid_interval i) {
        if (size_ > 0 && items_[size_ - 1].hi + 1 >= i.lo) {
            items_[size_ - 1].hi = std::max(items_[size_ - 1].hi, i.hi);
        } else if (size_ < items_.size()) {
            items_[size_++] = i;
        }
    }
    [[nodiscard]] const grid_interval* begin() const { return items_.data(); }
    [[nodiscard]] const grid_interval* end() const { return items_.data() + size_; }

private:
    std::array<grid_interval, 6> items_;
    std::size_t size_ = 0;
};

// The factors of the two populations, public then occupational.
constexpr std::array<double, 2> factors{1.0, 5.0};

class height_search {
public:
    height_search(const prepared_cell& cell, const choice& c, const inputs& in, double eirp_w)
        : cell_(cell), eirp_(eirp_w), pd_falls_(c.acc == 3) {
        // Where a form switches or turns, from the closed form of its condition; the walk
        // from there is the condition's, so the grid height is exact.
        if (c.acc == 4) {
            switch_at_ = first_true_from(
                first_k, last_k, [&](grid k) { return in.a < height_at(k) - person_height; },
                grid_at_or_above(in.a + person_height, first_k, last_k));
        }
        if (c.acc == 3) {
            above_h2_ = first_true_from(
                first_k, last_k, [&](grid k) { return height_at(k) - in.h2 > 0.0; },
                grid_at_or_above(in.h2, first_k, last_k));
        }
        const candidate_form& a = cell_.first;
        const candidate_form& b = cell_.second;
        same_forms_ = a.kind == b.kind && a.k == b.k && a.div == b.div;
        // The top of the grid ends most intervals: its candidates are worked out once.
        const double top = height_at(last_k);
        top_[0] = cell_.value(a, top);
        top_[1] = same_forms_ ? top_[0] : cell_.value(b, top);
    }

    // Both populations at once: the pieces, and where each candidate is finite, are theirs.
    void compliant(std::array<interval_list, 2>& out) {
        grid starts[3] = {first_k, 0, 0};
        std::size_t count = 1;
        for (const grid s : {std::min(switch_at_, above_h2_), std::max(switch_at_, above_h2_)}) {
            if (s > first_k && s <= last_k && s != starts[count - 1]) {
                starts[count++] = s;
            }
        }
        std::array<interval_list, 2> found;
        for (std::size_t p = 0; p < count; ++p) {
            const grid lo = starts[p];
            const grid hi = p + 1 < count ? starts[p + 1] - 1 : last_k;
            compliant_on_piece(lo, hi, found);
        }
        for (std::size_t m = 0; m < factors.size(); ++m) {
            confirm(found[m], factors[m], out[m]);
        }
    }

    // judge's verdict at a grid height: the search starts only when no input note stands,
    // and on the grid h > 3 m, so the threshold notes are the only ones left to look at.
    [[nodiscard]] bool compliant_at(grid k, double factor) const {
        const thresholds t = thresholds_of(candidates_at(k));
        const double threshold = factor == 1.0 ? t.eirp_public : t.eirp_occupational;
        return usable(t.eirp_public) && usable(t.eirp_occupational) && eirp_ <= threshold;
    }

private:
    [[nodiscard]] candidates candidates_at(grid k) const {
        if (k == last_k) {
            return {top_[0], top_[1]};
        }
        const double h = height_at(k);
        const double first = cell_.value(cell_.first, h);
        return {first, same_forms_ ? first : cell_.value(cell_.second, h)};
    }

    void compliant_on_piece(grid lo, grid hi, std::array<interval_list, 2>& found) const {
        std::array<grid, 2> q_lo{lo, lo}; // every candidate passes in [q_lo, q_hi]
        std::array<grid, 2> q_hi{hi, hi};
        grid prefix_end = lo - 1;   // some 5 c is finite in [lo, prefix_end] ...
        grid suffix_start = hi + 1; // ... or in [suffix_start, hi]
        const bool above_switch = cell_.a < height_at(lo) - person_height;
        for (const int which : {0, 1}) {
            if (which == 1 && same_forms_) {
                break; // the same candidate twice: the same bounds
            }
            const candidate_form& f = which == 0 ? cell_.first : cell_.second;
            const auto candidate = [&](grid k) { return cell_.value(f, height_at(k)); };
            const auto finite = [&](grid k) {
                return std::isfinite((k == last_k ? top_[which == 0 ? 0 : 1] : candidate(k)) * 5.0);
            };
            const bool falling = pd_falls_ && which == 1 && lo < above_h2_;
            if (falling) {
                suffix_start = std::min(suffix_start, first_true(lo, hi, finite));
            } else {
                prefix_end = std::max(prefix_end, last_true(lo, hi, finite));
            }
            for (std::size_t m = 0; m < factors.size(); ++m) {
                const double factor = factors[m];
                const auto passes = [&](grid k) {
                    const double c = candidate(k);
                    return c > 0.0 && c * factor >= eirp_;
                };
                // Only the search that the closed form rarely needs reads it.
                const auto rise = [&](grid k) {
                    return std::sqrt(candidate(k)) - std::sqrt(eirp_ / factor);
                };
                const double cross =
                    crossing_height(cell_, f, eirp_ / factor, falling, above_switch);
                const auto near = [&](auto holds, auto gauge) {
                    const auto search = [&](grid from, grid to) {
                        return first_true_gauged(from, to, holds, gauge);
                    };
                    return std::isnan(cross)
                               ? search(lo, hi)
                               : first_true_near(lo, hi, holds, grid_at_or_above(cross, lo, hi),
                                                 search);
                };
                if (falling) {
                    q_hi[m] = std::min(q_hi[m], near([&](grid k) { return !passes(k); },
                                                     [&](grid k) { return -rise(k); }) -
                                                    1);
                } else {
                    q_lo[m] = std::max(q_lo[m], near(passes, rise));
                }
            }
        }
        for (std::size_t m = 0; m < factors.size(); ++m) {
            if (q_lo[m] > q_hi[m]) {
                continue;
            }
            // [q_lo, q_hi] within [lo, prefix_end] or [suffix_start, hi].
            const grid a_hi = std::min(q_hi[m], prefix_end);
            if (q_lo[m] <= a_hi) {
                found[m].add({q_lo[m], a_hi});
            }
            const grid b_lo = std::max({q_lo[m], suffix_start, a_hi + 1});
            if (b_lo <= q_hi[m]) {
                found[m].add({b_lo, q_hi[m]});
            }
        }
    }

    // Each bound compliant, and not one step outside, by the full judge.
    void confirm(const interval_list& found, double factor, interval_list& out) const {
        for (grid_interval i : found) {
            while (i.lo <= i.hi && !compliant_at(i.lo, factor)) {
                ++i.lo;
            }
            while (i.hi >= i.lo && !compliant_at(i.hi, factor)) {
                --i.hi;
            }
            if (i.lo > i.hi) {
                continue;
            }
            while (i.lo > first_k && compliant_at(i.lo - 1, factor)) {
                --i.lo;
            }
            while (i.hi < last_k && compliant_at(i.hi + 1, factor)) {
                ++i.hi;
            }
            out.add(i);
        }
    }

    const prepared_cell& cell_; // the caller's, which outlives the search
    double eirp_;
    bool pd_falls_;               // accessibility 3: Pd falls below h'
    bool same_forms_ = false;     // both candidates one formula
    std::array<double, 2> top_{}; // both candidates at last_k
    grid switch_at_ = 0;
    grid above_h2_ = 0;
};

void fill(std::vector<height_interval>& heights, const interval_list& found) {
    heights.clear();
    for (const grid_interval& i : found) {
        heights.push_back({height_at(i.lo), height_at(i.hi)});
    }
}

} // namespace

void solve_compliant_heights_into(compliant_heights& out, const prepared_cell& cell,
                                  const choice& c, const inputs& in, double eirp_w) {
    if (!valid_eirp(eirp_w)) {
        out.public_m.clear();
        out.occupational_m.clear();
        return;
    }
    std::array<interval_list, 2> found;
    height_search(cell, c, in, eirp_w).compliant(found);
    fill(out.public_m, found[0]);
    fill(out.occupational_m, found[1]);
}

compliant_heights solve_compliant_heights(const choice& c, const inputs& in, double eirp_w) {
    if (input_notes_due(c, in, false)) {
        return {}; // a note that no height removes
    }
    compliant_heights heights;
    solve_compliant_heights_into(heights, prepare_cell(c, in), c, in, eirp_w);
    return heights;
}

minimum_heights minimum_heights_of(const compliant_heights& heights) {
    const auto from_here_up = [](const std::vector<height_interval>& intervals) {
        return !intervals.empty() && intervals.back().to_m == height_at(last_k)
                   ? std::optional<double>(intervals.back().from_m)
                   : std::nullopt;
    };
    return {from_here_up(heights.public_m), from_here_up(heights.occupational_m)};
}

minimum_heights solve_minimum_height(const choice& c, const inputs& in, double eirp_w) {
    return minimum_heights_of(solve_compliant_heights(c, in, eirp_w));
}

} // namespace kestrel
