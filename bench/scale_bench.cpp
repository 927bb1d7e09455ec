// A trace archive after years of use: 100,000 traces, 10,000 of the type selected
// at start-up (Kostra-2 ver.2), the rest spread over the other five types.
//   StartupToShownWindow  constructing the program to the exposed main window; the
//                         peak memory of one start in a process of its own
//   TypeSwitch            choosing another type (18,000 traces) and back, each timed
//   MoveOneRow            t_master.next() and prior() in turn in the middle of the list
//
//   scale_bench [benchmark flags]
//   scale_bench --single-start FOLDER REGISTRY   one start, prints its peak RSS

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
#include <string>

namespace {

constexpr int kTraces = 100000;
constexpr int kSelectedType = 4; // Kostra-2 ver.2, selected on a first start
constexpr int kSelected = kTraces / LargeTraceDb::SelectedEvery;
constexpr int kOtherType = 2;    // Varnel-2 ver.5

void showMainWindow()
{
    Form1->show();
    QElapsedTimer waited;
    waited.start();
    while (!Form1->windowHandle() || !Form1->windowHandle()->isExposed()) {
        if (waited.elapsed() > 30000)
            throw std::runtime_error("the main window was never exposed");
        QCoreApplication::processEvents();
    }
}

// A run that measured something else than intended is an error, not a figure.
void checkListed(const RecordingResponder &responder, int type, int traces)
{
    if (!responder.shown.isEmpty())
        throw std::runtime_error("the program showed: " + responder.shown.first().text.toStdString());
    if (Form1->ComboBox_type->currentText() != Family::TypeName(type))
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != traces)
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
        checkListed(responder, kSelectedType, kSelected);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("peak RSS: %.1f MB\n", peakRssMb());
    return 0;
}

ScratchProgram *fixture = nullptr;
double singleStartPeakMb = 0;

double measureSingleStart()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--single-start"), fixture->folder(), fixture->registryPath()});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        throw std::runtime_error("single start failed: " + child.readAllStandardError().toStdString());
    return QString::fromLocal8Bit(child.readAllStandardOutput()).section(QLatin1Char(' '), 2, 2).toDouble();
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
            checkListed(fixture->responder, kSelectedType, kSelected);
            state.SetIterationTime(seconds);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
        }
        fixture->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["peak_rss_MB"] = singleStartPeakMb;
}
BENCHMARK(BM_StartupToShownWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->DisplayAggregatesOnly();

// The program keeps running through the benchmarks that follow the start-up.
void startOnce()
{
    if (fixture->running())
        return;
    fixture->start();
    showMainWindow();
    checkListed(fixture->responder, kSelectedType, kSelected);
}

void chooseType(int type)
{
    Form1->ComboBox_type->setCurrentIndex(type);
    Form1->ComboBox_typeChange();
    QCoreApplication::processEvents(); // the repaint belongs to the switch
}

void BM_TypeSwitch(benchmark::State &state)
{
    try {
        startOnce();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        const bool away = Form1->deviceType() == kSelectedType;
        QElapsedTimer timer;
        timer.start();
        chooseType(away ? kOtherType : kSelectedType);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const int expected = away ? (kTraces - kSelected) / (Family::DeviceTypeCount - 1) : kSelected;
        if (DataModule1->MasterCount != expected) {
            state.SkipWithError("the switch listed another number of traces");
            break;
        }
    }
    if (Form1->deviceType() != kSelectedType)
        chooseType(kSelectedType);
}
BENCHMARK(BM_TypeSwitch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(10)
    ->DisplayAggregatesOnly();

void BM_MoveOneRow(benchmark::State &state)
{
    try {
        startOnce();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    Dataset &traces = DataModule1->t_master;
    constexpr int middle = kSelected / 2;
    traces.gotoBookmark(traces.bookmarkAt(middle));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        traces.recNo() == middle ? traces.next() : traces.prior();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QCoreApplication::processEvents(); // the repaint, untimed, as between two key presses
    }
}
BENCHMARK(BM_MoveOneRow)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1)->Repetitions(201)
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
        LargeTraceDb::write(program.defaultDb(), kSelectedType, kTraces);
        singleStartPeakMb = measureSingleStart();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    program.stop();
    benchmark::Shutdown();
    return 0;
}
