// One calculation from its inputs to everything the front ends show: the thresholds, the
// notes, and with an installation's EIRP the verdicts, ratios and minimum heights.
#pragma once

#include "kestrel/assessment.hpp"

#include <optional>
#include <string>

namespace kestrel {

struct evaluate_options {
    evaluate_options() = default;
    explicit evaluate_options(bool solve, std::optional<double> f_mhz = std::nullopt)
        : solve_h(solve), stated_f_mhz(f_mhz) {}

    bool solve_h = false; // the compliant and minimum heights, which need an EIRP
    // A precise frequency given with the request, MHz, whatever the range: ranges 1 and 3 do
    // not read it, but one outside the chosen range says the range is wrong.
    std::optional<double> stated_f_mhz{};
};

struct evaluation {
    assessment result;                             // thresholds and validity notes
    std::optional<double> eirp_w;                  // the installation's EIRP, when given
    std::optional<installation_verdicts> verdicts; // with an EIRP
    std::optional<compliant_heights> compliant;    // with an EIRP and solve_h
    std::optional<minimum_heights> heights;        // from `compliant`
};

// The range that holds a frequency: 1 from 100 to below 400 MHz, 2 from 400 to 2 000 MHz,
// 3 above 2 000 up to 300 000 MHz (the limits of neighbouring ranges agree at 400 and
// 2 000 MHz, so the precise range takes them); 0 outside 100 - 300 000 MHz.
std::int32_t range_of_frequency(double f_mhz);

// The error of a frequency that no range holds: "f = 50 MHz lies outside 100 - 300 000 MHz,
// the ranges of the method".
std::string no_range_for(double f_mhz);

// The one path of a calculation, shared by the window, the single calculation and the batch.
evaluation evaluate(const choice& c, const inputs& in, std::optional<double> eirp_w,
                    const evaluate_options& options = {});

// The same into `e`, whose storage a caller evaluating row after row keeps.
void evaluate_into(evaluation& e, const choice& c, const inputs& in, std::optional<double> eirp_w,
                   const evaluate_options& options = {});

} // namespace kestrel
