#pragma once

class QProcess;

// Makes the program that `process` starts end (SIGTERM) when the one that started it
// dies, also without running its destructors: an instrument emulator left behind by a
// crashed test would hold the test's output open and stall the run.
void EndWithParent(QProcess &process);
