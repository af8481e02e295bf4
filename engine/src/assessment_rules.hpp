// What the notes and the height solver share: the rules on inputs and thresholds.
#pragma once

#include "kestrel/assessment.hpp"
#include "kestrel/choice.hpp"
#include "kestrel/thresholds.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr double person_height = 2.0; // m, as subtracted from h by the formulas
inline constexpr double lowest_height = 3.0; // m: the categories describe antennas above it
inline constexpr double range_2_low = 400.0; // MHz
inline constexpr double range_2_high = 2000.0;
inline constexpr double beamwidth_weight = 1.129; // as in the sine term of the formulas

// An input by its name and its value in the engine's units: "deg" values are radians,
// "dB" values power ratios.
struct quantity {
    std::string_view name;
    double value;
    std::string_view unit;
};

// The rules on the inputs, in the order the request reads them, each breach told to `sink`:
// no_cell(c) for codes without a formula, add(q, requirement) for a value the method does not
// cover, text(t) for a note without a value. One walk for the notes and for the test of
// whether there are any, so that the two cannot disagree.
template <class Sink>
void walk_input_rules(const choice& c, const inputs& in, bool with_height, Sink& sink) {
    if (!has_cell(c)) {
        sink.no_cell(c);
        return;
    }
    constexpr std::string_view not_finite = "the method requires a finite value";
    const auto finite = [&](const quantity& q) {
        if (std::isfinite(q.value)) {
            return true;
        }
        sink.add(q, not_finite);
        return false;
    };
    const auto check = [&](const quantity& q, bool covered, std::string_view requirement) {
        if (finite(q) && !covered) {
            sink.add(q, requirement);
        }
    };
    const bool beam = c.dir == 2 || c.dir == 3;
    const bool angles = beam && (c.acc == 1 || c.acc == 4);

    if (c.range == 2) {
        check({"f", in.f, "MHz"}, in.f >= range_2_low && in.f <= range_2_high,
              "range 2 requires 400 <= f <= 2000 MHz");
    }
    if (c.acc == 4) {
        check({"a", in.a, "m"}, in.a > 0.0, "the method requires a > 0 m");
    }
    if (beam && in.asl == 0.0) {
        sink.text("asl: the side-lobe amplitude is too low to compute with (its power ratio is 0)");
    } else if (beam) {
        check({"asl", in.asl, "dB"}, in.asl > 0.0 && in.asl <= 1.0,
              "the method requires asl <= 0 dB");
    }
    if (c.acc == 2 || c.acc == 3) {
        check({"d", in.d, "m"}, in.d > 0.0, "the method requires d > 0 m");
    }
    if (with_height) {
        check({"h", in.h, "m"}, in.h > lowest_height, "the categories require h > 3 m");
    }
    if (c.acc == 3) {
        check({"h'", in.h2, "m"}, in.h2 >= 0.0, "the method requires h' >= 0 m");
    }
    if (angles) {
        const bool alpha_ok = finite({"alpha", in.alpha, "deg"});
        const bool obw_ok = finite({"obw", in.obw, "deg"});
        if (obw_ok && !(in.obw > 0.0)) {
            sink.add({"obw", in.obw, "deg"}, "the method requires obw > 0 deg");
        }
        // The sine of this angle divides u; outside (0, 180) degrees it is 0 or negative.
        const double angle = in.alpha + (beamwidth_weight * in.obw);
        if (alpha_ok && obw_ok && !(angle > 0.0 && angle < pi)) {
            sink.add({"alpha + 1.129 obw", angle, "deg"},
                     "the method requires 0 < alpha + 1.129 obw < 180 deg");
        }
    }
}

// Whether input_notes would give any note: the same comparisons, no text formed.
inline bool input_notes_due(const choice& c, const inputs& in, bool with_height) {
    struct any_note {
        bool found = false;
        void no_cell(const choice&) { found = true; }
        void add(const quantity&, std::string_view) { found = true; }
        void text(std::string_view) { found = true; }
    } sink;
    walk_input_rules(c, in, with_height, sink);
    return sink.found;
}

// The notes on the inputs themselves, in the order the request reads them; the one on h
// only `with_height`.
void input_notes(const choice& c, const inputs& in, bool with_height,
                 std::vector<std::string>& out);

// A threshold the method stands behind: finite and above 0 W, tested by two comparisons that
// a not-a-number and both infinities fail.
inline bool usable(double threshold_w) {
    return threshold_w > 0.0 && threshold_w <= std::numeric_limits<double>::max();
}

// An installation's EIRP that can be judged: finite and from 0 W up, tested the same way.
inline bool valid_eirp(double eirp_w) {
    return eirp_w >= 0.0 && eirp_w <= std::numeric_limits<double>::max();
}

// The notes of validity_notes appended to `out`, for inputs or thresholds that have some.
void write_validity_notes(const choice& c, const inputs& in, const thresholds& t,
                          std::vector<std::string>& out);

// validity_notes appended to `out`: comparisons first, text only when a note is due.
inline void append_validity_notes(const choice& c, const inputs& in, const thresholds& t,
                                  std::vector<std::string>& out) {
    if (input_notes_due(c, in, true) || !usable(t.eirp_public) || !usable(t.eirp_occupational)) {
        write_validity_notes(c, in, t, out);
    }
}

// judge, told whether the assessment has notes.
inline verdict judged(bool noted, double eirp_w, double threshold_w) {
    return usable(threshold_w) && valid_eirp(eirp_w) && !noted && eirp_w <= threshold_w
               ? verdict::compliant
               : verdict::assess_further;
}

// judge_installation, told whether the assessment has notes; each test made once.
inline installation_verdicts verdicts_of(bool noted, const thresholds& t, double eirp_w) {
    const bool valid = valid_eirp(eirp_w);
    const bool public_judged = valid && usable(t.eirp_public);
    const bool occupational_judged = valid && usable(t.eirp_occupational);
    const auto verdict_on = [&](bool judged_here, double threshold_w) {
        return judged_here && !noted && eirp_w <= threshold_w ? verdict::compliant
                                                              : verdict::assess_further;
    };
    constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
    return {verdict_on(public_judged, t.eirp_public),
            verdict_on(occupational_judged, t.eirp_occupational),
            public_judged ? eirp_w / t.eirp_public : not_a_number,
            occupational_judged ? eirp_w / t.eirp_occupational : not_a_number};
}

} // namespace kestrel
