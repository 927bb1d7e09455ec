/*
 * Registers manually timed benchmarks and runs them within one Application, which exists before
 * `registerAll` and outlives `tearDown`, so both may use Qt objects.
 */
#include "BenchRun.h"
#include "Application.h"

void registerTimed(const std::string &name, std::function<void(benchmark::State &)> measure, int repetitions)
{
    // With manual time the library's own clock does not count, so `measure` must call
    // SetIterationTime in its loop.
    benchmark::RegisterBenchmark(name.c_str(), [measure = std::move(measure)](benchmark::State &state) { measure(state); })
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->DisplayAggregatesOnly();
}

int runBenchmarks(int argc, char **argv, const std::function<void()> &registerAll, const std::function<void()> &tearDown)
{
    // Offscreen unless the caller names a platform: under Xvfb the display's share shows.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tearDown();
    return 0;
}
