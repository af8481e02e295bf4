#include "kestrel/choice.hpp"

#include <cmath>

namespace kestrel {

double ratio_from_db(double db) {
    return std::pow(10.0, db / 10.0);
}

double radians_from_degrees(double degrees) {
    return (pi * degrees) / 180.0;
}

} // namespace kestrel
