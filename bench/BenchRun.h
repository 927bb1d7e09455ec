#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

// Registers a benchmark of single timed operations: one operation per repetition,
// timed by the benchmark itself (manual time), medians and spread reported.
void registerTimed(const std::string &name, std::function<void(benchmark::State &)> measure, int repetitions);

// Runs the registered benchmarks on the program's own application object, offscreen
// unless QT_QPA_PLATFORM names another platform; `registerAll` registers them, `tearDown` stops whatever program they left running.
int runBenchmarks(int argc, char **argv, const std::function<void()> &registerAll,
                  const std::function<void()> &tearDown);
