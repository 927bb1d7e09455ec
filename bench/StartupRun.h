#pragma once
#include <benchmark/benchmark.h>

#include <functional>

class Dataset;
class ScratchProgram;

// Start-up with a large trace database, shared by the benchmarks that measure it:
// from constructing the program to the exposed main window, and the peak memory of
// one start in a process of its own.
namespace StartupRun {

// Shows the main window and runs the event loop until the window is on screen.
void showMainWindow();

// Throws when the program showed a message or lists another type or count than the
// database was written for: a run that measured something else is not a figure.
void checkListed(int type, int traces);

// Chooses `type` in the main window's type list, as the user does, with the repaint.
void chooseType(int type);

// Moves the trace list one row from `middle` and back, one move per iteration; the
// repaint after each move is timed with it or, as between two key presses, not.
enum class Paint { Timed, Untimed };
void moveOneRow(benchmark::State &state, Dataset &traces, int middle, Paint paint);

// The program started by the start-up benchmark, for the benchmarks that follow it.
ScratchProgram &program();

// The peak RSS in MB of one start on the program's folder, in a process of its own:
// this executable run as --single-start. Throws std::runtime_error.
double peakOfSingleStart(const ScratchProgram &program);

// Serves `<bench> --single-start FOLDER REGISTRY` (true, with the exit code); false for
// any other command line.
bool servedSingleStart(int argc, char **argv, int &exitCode);

// The whole benchmark program: `traces` traces, a tenth of them of `type`; the
// start-up is timed `repetitions` times; `registerMore` adds benchmarks that run
// after it (they may keep the program started). Also serves
//   <bench> --single-start FOLDER REGISTRY
// which starts once on a laid-out folder and prints the peak RSS of that process.
int main(int argc, char **argv, int traces, int type, int repetitions,
         const std::function<void()> &registerMore = {});

} // namespace StartupRun
