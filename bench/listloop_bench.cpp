// Many list reads of a Varnel ver.4 instrument in a row, each the 100 slot reads the
// device link window sends, through the exchange dialog against the emulator paced at
// 9600 baud: a rare failure under load shows up here, where one read does not show it.
//   varnel4_list_read_9600   one repetition per list read (50 by default)
// Counters: failed, 1 for a read that did not complete (its mean is the failure rate);
// slots, the slot reads completed. A failed read prints its message and the slot it
// stopped at, and keeps the emulator's log of the bytes both ways, with their times,
// as listloop-failure-<n>.log in the current folder.
//
// Run it beside a load to see the link under one, for instance
//   stress-ng --cpu 12 --timeout 30m &   ./build/bench/listloop_bench
//
//   listloop_bench [--benchmark_repetitions=N] [benchmark flags]

#include "BenchRun.h"
#include "CommandList.h"
#include "EmulatorLink.h"
#include "Frm_comm.h"
#include "LinkRequests.h"
#include "ScratchProgram.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>

#include <cstdio>

namespace {

constexpr int varnel4 = 1;

void keepLog(const EmulatorLink &link, int failure)
{
    QFile out(QStringLiteral("listloop-failure-%1.log").arg(failure));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const EmulatorLink::Traffic &t : link.traffic())
        out.write(QByteArray::number(t.ms, 'f', 3) + (t.fromProgram ? " rx " : " tx ") + t.bytes.toHex() + '\n');
}

void measure(benchmark::State &state)
{
    static int failures = 0;
    for (auto _ : state) {
        EmulatorLink link(varnel4);
        ScratchProgram program;
        program.writeSettings(link.settings());
        program.start();
        CommandList list;
        for (const QString &c : LinkRequests::ListReadCommands(varnel4))
            list.append(c);
        frmComm->cmdList = &list;
        QElapsedTimer wall;
        wall.start();
        const bool ok = frmComm->exec() == QDialog::Accepted && program.responder.shown.isEmpty();
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        const int completed = frmComm->pbTotal->value();
        state.counters["failed"] = ok ? 0 : 1;
        state.counters["slots"] = completed;
        if (!ok) {
            ++failures;
            keepLog(link, failures);
            std::fprintf(stderr, "list read failed after %d of %d slots: %s (log: listloop-failure-%d.log)\n", completed,
                         int(list.count()),
                         program.responder.shown.isEmpty() ? "no message"
                                                           : qPrintable(program.responder.shown.first().text),
                         failures);
        }
        frmComm->cmdList = nullptr;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv, [] { registerTimed("varnel4_list_read_9600", measure, 50); }, [] {});
}
