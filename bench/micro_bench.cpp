// Engine and parser speed, each against the plain library call it must keep up with.
// Prints every figure as a ratio measured in this run.
#include "kestrel/display.hpp"
#include "kestrel/entry.hpp"
#include "kestrel/powers_of_ten.hpp"
#include "kestrel/thresholds.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kestrel;

struct case_ {
    choice codes;
    inputs in;
};

// Random valid inputs spread over all 33 cells.
const std::vector<case_>& cases() {
    static const std::vector<case_> all = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> height(3, 60), dist(1, 200), freq(400, 2000),
            db(-30, 0), deg(0, 20);
        std::vector<choice> cells;
        for (int r = 1; r <= 3; ++r) {
            for (int a = 1; a <= 4; ++a) {
                for (int d = 1; d <= 3; ++d) {
                    // The loops offer 3 * 4 * 3 = 36 combinations; those that has_cell refuses
                    // must not reach compute_thresholds as valid cases.
                    if (has_cell({r, a, d})) {
                        cells.push_back({r, a, d});
                    }
                }
            }
        }
        std::vector<case_> v;
        for (int i = 0; i < 4096; ++i) {
            inputs in;
            in.h = height(rng);
            in.h2 = height(rng);
            in.a = dist(rng) / 10;
            in.d = dist(rng);
            in.f = freq(rng);
            in.asl = ratio_from_db(db(rng));
            in.alpha = radians_from_degrees(deg(rng));
            in.obw = radians_from_degrees(deg(rng));
            // Dealing the cells in turn shares them evenly: with 33 cells, 4096 = 33 * 124 + 4, so
            // a cell gets 124 or 125 cases.
            v.push_back({cells[static_cast<std::size_t>(i) % cells.size()], in});
        }
        // Without the shuffle, consecutive iterations would walk the cells in one short, regular
        // cycle, which a branch predictor could learn.
        std::shuffle(v.begin(), v.end(), rng);
        return v;
    }();
    return all;
}

const std::vector<double>& values() {
    static const std::vector<double> all = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> exp10(-1, 9);
        std::vector<double> v;
        for (int i = 0; i < 4096; ++i) {
            // The power spreads the magnitudes evenly on a log scale from 0.1 to 1e9, and the
            // second draw scales them by a factor between 0 and 10, so the digits are not those of
            // a bare power.
            v.push_back(std::pow(10.0, exp10(rng)) * (1 + exp10(rng)));
        }
        return v;
    }();
    return all;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> all = [] {
        std::mt19937_64 rng(9);
        std::vector<std::string> v;
        for (const double x : values()) {
            char buf[32];
            // Prints 0 to 3 decimals. The values stay below 1e10, so after the division at most
            // seven digits stand before the point and the text fits the buffer easily.
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(rng() % 4), x / 1000);
            std::string t(buf);
            // Takes the texts at index 0, 4, 8 and so on; one printed without decimals has no
            // point to replace and stays as it is.
            if (v.size() % 4 == 0) {
                std::replace(t.begin(), t.end(), '.', ','); // as typed in many locales
            }
            v.push_back(t);
        }
        return v;
    }();
    return all;
}

void compute_thresholds_all_cells(benchmark::State& state) {
    const auto& v = cases();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 4095 back to 0 without a division. It relies on the table
        // holding exactly 4096 entries, a power of two; a table of another size needs another mask
        // here and in the other loops.
        const case_& c = v[i++ & 4095];
        benchmark::DoNotOptimize(compute_thresholds(c.codes, c.in));
    }
}

void one_sin_and_one_pow(benchmark::State& state) {
    const auto& v = cases();
    std::size_t i = 0;
    for (auto _ : state) {
        const case_& c = v[i++ & 4095];
        // Reads the same table in the same order as the engine's benchmark, so the cost of
        // fetching a case is on both sides of the ratio.
        benchmark::DoNotOptimize(std::sin(c.in.alpha + c.in.obw) + std::pow(c.in.h, c.in.asl));
    }
}

