// The CSV export of four traces of 50,400 points each, as the longest Kostra-2
// range puts them on the charts: the table written into memory, and the same
// written to a file. The comparison traces lie at other steps than the current
// one, so each is resampled onto its distances, the export's dearest case.
//
//   export_bench [benchmark flags]

#include "TraceCsv.h"

#include <benchmark/benchmark.h>

#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

constexpr int kPoints = 50400;

QVector<Plot::CsvTrace> fourTraces()
{
    QVector<Plot::CsvTrace> traces;
    // Metres between two points: the current trace's, then three others.
    const double steps[] = {0.01, 0.01, 0.02, 0.005};
    for (int t = 0; t < 4; ++t) {
        Plot::CsvTrace trace{QStringLiteral("№ %1 трасса \"ввод\"; жила %1").arg(t + 1), {}, {}};
        trace.x.resize(kPoints);
        trace.y.resize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            trace.x[i] = i * steps[t];
            trace.y[i] = std::lround(100 * std::exp(-i / 3000.0) + (i * 37 + t * 11) % 5 - 2) + 5 * t;
        }
        traces.append(trace);
    }
    return traces;
}

void CsvTable(benchmark::State &state)
{
    const QVector<Plot::CsvTrace> traces = fourTraces();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray table = Plot::TraceCsv(traces);
        bytes = table.size();
        benchmark::DoNotOptimize(table.constData());
    }
    state.counters["bytes"] = double(bytes);
}

void CsvFile(benchmark::State &state)
{
    const QVector<Plot::CsvTrace> traces = fourTraces();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Plot::TraceCsv(traces)) < 0 || !file.commit()) {
            state.SkipWithError("the file was not written");
            return;
        }
    }
}

BENCHMARK(CsvTable)->Unit(benchmark::kMillisecond);
BENCHMARK(CsvFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
