// Ten to a power and the decimal logarithm, computed with + - * / alone so that every
// platform gives the same bits, whatever its maths library.
#pragma once

namespace kestrel {

// 10^x rounded to nearest (ties to even): exact for whole x whose power is a double, 0 below
// the smallest subnormal's half, infinity above the largest double; NaN for NaN.
double pow10(double x);

// log10(x), within one unit in the last place and the exact whole number for x = 10^n; NaN
// below 0 and for NaN, minus infinity for 0, infinity for infinity.
double log10(double x);

} // namespace kestrel
