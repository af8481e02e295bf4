#include "kestrel/evaluation.hpp"

#include "candidate_forms.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace kestrel {
namespace {

struct band {
    double low;  // MHz
    double high; // MHz
    const char* text;
};

constexpr band bands[] = {{100.0, 400.0, "100 - 400 MHz"},
                          {400.0, 2000.0, "400 - 2 000 MHz"},
                          {2000.0, 300000.0, "2 000 - 300 000 MHz"}};

// A frequency as the notes write it: the shortest text that reads back the same.
std::string megahertz(double f_mhz) {
    char number[32];
    const auto end = std::to_chars(number, number + sizeof number, f_mhz).ptr;
    return "f = " + std::string(number, end) + " MHz";
}

// Whether a precise frequency lies outside range 1 or 3; range 2's own note covers it.
bool outside_range(const choice& c, double f_mhz) {
    if (c.range != 1 && c.range != 3) {
        return false;
    }
    const band& b = bands[c.range - 1];
    return !(f_mhz >= b.low && f_mhz <= b.high);
}

// "f = 900 MHz lies outside range 3 (2 000 - 300 000 MHz)", for a frequency outside_range.
std::string range_note(const choice& c, double f_mhz) {
    return megahertz(f_mhz) + " lies outside range " + std::to_string(c.range) + " (" +
           bands[c.range - 1].text + ")";
}

} // namespace

std::string no_range_for(double f_mhz) {
    return megahertz(f_mhz) + " lies outside 100 - 300 000 MHz, the ranges of the method";
}

std::int32_t range_of_frequency(double f_mhz) {
    if (!(f_mhz >= bands[0].low && f_mhz <= bands[2].high)) {
        return 0;
    }
    if (f_mhz < bands[1].low) {
        return 1;
    }
    return f_mhz <= bands[1].high ? 2 : 3;
}

void evaluate_into(evaluation& e, const choice& c, const inputs& in, std::optional<double> eirp_w,
                   const evaluate_options& options) {
    // assess, with the cell prepared once for the thresholds and the height solver.
    const prepared_cell cell = prepare_cell(c, in);
    e.result.values = thresholds_of(cell.at(in.h));
    // Cleared, not replaced, so that a row without notes neither frees nor allocates.
    std::vector<std::string>& notes = e.result.notes;
    notes.clear();
    // A note no height removes: it stands first, before the verdicts are judged.
    const bool wrong_range = options.stated_f_mhz && outside_range(c, *options.stated_f_mhz);
    if (wrong_range) {
        notes.push_back(range_note(c, *options.stated_f_mhz));
    }
    append_validity_notes(c, in, e.result.values, notes);
    e.eirp_w = eirp_w;
    e.heights.reset();
    if (!eirp_w || !options.solve_h) {
        e.compliant.reset();
    }
    if (!eirp_w) {
        e.verdicts.reset();
        return;
    }
    e.verdicts = verdicts_of(!notes.empty(), e.result.values, *eirp_w);
    if (options.solve_h) {
        compliant_heights& heights = e.compliant ? *e.compliant : e.compliant.emplace();
        // solve_compliant_heights into the storage kept: no height removes a wrong range or a
        // note on the other inputs; with no note at all there is none to look for.
        if (wrong_range || (!notes.empty() && input_notes_due(c, in, false))) {
            heights.public_m.clear();
            heights.occupational_m.clear();
        } else {
            solve_compliant_heights_into(heights, cell, c, in, *eirp_w);
        }
        e.heights = minimum_heights_of(heights);
    }
}

evaluation evaluate(const choice& c, const inputs& in, std::optional<double> eirp_w,
                    const evaluate_options& options) {
    evaluation e{};
    evaluate_into(e, c, in, eirp_w, options);
    return e;
}

} // namespace kestrel
