/*
 * Converts dB and degrees to the engine's units: -20 dB becomes 0.01.
 */
#include "kestrel/choice.hpp"

#include "kestrel/powers_of_ten.hpp"

namespace kestrel {

double ratio_from_db(double db) {
    return pow10(db / 10.0);
}

double radians_from_degrees(double degrees) {
    return (pi * degrees) / 180.0;
}

} // namespace kestrel
