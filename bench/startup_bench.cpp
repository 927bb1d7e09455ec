// Start-up with a large trace database: from constructing the program to the first
// exposed main window. The database holds 10,000 traces, 1,000 of them of the type
// selected at start-up; their samples must stay on disk until a trace is drawn.
//
//   startup_bench [benchmark flags]        lays out the folder, then measures
//   startup_bench --single-start FOLDER REGISTRY
//                                          starts once on a laid-out folder and
//                                          prints the peak RSS of that process

#include "LargeTraceDb.h"
#include "StartupRun.h"

int main(int argc, char **argv)
{
    constexpr int selectedType = 4; // Kostra-2 ver.2, selected on a first start
    return StartupRun::main(argc, argv, LargeTraceDb::TraceCount, selectedType, 15);
}
