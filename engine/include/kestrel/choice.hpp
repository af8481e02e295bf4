// The user's category choices and the numeric inputs of one calculation.
#pragma once

#include <cstdint>

namespace kestrel {

// Category codes; 0 means "not chosen".
struct choice {
    std::int32_t range = 0; // 1: 100-400 MHz, 2: 400-2000 MHz, 3: 2000-300000 MHz
    std::int32_t acc = 0;   // accessibility category 1..4
    std::int32_t dir = 0;   // directivity category 1..3
};

// The values the formulas read, already in the engine's units. Fields a combination
// does not use stay 0.
struct inputs {
    double h = 0.0;     // m, height of the centre of radiation
    double h2 = 0.0;    // m, height h' of the adjacent building
    double a = 0.0;     // m, radius or side of the exclusion area
    double d = 0.0;     // m, distance to the adjacent building
    double f = 0.0;     // MHz, precise frequency (range 2)
    double asl = 0.0;   // linear power ratio, maximum side-lobe amplitude
    double alpha = 0.0; // rad, beam tilt
    double obw = 0.0;   // rad, vertical half-power beamwidth
};

inline constexpr double pi = 3.141592653589793;

// dB (already negative) to a linear power ratio: x / 10 first, then 10 to that power.
double ratio_from_db(double db);

// Degrees to radians: pi times the degrees first, then divided by 180.
double radians_from_degrees(double degrees);

} // namespace kestrel
