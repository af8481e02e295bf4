// Rendering of a threshold for display, through number conventions handed in by the caller.
#pragma once

#include <string>

namespace kestrel {

// The parts of a locale's number conventions the display needs. Texts are UTF-8.
struct number_conventions {
    std::string decimal_separator = ".";
    std::string group_separator = ",";
    int primary_group = 3;   // digits in the group next to the decimal separator; 0: no grouping
    int secondary_group = 3; // digits in every further group
    std::string minus_sign = "-";
    std::string nan_text = "NaN";
    std::string infinity_text = "\u221E";
    std::string negative_infinity_text = "-\u221E";
};

// Rounds to two decimals (ties to even on the scaled double), then renders as "#,0.##"
// with at most 15 significant digits.
std::string format_eirp(double value, const number_conventions& conventions);

} // namespace kestrel
