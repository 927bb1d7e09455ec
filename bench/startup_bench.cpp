// Start-up with a large trace database: from constructing the program to the first
// exposed main window. The database holds 10,000 traces, 1,000 of them of the type
// selected at start-up; their samples must stay on disk until a trace is drawn.
//
//   startup_bench [benchmark flags]        lays out the folder, then measures
//   startup_bench --single-start FOLDER REGISTRY
//                                          starts once on a laid-out folder and
//                                          prints the peak RSS of that process

#include "Application.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "LargeTraceDb.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kSelectedType = 4; // Kostra-2 ver.2, selected on a first start

// Shows the main window and runs the event loop until the window is on screen.
void showMainWindow()
{
    Form1->show();
    QElapsedTimer waited;
    waited.start();
    while (!Form1->windowHandle() || !Form1->windowHandle()->isExposed()) {
        if (waited.elapsed() > 10000)
            throw std::runtime_error("the main window was never exposed");
        QCoreApplication::processEvents();
    }
}

// A start that measured something else than intended is an error, not a figure.
void checkStarted(const RecordingResponder &responder)
{
    if (!responder.shown.isEmpty())
        throw std::runtime_error("start-up showed: " + responder.shown.first().text.toStdString());
    if (Form1->ComboBox_type->currentText() != Family::TypeName(kSelectedType))
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != LargeTraceDb::SelectedCount)
        throw std::runtime_error("the trace list holds " + std::to_string(DataModule1->MasterCount) + " traces");
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

int singleStart(const QString &folder, const QString &registry)
{
    RecordingResponder responder;
    Messages::setResponder(&responder);
    try {
        Program program(folder, registry);
        showMainWindow();
        checkStarted(responder);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("peak RSS: %.1f MB\n", peakRssMb());
    return 0;
}

ScratchProgram *fixture = nullptr;
double singleStartPeakMb = 0;

// A process of its own, so that neither the generator nor the repeated starts of
// the benchmark count in the figure.
double measureSingleStart()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--single-start"), fixture->folder(), fixture->registryPath()});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        throw std::runtime_error("single start failed: " + child.readAllStandardError().toStdString());
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    return out.section(QLatin1Char(' '), 2, 2).toDouble();
}

void BM_StartupToShownWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        try {
            fixture->start();
            showMainWindow();
            const double seconds = timer.nsecsElapsed() / 1e9;
            checkStarted(fixture->responder);
            state.SetIterationTime(seconds);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
        }
        fixture->stop();
        // What the windows left for deletion goes before the next start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["peak_rss_MB"] = singleStartPeakMb;
}
BENCHMARK(BM_StartupToShownWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->DisplayAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--single-start") == 0)
        return singleStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ScratchProgram program;
    fixture = &program;
    try {
        LargeTraceDb::write(program.defaultDb(), kSelectedType);
        singleStartPeakMb = measureSingleStart();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
