// Checks the command line's number writer against std::to_chars over many random doubles,
// and writes numbers shaped like the batch's for a profiler to count: run by hand.
//   number_check check ROUNDS [SEED]   about 9 values a round; prints the mismatches
//   number_check write                 800 000 numbers: t, 5t, 37000 / t, 37000 / (5t)
#include "csv_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Counted by check over the whole run; run_check prints it and takes the exit status from it.
long long mismatches = 0;

void check(double v, char mark) {
    char expected[64];
    // A random bit pattern can be a NaN with a sign or payload, which to_chars may spell in other
    // ways; the writer is held to plain "nan". strcpy returns the buffer's start, so + 3 is the
    // text's end.
    char* end = std::isnan(v) ? std::strcpy(expected, "nan") + 3
                              : std::to_chars(expected, expected + sizeof expected, v).ptr;
    std::replace(expected, end, '.', mark);
    // Starting from a non-empty string tests that the number goes after existing text; the
    // comparison skips this one character.
    std::string written = "x";
    kestrel::cli::append_number(written, v, mark);
    if (std::string_view(written).substr(1) != std::string_view(expected, end - expected)) {
        // Counts each mismatch but prints only the first 20. %a shows the double exactly, so a
        // failing value can be reproduced.
        if (mismatches++ < 20) {
            std::printf("%a: %s, not %.*s\n", v, written.c_str() + 1,
                        static_cast<int>(end - expected), expected);
        }
    }
}

int run_check(long long rounds, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> exponent(0.0, 14.0);
    std::uniform_real_distribution<double> ratio(1e-4, 1e3);
    std::uniform_real_distribution<double> threshold(1.0, 1e7);
    long long count = 0;
    for (long long i = 0; i < rounds; ++i) {
        // Uniform in the logarithm, so small and large values are equally common: t runs from 1 to
        // e^14, about 1.2 million.
        const double t = std::exp(exponent(random));
        for (const double v :
             {t, t * 5, 37000 / t, 37000 / (t * 5), ratio(random), threshold(random)}) {
            check(v, '.');
            ++count;
        }
        // Any 64 bits form some double, so this also reaches subnormals, infinities and NaNs.
        std::uint64_t bits = random();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        check(v, '.');
        // Magnitudes from about 2^-83 to 2^56, over both edges of the fast path.
        bits = (bits & ~(std::uint64_t{0x7FF} << 52U)) | ((940 + random() % 140) << 52U);
        std::memcpy(&v, &bits, sizeof v);
        check(v, '.');
        check(-v, ',');
        // These three and the six of the inner loop make the nine values a round.
        count += 3;
    }
    std::printf("%lld values, %lld mismatches\n", count, mismatches);
    return mismatches == 0 ? 0 : 1;
}

int run_write() {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> exponent(0.0, 14.0);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i) {
        const double t = std::exp(exponent(random));
        values.insert(values.end(), {t, t * 5, 37000 / t, 37000 / (t * 5)});
    }
    std::string out;
    std::size_t total = 0;
    for (const double v : values) {
        // Emptying the text near 60 000 bytes keeps it small over 800 000 numbers; total remembers
        // the bytes dropped.
        if (out.size() > 60000) {
            total += out.size();
            out.clear();
        }
        kestrel::cli::append_number(out, v, '.');
        out += ',';
    }
    std::printf("%zu bytes\n", total + out.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "check" && argc > 2) {
        return run_check(std::atoll(argv[2]), argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
    }
    if (mode == "write") {
        return run_write();
    }
    std::fprintf(stderr, "usage: number_check check ROUNDS [SEED] | write\n");
    return 2;
}
