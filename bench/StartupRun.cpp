/*
 * Times the program from its start to an exposed main window on a generated database, and measures
 * the memory of one start. `main` writes the database, runs this executable again as a child that
 * starts once and prints its peak, then registers and runs the benchmarks in its own process. The
 * benchmark function receives only the library's state, so the globals set by `main` carry the
 * program, the sizes and the child's figure to it.
 */
#include "StartupRun.h"

#include "Application.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "LargeTraceDb.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace StartupRun {
namespace {

ScratchProgram *g_program = nullptr;
int g_traces = 0;
int g_type = 0;
double g_singleStartPeakMb = 0;

int selected(int traces)
{
    // Has to match the spacing `write` uses by default: 10000 traces give 1000 of the selected
    // type.
    return traces / LargeTraceDb::SelectedEvery;
}

void checkShownNothing(const RecordingResponder &responder)
{
    if (!responder.shown.isEmpty())
        throw std::runtime_error("the program showed: " + responder.shown.first().text.toStdString());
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
        checkShownNothing(responder);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // `peakOfSingleStart` takes the third space-separated word of this line, so its wording is a
    // format: "peak RSS: 85.3 MB" yields 85.3.
    std::printf("peak RSS: %.1f MB\n", peakRssMb());
    return 0;
}

void startupToShownWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        try {
            g_program->start();
            showMainWindow();
            // Read before the checks, so that their cost stays out of the figure.
            const double seconds = timer.nsecsElapsed() / 1e9;
            checkListed(g_type, selected(g_traces));
            state.SetIterationTime(seconds);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
        }
        // Runs after a failed start too, so that the next repetition does not begin on a running
        // program.
        g_program->stop();
        // What the windows left for deletion goes before the next start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["peak_rss_MB"] = g_singleStartPeakMb;
}

} // namespace

// A process of its own, so that neither the generator nor the repeated starts of
// the benchmark count in the figure.
double peakOfSingleStart(const ScratchProgram &program)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--single-start"), program.folder(), program.registryPath()});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        throw std::runtime_error("single start failed: " + child.readAllStandardError().toStdString());
    return QString::fromLocal8Bit(child.readAllStandardOutput()).section(QLatin1Char(' '), 2, 2).toDouble();
}

bool servedSingleStart(int argc, char **argv, int &exitCode)
{
    if (argc != 4 || std::strcmp(argv[1], "--single-start") != 0)
        return false;
    exitCode = singleStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return true;
}

void showMainWindow()
{
    Form1->show();
    QElapsedTimer waited;
    waited.start();
    // The native window may not exist yet when show() returns, and exposure arrives as an event,
    // so events are processed until then, for about 30 seconds at most.
    while (!Form1->windowHandle() || !Form1->windowHandle()->isExposed()) {
        if (waited.elapsed() > 30000)
            throw std::runtime_error("the main window was never exposed");
        QCoreApplication::processEvents();
    }
}

// `traces` is the number of traces of the listed type, not of the whole database.
void checkListed(int type, int traces)
{
    checkShownNothing(g_program->responder);
    if (mainChild<QComboBox>("ComboBox_type")->currentText() != Family::TypeName(type))
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != traces)
        throw std::runtime_error("the trace list holds " + std::to_string(DataModule1->MasterCount) + " traces");
}

void chooseType(int type)
{
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(type);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the handler
    // is called directly.
    Form1->ComboBox_typeChange();
    QCoreApplication::processEvents(); // the repaint belongs to the switch
}

void moveOneRow(benchmark::State &state, Dataset &traces, int middle, Paint paint)
{
    traces.gotoBookmark(traces.bookmarkAt(middle));
    // Handles the repaint of the jump to `middle` now, or the first timed move could pay for it.
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Steps forward from `middle` and then back, so the position does not drift however many
        // iterations run.
        traces.recNo() == middle ? traces.next() : traces.prior();
        if (paint == Paint::Timed)
            QCoreApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Clears the pending repaint before the next move's timer starts.
        if (paint == Paint::Untimed)
            QCoreApplication::processEvents();
    }
}

ScratchProgram &program()
{
    return *g_program;
}

int main(int argc, char **argv, int traces, int type, int repetitions, const std::function<void()> &registerMore)
{
    // Qt picks its platform when the application object is constructed, so this comes first; the
    // child process inherits the setting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // Comes before the benchmark library's argument check, which would reject --single-start, and
    // before a scratch program is made, since the child works on its parent's folder.
    if (int exitCode = 0; servedSingleStart(argc, argv, exitCode))
        return exitCode;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ScratchProgram scratch;
    g_program = &scratch;
    g_traces = traces;
    g_type = type;
    try {
        LargeTraceDb::write(scratch.defaultDb(), type, traces);
        g_singleStartPeakMb = peakOfSingleStart(scratch);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RegisterBenchmark("BM_StartupToShownWindow", startupToShownWindow)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->DisplayAggregatesOnly();
    // The default is an empty std::function, which throws when called.
    if (registerMore)
        registerMore();
    benchmark::RunSpecifiedBenchmarks();
    scratch.stop();
    benchmark::Shutdown();
    g_program = nullptr;
    return 0;
}

} // namespace StartupRun
