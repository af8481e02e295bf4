// The inputs the reference values of the formula table are given for, shared by the tests.
#pragma once

#include "kestrel/choice.hpp"

#include <limits>

namespace kestrel::testing_values {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// h 12, h' 7, a 6, d 25, f 900 MHz, -13 dB side lobes, 6 degrees tilt, 8 degrees beamwidth.
inline inputs reference_inputs() {
    inputs in;
    in.h = 12;
    in.h2 = 7;
    in.a = 6;
    in.d = 25;
    in.f = 900;
    in.asl = ratio_from_db(-13);
    in.alpha = radians_from_degrees(6);
    in.obw = radians_from_degrees(8);
    return in;
}

} // namespace kestrel::testing_values
