// Records per second: a typical record painted in memory, and painted and written to a file,
// with the pictures read once, as a batch does. Run with the folder of the category pictures
// as the first argument.
#include "kestrel/record_pdf.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace kestrel;

// Filled by main once the application object exists and before the benchmarks run; both of them
// only read it.
record_pictures pictures;

// The verdicts, minimum heights and note are literals, not results, so they have to be changed by
// hand along with the inputs. The note, for instance, holds because h = 12.5 is below h2 = 14.
record_data typical() {
    record_data d;
    d.site = "Water tower north, roof - sector 2";
    d.timestamp = "2025-03-14T10:22:05+01:00";
    d.program_version = "1.0.0";
    d.codes = {2, 3, 2};
    d.values.f = 900;
    d.values.h = 12.5;
    d.values.h2 = 14;
    d.values.d = 25;
    d.values.asl = ratio_from_db(-13);
    // Each entry pairs the text as typed with its number, so "12,5" stands beside 12.5, and the
    // side-lobe figure is typed as 13 but carried as -13.
    d.entries = {{"f", "precise frequency", "MHz", "900", 900},
                 {"h", "height of the centre of radiation", "m", "12,5", 12.5},
                 {"h'", "height of the adjacent building", "m", "14", 14},
                 {"d", "distance to the adjacent building", "m", "25", 25},
                 {"A", "maximum side-lobe amplitude with respect to the maximum", "dB", "13", -13}};
    // Must come before the texts and ratios below, which are read from its result.
    d.result = compute_thresholds(d.codes, d.values);
    d.public_text = format_eirp(d.result.eirp_public, d.conventions);
    d.occupational_text = format_eirp(d.result.eirp_occupational, d.conventions);
    d.eirp_w = 2500;
    d.public_verdict = "compliant";
    d.occupational_verdict = "compliant";
    // A ratio below 1 means that the 2500 W lie under the threshold.
    d.ratio_public = 2500 / d.result.eirp_public;
    d.ratio_occupational = 2500 / d.result.eirp_occupational;
    d.solved = true;
    d.min_h_public_m = 5.4;
    d.min_h_occupational_m = 3.9;
    d.notes = {"The height h is below the height h' of the adjacent building."};
    return d;
}

void painted(benchmark::State& state) {
    // Built outside the loop, so computing the thresholds is not timed.
    const record_data d = typical();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = record_pdf(d, pictures);
        bytes = static_cast<std::size_t>(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    // One item per iteration makes the library's items per second read as records per second.
    state.SetItemsProcessed(state.iterations());
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(painted)->Unit(benchmark::kMillisecond);

void written(benchmark::State& state) {
    const record_data d = typical();
    QTemporaryDir folder;
    int n = 0;
    for (auto _ : state) {
        QString error;
        // A new name each time, r0.pdf, r1.pdf and so on, so no iteration meets a file left by an
        // earlier one. The folder and its files go when the function returns.
        const QString path = folder.filePath(QStringLiteral("r%1.pdf").arg(n++));
        if (!write_record(d, path, pictures, false, error)) {
            // SkipWithError only marks the run as failed; leaving the loop takes the break.
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(written)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the variable while the application is constructed, so it must be set before that. A
    // platform already chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Qt and the benchmark library each remove the options they know from argv, so the folder is
    // looked for only after both.
    benchmark::Initialize(&argc, argv);
    if (argc < 2 || !QDir(QString::fromLocal8Bit(argv[1])).exists()) {
        std::fprintf(stderr, "usage: record_bench PICTURE_DIR [benchmark options]\n");
        return 2;
    }
    pictures = read_record_pictures(QString::fromLocal8Bit(argv[1]));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
