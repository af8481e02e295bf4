#include "kestrel/assessment.hpp"

#include "assessment_rules.hpp"
#include "kestrel/powers_of_ten.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kestrel {
namespace {

constexpr double lowest_height = 3.0; // m: the categories describe antennas above it
constexpr double range_2_low = 400.0; // MHz
constexpr double range_2_high = 2000.0;
constexpr double beamwidth_weight = 1.129; // as in the sine term of the formulas

// Shortest text that reads back as the same double, '.' for decimals.
std::string plain(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return {buf, res.ptr};
}

// Degrees and dB come back from radians and power ratios with noise in the last bits;
// 15 significant digits give back what was typed.
std::string plain15(double value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return {buf, res.ptr};
}

// An input by its name and its value in the engine's units: "deg" values are radians,
// "dB" values power ratios.
struct quantity {
    std::string_view name;
    double value;
    std::string_view unit;
};

// The value as the user would have typed it; only formed when a note needs it.
std::string written(const quantity& q) {
    if (q.unit == "deg") {
        return plain15((q.value * 180.0) / pi);
    }
    if (q.unit == "dB") {
        return plain15(10.0 * log10(q.value));
    }
    return plain(q.value);
}

class note_list {
public:
    explicit note_list(std::vector<std::string>& notes) : notes_(notes) {}

    void add(const quantity& q, std::string_view requirement) {
        std::string note(q.name);
        note += " = ";
        note += written(q);
        note += ' ';
        note += q.unit;
        note += ": ";
        note += requirement;
        notes_.push_back(std::move(note));
    }

    // False, with a note, when the value is not finite.
    bool finite(const quantity& q) {
        if (std::isfinite(q.value)) {
            return true;
        }
        add(q, "the method requires a finite value");
        return false;
    }

    void check(const quantity& q, bool covered, std::string_view requirement) {
        if (finite(q) && !covered) {
            add(q, requirement);
        }
    }

private:
    std::vector<std::string>& notes_;
};

} // namespace

// The notes on the inputs themselves, in the order the request reads them.
void input_notes(const choice& c, const inputs& in, bool with_height,
                 std::vector<std::string>& out) {
    if (!has_cell(c)) {
        out.push_back("range " + std::to_string(c.range) + ", accessibility " +
                      std::to_string(c.acc) + ", directivity " + std::to_string(c.dir) +
                      ": the method has no formula for these categories");
        return;
    }
    note_list notes(out);
    const bool beam = c.dir == 2 || c.dir == 3;
    const bool angles = beam && (c.acc == 1 || c.acc == 4);

    if (c.range == 2) {
        notes.check({"f", in.f, "MHz"}, in.f >= range_2_low && in.f <= range_2_high,
                    "range 2 requires 400 <= f <= 2000 MHz");
    }
    if (c.acc == 4) {
        notes.check({"a", in.a, "m"}, in.a > 0.0, "the method requires a > 0 m");
    }
    if (beam && in.asl == 0.0) {
        out.emplace_back(
            "asl: the side-lobe amplitude is too low to compute with (its power ratio is 0)");
    } else if (beam) {
        notes.check({"asl", in.asl, "dB"}, in.asl > 0.0 && in.asl <= 1.0,
                    "the method requires asl <= 0 dB");
    }
    if (c.acc == 2 || c.acc == 3) {
        notes.check({"d", in.d, "m"}, in.d > 0.0, "the method requires d > 0 m");
    }
    if (with_height) {
        notes.check({"h", in.h, "m"}, in.h > lowest_height, "the categories require h > 3 m");
    }
    if (c.acc == 3) {
        notes.check({"h'", in.h2, "m"}, in.h2 >= 0.0, "the method requires h' >= 0 m");
    }
    if (angles) {
        const bool alpha_ok = notes.finite({"alpha", in.alpha, "deg"});
        const bool obw_ok = notes.finite({"obw", in.obw, "deg"});
        if (obw_ok && !(in.obw > 0.0)) {
            notes.add({"obw", in.obw, "deg"}, "the method requires obw > 0 deg");
        }
        // The sine of this angle divides u; outside (0, 180) degrees it is 0 or negative.
        const double angle = in.alpha + (beamwidth_weight * in.obw);
        if (alpha_ok && obw_ok && !(angle > 0.0 && angle < pi)) {
            notes.add({"alpha + 1.129 obw", angle, "deg"},
                      "the method requires 0 < alpha + 1.129 obw < 180 deg");
        }
    }
}

namespace {

// How a threshold that is not usable fails.
std::string unusable(double threshold) {
    if (std::isnan(threshold)) {
        return "is not a number";
    }
    if (std::isinf(threshold)) {
        return threshold > 0 ? "is infinite" : "is minus infinity";
    }
    return "is " + plain(threshold == 0.0 ? 0.0 : threshold) + " W";
}

double ratio(double eirp_w, double threshold_w) {
    return usable(threshold_w) && valid_eirp(eirp_w) ? eirp_w / threshold_w
                                                     : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

std::string_view verdict_text(verdict v) {
    return v == verdict::compliant ? "compliant" : "assess further";
}

std::vector<std::string> validity_notes(const choice& c, const inputs& in, const thresholds& t) {
    std::vector<std::string> notes;
    input_notes(c, in, true, notes);
    if (!has_cell(c)) {
        return notes;
    }
    constexpr std::string_view consequence = ": the method does not apply to these inputs";
    if (!usable(t.eirp_public)) {
        notes.push_back("the public threshold " + unusable(t.eirp_public) +
                        std::string(consequence));
    } else if (!usable(t.eirp_occupational)) {
        notes.push_back("the occupational threshold " + unusable(t.eirp_occupational) +
                        std::string(consequence));
    }
    return notes;
}

assessment assess(const choice& c, const inputs& in) {
    assessment a{compute_thresholds(c, in), {}};
    a.notes = validity_notes(c, in, a.values);
    return a;
}

verdict judge(const assessment& a, double eirp_w, double threshold_w) {
    return usable(threshold_w) && valid_eirp(eirp_w) && a.notes.empty() && eirp_w <= threshold_w
               ? verdict::compliant
               : verdict::assess_further;
}

installation_verdicts judge_installation(const assessment& a, double eirp_w) {
    return {judge(a, eirp_w, a.values.eirp_public), judge(a, eirp_w, a.values.eirp_occupational),
            ratio(eirp_w, a.values.eirp_public), ratio(eirp_w, a.values.eirp_occupational)};
}

} // namespace kestrel