void format_eirp_en(benchmark::State& state) {
    const auto& v = values();
    const number_conventions conv;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_eirp(v[i++ & 4095], conv));
    }
}

void snprintf_15g(benchmark::State& state) {
    const auto& v = values();
    std::size_t i = 0;
    char buf[64];
    for (auto _ : state) {
        // The sink takes only the returned length; the clobber after it makes the characters in
        // buf count as used too.
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.15g", v[i++ & 4095]));
        benchmark::ClobberMemory();
    }
}

void parse_entry_texts(benchmark::State& state) {
    const auto& v = texts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse_entry(v[i++ & 4095]));
    }
}

void from_chars_texts(benchmark::State& state) {
    const auto& v = texts();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& t = v[i++ & 4095];
        double x = 0;
        // The first sink keeps the end pointer and error code, the second the parsed number.
        // from_chars knows only the point, so it stops at a comma: "12,5" gives 12.
        benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), x));
        benchmark::DoNotOptimize(x);
    }
}

// Tenths of dB as the engine turns them into ratios, from -200 to 200 dB.
const std::vector<double>& tenths_of_db() {
    static const std::vector<double> all = [] {
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> db(-200, 200);
        std::vector<double> v;
        for (int i = 0; i < 4096; ++i) {
            // Dividing by 10 turns decibels into the exponent of ten: -200 to 200 dB becomes -20
            // to 20, so the results run from 1e-20 to 1e20.
            v.push_back(db(rng) / 10.0);
        }
        return v;
    }();
    return all;
}

void pow10_tenths_of_db(benchmark::State& state) {
    const auto& v = tenths_of_db();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrel::pow10(v[i++ & 4095]));
    }
}

void std_pow_tenths_of_db(benchmark::State& state) {
    const auto& v = tenths_of_db();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::pow(10.0, v[i++ & 4095]));
    }
}

// The function names registered here are the keys that main looks up in the reporter, so a renamed
// benchmark must be renamed there as well.
BENCHMARK(compute_thresholds_all_cells);
BENCHMARK(one_sin_and_one_pow);
BENCHMARK(format_eirp_en);
BENCHMARK(snprintf_15g);
BENCHMARK(parse_entry_texts);
BENCHMARK(from_chars_texts);
BENCHMARK(pow10_tenths_of_db);
BENCHMARK(std_pow_tenths_of_db);

// Collects each benchmark's time per iteration, as the console shows it.
class collecting_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // With repetitions, the single runs arrive before their aggregates and share one key,
            // so the median overwrites them and is what remains. Without repetitions, the one
            // run's time stands.
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median") {
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by function name. Times are in each benchmark's own unit, so two of them may be
    // divided only while both use the same one, as here.
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    collecting_reporter reporter;
    // Has to finish before the ratios are taken, as it is what fills the reporter's times.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints one row and tells whether the target holds: 120 ns against 100 ns gives 1.20, which
    // meets 1.5 but misses 1.0. A benchmark that did not run reads as 0, so a ratio means
    // something only when both of its names ran.
    const auto ratio = [&](const char* ours, const char* base, double target, const char* what) {
        const double r = reporter.times[ours] / reporter.times[base];
        std::printf("%-52s %5.2f x  (target <= %.1f)  %s\n", what, r, target,
                    r <= target ? "met" : "MISSED");
        return r <= target;
    };
    std::printf("\n");
    bool ok = ratio("compute_thresholds_all_cells", "one_sin_and_one_pow", 1.5,
                    "compute_thresholds / one sin and one pow");
    // Unlike &&, &= still calls ratio after a miss, so the remaining rows are printed too.
    ok &= ratio("format_eirp_en", "snprintf_15g", 1.0, "format_eirp / snprintf(\"%.15g\")");
    ok &= ratio("parse_entry_texts", "from_chars_texts", 2.0, "parse_entry / std::from_chars");
    // Correctly rounded on every platform costs a little over the library's own pow.
    ok &= ratio("pow10_tenths_of_db", "std_pow_tenths_of_db", 2.0, "pow10 / std::pow(10, x)");
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
