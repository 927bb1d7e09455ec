#pragma once
#include <QtGlobal>

class QProcess;

// Makes the program that `process` starts end (SIGTERM) when the one that started it
// dies, also without running its destructors: an instrument emulator left behind by a
// crashed test would hold the test's output open and stall the run.
void EndWithParent(QProcess &process);

// Sets up `process` for a helper that reads what may be damaged: it may take at most
// `memoryBytes` of address space, leaves no core file when it crashes, and is killed
// when the program dies. Replaces what EndWithParent set.
void LimitHelper(QProcess &process, qint64 memoryBytes);

// In a helper: a descriptor of its own for the standard output, which then points
// at the standard error, so that what a library prints cannot mix into what the
// helper sends. -1 when the descriptors cannot be moved.
int TakeStandardOutput();
