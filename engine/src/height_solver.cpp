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
    if (!(h > height_at(lo))) {
        return lo;
    }
    if (!(h <= height_at(hi))) {
        return hi + 1;
    }
    return static_cast<grid>(std::ceil(h * 1000.0));
}

struct grid_interval {
    grid lo;
    grid hi;
};

// At most two intervals on each of at most three pieces: no allocation per row.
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
    std::array<grid_interval, 6> items_{};
    std::size_t size_ = 0;
};

class height_search {
public:
    height_search(const choice& c, const inputs& in, double eirp_w)
        : codes_(c), in_(in), cell_(prepare_cell(c, in)), eirp_(eirp_w) {
        if (c.acc == 4) {
            switch_at_ = first_true(first_k, last_k,
                                    [&](grid k) { return in_.a < height_at(k) - person_height; });
        }
        if (c.acc == 3) {
            above_h2_ =
                first_true(first_k, last_k, [&](grid k) { return height_at(k) - in_.h2 > 0.0; });
        }
    }

    interval_list compliant(double factor) {
        std::array<grid, 3> starts{first_k, last_k + 1, last_k + 1};
        std::size_t count = 1;
        for (const grid s : {switch_at_, above_h2_}) {
            if (s > first_k && s <= last_k) {
                starts[count++] = s;
            }
        }
        std::sort(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(count));
        interval_list found;
        for (std::size_t p = 0; p < count; ++p) {
            const grid lo = starts[p];
            const grid hi = p + 1 < count ? starts[p + 1] - 1 : last_k;
            for (const grid_interval& piece : compliant_on_piece(lo, hi, factor)) {
                found.add(piece);
            }
        }
        return confirmed(found, factor);
    }

    // judge's verdict at a grid height: the search starts only when no input note stands,
    // and on the grid h > 3 m, so the threshold notes are the only ones left to look at.
    bool compliant_at(grid k, double factor) {
        const thresholds t = thresholds_of(candidates_at(k));
        const double threshold = factor == 1.0 ? t.eirp_public : t.eirp_occupational;
        return usable(t.eirp_public) && usable(t.eirp_occupational) && eirp_ <= threshold;
    }

private:
    // Both candidates at k; the searches of both candidates and both populations probe the
    // same ends of a piece, so the last few heights are kept.
    double candidate(grid k, int which) {
        const candidates& c = candidates_at(k);
        return which == 0 ? c.eirp1 : c.eirp2;
    }

    const candidates& candidates_at(grid k) {
        for (const seen& s : seen_) {
            if (s.k == k) {
                return s.c;
            }
        }
        seen& slot = seen_[next_seen_];
        slot = {k, cell_.at(height_at(k))};
        next_seen_ = (next_seen_ + 1) % seen_.size();
        return slot.c;
    }

    struct seen {
        grid k = -1;
        candidates c{};
    };
    std::array<seen, 4> seen_{};
    std::size_t next_seen_ = 0;

    interval_list compliant_on_piece(grid lo, grid hi, double factor) {
        grid q_lo = lo; // every candidate passes in [q_lo, q_hi]
        grid q_hi = hi;
        grid prefix_end = lo - 1;   // some 5 c is finite in [lo, prefix_end] ...
        grid suffix_start = hi + 1; // ... or in [suffix_start, hi]
        const double root_target = std::sqrt(eirp_ / factor);
        for (const int which : {0, 1}) {
            const auto passes = [&](grid k) {
                const double c = candidate(k, which);
                return c > 0.0 && c * factor >= eirp_;
            };
            const auto finite = [&](grid k) { return std::isfinite(candidate(k, which) * 5.0); };
            const auto rise = [&](grid k) { return std::sqrt(candidate(k, which)) - root_target; };
            const bool falling = codes_.acc == 3 && which == 1 && lo < above_h2_;
            const candidate_form& f = which == 0 ? cell_.first : cell_.second;
            const double cross = crossing_height(cell_, f, eirp_ / factor, falling,
                                                 cell_.a < height_at(lo) - person_height);
            const auto near = [&](auto holds, auto gauge) {
                const auto search = [&](grid from, grid to) {
                    return first_true_gauged(from, to, holds, gauge);
                };
                return std::isnan(cross) ? search(lo, hi)
                                         : first_true_near(lo, hi, holds,
                                                           grid_at_or_above(cross, lo, hi), search);
            };
            if (falling) {
                q_hi = std::min(
                    q_hi,
                    near([&](grid k) { return !passes(k); }, [&](grid k) { return -rise(k); }) - 1);
                suffix_start = std::min(suffix_start, first_true(lo, hi, finite));
            } else {
                q_lo = std::max(q_lo, near(passes, rise));
                prefix_end = std::max(prefix_end, last_true(lo, hi, finite));
            }
        }
        interval_list out;
        if (q_lo > q_hi) {
            return out;
        }
        // [q_lo, q_hi] within [lo, prefix_end] or [suffix_start, hi].
        const grid a_hi = std::min(q_hi, prefix_end);
        if (q_lo <= a_hi) {
            out.add({q_lo, a_hi});
        }
        const grid b_lo = std::max({q_lo, suffix_start, a_hi + 1});
        if (b_lo <= q_hi) {
            out.add({b_lo, q_hi});
        }
        return out;
    }

    // Each bound compliant, and not one step outside, by the full judge.
    interval_list confirmed(const interval_list& found, double factor) {
        interval_list out;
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
        return out;
    }

    const choice& codes_;
    inputs in_;
    prepared_cell cell_;
    double eirp_;
    grid switch_at_ = 0;
    grid above_h2_ = 0;
};

} // namespace

compliant_heights solve_compliant_heights(const choice& c, const inputs& in, double eirp_w) {
    std::vector<std::string> notes;
    input_notes(c, in, false, notes);
    if (!notes.empty() || !valid_eirp(eirp_w)) {
        return {}; // a note that no height removes
    }
    height_search search(c, in, eirp_w);
    const auto solve = [&](double factor) {
        std::vector<height_interval> heights;
        for (const grid_interval& i : search.compliant(factor)) {
            heights.push_back({height_at(i.lo), height_at(i.hi)});
        }
        return heights;
    };
    return {solve(1.0), solve(5.0)};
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
