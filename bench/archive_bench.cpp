// A trace archive of a million traces, as a service company keeps it for years or a
// one-instrument owner whose archive is all of one type. Three program folders:
// an empty trace database, a million traces all of the selected type (Kostra-2
// ver.2), and a million with every tenth of that type.
//   Startup          one start of each folder in turn, constructing the program to
//                    the exposed main window; the counters give each start and its
//                    ratio to the empty start of the same round, and the peak memory
//                    of one start of each in a process of its own
//   TypeSwitch/...   choosing another type and back on each million, each way timed
//   MoveOneRow/...   t_master.next() and prior() in turn in the middle of the list,
//                    with the repaint
//
//   archive_bench [benchmark flags]
//   archive_bench --single-start FOLDER REGISTRY   one start, prints its peak RSS

#include "Dmodule.h"
#include "FamilyTables.h"
#include "LargeTraceDb.h"
#include "MainWindow.h"
#include "ScratchProgram.h"
#include "StartupRun.h"
#include "Velmar21.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kTraces = 1000000;
constexpr int kSelectedType = 4; // Kostra-2 ver.2
constexpr int kOtherType = 2;    // Varnel-2 ver.5

struct Archive {
    const char *name;
    int selectedEvery; // 0: no traces at all
    std::unique_ptr<ScratchProgram> program;
    double peakMb = 0;

    int selected() const { return selectedEvery == 0 ? 0 : kTraces / selectedEvery; }
    int others() const
    {
        return selectedEvery == 0 ? 0 : (kTraces - selected()) / (Family::DeviceTypeCount - 1);
    }
};

Archive g_archives[] = {{"Empty", 0, {}}, {"AllOfType", 1, {}}, {"Tenth", 10, {}}};

void layOut(Archive &archive)
{
    archive.program = std::make_unique<ScratchProgram>();
    archive.program->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(Family::TypeName(kSelectedType)));
    if (archive.selectedEvery > 0) {
        QElapsedTimer written;
        written.start();
        LargeTraceDb::write(archive.program->defaultDb(), kSelectedType, kTraces, archive.selectedEvery,
                            LargeTraceDb::Ranges::Shortest);
        std::fprintf(stderr, "%s: %d traces written in %.1f s\n", archive.name, kTraces, written.elapsed() / 1000.0);
    }
    archive.peakMb = StartupRun::peakOfSingleStart(*archive.program);
}

// A run that measured something else than intended is not a figure.
void checkListed(const Archive &archive, int type, int traces)
{
    if (!archive.program->responder.shown.isEmpty())
        throw std::runtime_error("the program showed: " + archive.program->responder.shown.first().text.toStdString());
    if (mainChild<QComboBox>("ComboBox_type")->currentText() != Family::TypeName(type))
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != traces)
        throw std::runtime_error("the trace list holds " + std::to_string(DataModule1->MasterCount) + " traces");
}

double startOnce(Archive &archive)
{
    QElapsedTimer timer;
    timer.start();
    archive.program->start();
    StartupRun::showMainWindow();
    const double ms = timer.nsecsElapsed() / 1e6;
    checkListed(archive, kSelectedType, archive.selected());
    return ms;
}

void stop(Archive &archive)
{
    archive.program->stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The three starts of a round follow each other, so that a load on the machine
// weighs on the ratios as little as it can.
void BM_Startup(benchmark::State &state)
{
    for (auto _ : state) {
        double ms[std::size(g_archives)] = {};
        try {
            for (size_t i = 0; i < std::size(g_archives); ++i) {
                ms[i] = startOnce(g_archives[i]);
                stop(g_archives[i]);
            }
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        state.SetIterationTime(ms[0] / 1000);
        for (size_t i = 0; i < std::size(g_archives); ++i) {
            state.counters[std::string(g_archives[i].name) + "_ms"] = ms[i];
            if (i > 0)
                state.counters[std::string(g_archives[i].name) + "_ratio"] = ms[i] / ms[0];
        }
    }
    for (const Archive &archive : g_archives)
        state.counters[std::string(archive.name) + "_peak_MB"] = archive.peakMb;
}

// The program of an archive keeps running through the benchmarks that follow the
// start-up on it.
void startRunning(Archive &archive)
{
    if (archive.program->running())
        return;
    for (Archive &other : g_archives)
        if (other.program->running())
            stop(other);
    startOnce(archive);
}

// Each round switches away (the other type: none of the first archive's traces, a
// fifth of the rest of the second's) and back to the million's type, each timed.
void BM_TypeSwitch(benchmark::State &state, Archive *archive)
{
    try {
        startRunning(*archive);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        double ms[2] = {};
        for (const bool away : {true, false}) {
            QElapsedTimer timer;
            timer.start();
            StartupRun::chooseType(away ? kOtherType : kSelectedType);
            ms[away ? 0 : 1] = timer.nsecsElapsed() / 1e6;
            if (DataModule1->MasterCount != (away ? archive->others() : archive->selected())) {
                state.SkipWithError("the switch listed another number of traces");
                return;
            }
        }
        state.SetIterationTime((ms[0] + ms[1]) / 1000);
        state.counters["away_ms"] = ms[0];
        state.counters["back_ms"] = ms[1];
    }
}

void BM_MoveOneRow(benchmark::State &state, Archive *archive)
{
    try {
        startRunning(*archive);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    StartupRun::moveOneRow(state, DataModule1->t_master, archive->selected() / 2, StartupRun::Paint::Timed);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (int exitCode = 0; StartupRun::servedSingleStart(argc, argv, exitCode))
        return exitCode;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        for (Archive &archive : g_archives)
            layOut(archive);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RegisterBenchmark("BM_Startup", BM_Startup)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)->DisplayAggregatesOnly();
    for (Archive *archive : {&g_archives[1], &g_archives[2]}) {
        benchmark::RegisterBenchmark((std::string("BM_TypeSwitch/") + archive->name).c_str(), BM_TypeSwitch, archive)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(10)->DisplayAggregatesOnly();
        benchmark::RegisterBenchmark((std::string("BM_MoveOneRow/") + archive->name).c_str(), BM_MoveOneRow, archive)
            ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1)->Repetitions(101)->DisplayAggregatesOnly();
    }
    benchmark::RunSpecifiedBenchmarks();
    for (Archive &archive : g_archives)
        archive.program.reset();
    benchmark::Shutdown();
    return 0;
}
