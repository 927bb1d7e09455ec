// A trace archive after years of use: 100,000 traces, 10,000 of the type selected
// at start-up (Kostra-2 ver.2), the rest spread over the other five types.
//   StartupToShownWindow  constructing the program to the exposed main window; the
//                         peak memory of one start in a process of its own
//   TypeSwitch            choosing another type (18,000 traces) and back, each timed
//   MoveOneRow            t_master.next() and prior() in turn in the middle of the list
//
//   scale_bench [benchmark flags]
//   scale_bench --single-start FOLDER REGISTRY   one start, prints its peak RSS

#include "Dmodule.h"
#include "FamilyTables.h"
#include "LargeTraceDb.h"
#include "MainWindow.h"
#include "ScratchProgram.h"
#include "StartupRun.h"
#include "Velmar21.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace {

constexpr int kTraces = 100000;
constexpr int kSelectedType = 4; // Kostra-2 ver.2, selected on a first start
constexpr int kSelected = kTraces / LargeTraceDb::SelectedEvery;
constexpr int kOtherType = 2;    // Varnel-2 ver.5

// The program keeps running through the benchmarks that follow the start-up.
void startOnce()
{
    ScratchProgram &program = StartupRun::program();
    if (program.running())
        return;
    program.start();
    StartupRun::showMainWindow();
    StartupRun::checkListed(kSelectedType, kSelected);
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
        StartupRun::chooseType(away ? kOtherType : kSelectedType);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const int expected = away ? (kTraces - kSelected) / (Family::DeviceTypeCount - 1) : kSelected;
        if (DataModule1->MasterCount != expected) {
            state.SkipWithError("the switch listed another number of traces");
            break;
        }
    }
    if (Form1->deviceType() != kSelectedType)
        StartupRun::chooseType(kSelectedType);
}

void BM_MoveOneRow(benchmark::State &state)
{
    try {
        startOnce();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    StartupRun::moveOneRow(state, DataModule1->t_master, kSelected / 2, StartupRun::Paint::Untimed);
}

} // namespace

int main(int argc, char **argv)
{
    return StartupRun::main(argc, argv, kTraces, kSelectedType, 5, [] {
        benchmark::RegisterBenchmark("BM_TypeSwitch", BM_TypeSwitch)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(10)->DisplayAggregatesOnly();
        benchmark::RegisterBenchmark("BM_MoveOneRow", BM_MoveOneRow)
            ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1)->Repetitions(201)->DisplayAggregatesOnly();
    });
}
