#include "kestrel/powers_of_ten.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct power_case {
    double x;
    double expected; // 10^x correctly rounded, from 70-digit decimal arithmetic
};

void PrintTo(const power_case& c, std::ostream* os) {
    *os << std::hexfloat << "10^" << c.x << " = " << c.expected;
}

class pow10_cases : public testing::TestWithParam<power_case> {};

TEST_P(pow10_cases, is_correctly_rounded) {
    const power_case& c = GetParam();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kestrel::pow10(c.x)),
              std::bit_cast<std::uint64_t>(c.expected))
        << std::hexfloat << kestrel::pow10(c.x);
}

INSTANTIATE_TEST_SUITE_P(
    known, pow10_cases,
    testing::Values(
        // Whole powers, exact up to 10^22; 10^23 lies halfway between two doubles: the even one.
        power_case{-2.0, 0.01}, power_case{0.0, 1.0}, power_case{-0.0, 1.0}, power_case{22.0, 1e22},
        power_case{23.0, 0x1.52d02c7e14af6p+76}, power_case{-30.0 / 10.0, 0.001},
        power_case{308.0, 1e308},
        // dB as the engine divides them by 10.
        power_case{0.1, 0x1.4248ef8fc2604p+0}, power_case{43.0 / 10.0, 0x1.37c27e1af3b77p+14},
        power_case{1.3, 0x1.3f3df1c59536ep+4}, power_case{-1.35, 0x1.6dec56bfd58e5p-5},
        power_case{-2.85, 0x1.7249ca3bee77bp-10}, power_case{0.5, 0x1.94c583ada5b53p+1},
        power_case{-5.5, 0x1.a86f0875fcf94p-19}, power_case{22.5, 0x1.ac918bbfa5243p+74},
        // Near 1.
        power_case{1e-7, 0x1.000003dcf3f00p+0}, power_case{-1e-9, 0x1.ffffffec388fdp-1},
        power_case{2.5e-17, 1.0},
        // The largest finite result, and just past it.
        power_case{308.25, 0x1.fa788589d81d3p+1023},
        power_case{308.2547155599167, 0x1.ffffffffffba1p+1023}, power_case{308.25471555991675, inf},
        power_case{309.0, inf}, power_case{1e300, inf},
        // Subnormal results, rounded at their own precision, then nothing.
        power_case{-307.6526555685888, 0x0.fffffffffffe3p-1022},
        power_case{-307.65265556858884, 0x0.ffffffffffd96p-1022},
        power_case{-320.5, 0x0.0000000000280p-1022}, power_case{-323.0, 1e-323},
        power_case{-323.6, 0x0.0000000000001p-1022}, power_case{-323.7, 0.0},
        power_case{-324.0, 0.0}, power_case{-1e300, 0.0}, power_case{inf, inf},
        power_case{-inf, 0.0}));

TEST(pow10, keeps_not_a_number) {
    EXPECT_TRUE(std::isnan(kestrel::pow10(nan)));
}

// Whether `ours` is the double nearest 10^x, judged by the extended-precision power where
// it can tell: false only when the reference is clearly nearer another double.
bool nearest_by_reference(double x, double ours, double other) {
    const long double reference = std::pow(10.0L, static_cast<long double>(x));
    const long double mid = (static_cast<long double>(ours) + other) / 2.0L; // exact
    const long double margin = std::fabs(reference) * 0x1p-58L;
    if (std::fabs(reference - mid) <= margin) {
        return true; // too close to call at this precision
    }
    return (reference < mid) == (ours < other);
}

// Millions of arguments over the ranges the engine meets: any power (-300 to 300) and the
// tenths of a dB (-200 to 200 dB). Where the platform's pow differs, ours must be the nearer
// to the true value: some maths libraries, glibc's among them, are a unit off in the last
// place for a few arguments in a thousand.
TEST(pow10, is_nearest_over_the_engines_ranges) {
#ifndef __GLIBC__
    // Elsewhere both the library's pow and its long double pow, the referee, can be several
    // units off (mingw-w64's are): the table of exact values above holds there too.
    GTEST_SKIP() << "the library's pow and powl are too far off to compare with";
#endif
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> any(-300.0, 300.0);
    std::uniform_real_distribution<double> db(-200.0, 200.0);
    int differ = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        for (const double x : {any(random), db(random) / 10.0}) {
            const double ours = kestrel::pow10(x);
            const double theirs = std::pow(10.0, x);
            if (ours != theirs) {
                ++differ;
                ASSERT_TRUE(nearest_by_reference(x, ours, theirs))
                    << std::hexfloat << "10^" << x << ": ours " << ours << ", pow " << theirs;
                // One unit apart at most: anything more is a fault of ours, not a rounding.
                ASSERT_EQ(std::nextafter(theirs, ours), ours) << std::hexfloat << x;
            }
        }
    }
    RecordProperty("differing_from_pow", differ);
}

// log10 against the extended-precision one: within an ulp, exact at whole powers of ten.
TEST(log10, is_within_an_ulp_and_exact_at_powers_of_ten) {
    for (int n = -300; n <= 300; ++n) {
        const double ten_n = kestrel::pow10(n);
        if (n >= -22 && n <= 22) {
            EXPECT_EQ(kestrel::log10(ten_n), n);
        }
        EXPECT_NEAR(kestrel::log10(ten_n), n, std::abs(n) * 0x1p-52) << n;
    }
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    std::uniform_real_distribution<double> near_one(-1e-6, 1e-6);
    for (int i = 0; i < 200'000; ++i) {
        const double x = i % 8 == 0 ? 1.0 + near_one(random) : kestrel::pow10(exponent(random));
        const long double reference = std::log10(static_cast<long double>(x));
        const double ours = kestrel::log10(x);
        const long double ulp = std::nextafter(ours, inf) - ours;
        ASSERT_LE(std::fabs(ours - reference), ulp) << std::hexfloat << x;
    }
    EXPECT_EQ(kestrel::log10(0.0), -inf);
    EXPECT_EQ(kestrel::log10(inf), inf);
    EXPECT_TRUE(std::isnan(kestrel::log10(-1.0)));
    EXPECT_TRUE(std::isnan(kestrel::log10(nan)));
    EXPECT_NEAR(kestrel::log10(std::numeric_limits<double>::denorm_min()), -323.3062153431158,
                1e-13);
}

} // namespace
