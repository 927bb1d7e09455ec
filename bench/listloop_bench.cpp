// Many list reads of a Varnel ver.4 instrument in a row, each the 100 slot reads the
// device link window sends, through the exchange dialog against the emulator paced at
// 9600 baud: a rare failure under load shows up here, where one read does not show it.
//   varnel4_list_read_9600   one repetition per list read (50 by default)
// Counters: failed, 1 for a read that did not complete (its mean is the failure rate);
// slots, the slot reads completed; stall_ms, the longest the program's event loop was
// held up during the read (a 10 ms timer's longest late tick). Each read prints a line
// of these; a failed one adds its message and keeps the emulator's log of the bytes
// both ways, with their times, as listloop-failure-<n>.log in the current folder,
// n counting the reads.
//
// Run it beside a load to see the link under one, for instance
//   stress-ng --cpu 12 --timeout 30m &   ./build/bench/listloop_bench
//
//   listloop_bench [benchmark flags]

#include "BenchRun.h"
#include "CommandList.h"
#include "EmulatorLink.h"
#include "Frm_comm.h"
#include "LinkRequests.h"
#include "ScratchProgram.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int varnel4 = 1;

void keepLog(const EmulatorLink &link, int read)
{
    QFile out(QStringLiteral("listloop-failure-%1.log").arg(read));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const EmulatorLink::Traffic &t : link.traffic())
        out.write(QByteArray::number(t.ms, 'f', 3) + (t.fromProgram ? " rx " : " tx ") + t.bytes.toHex() + '\n');
}

void measure(benchmark::State &state)
{
    static int reads = 0;
    for (auto _ : state) {
        EmulatorLink link(varnel4);
        ScratchProgram program;
        program.writeSettings(link.settings());
        program.start();
        CommandList list;
        for (const QString &c : LinkRequests::ListReadCommands(varnel4))
            list.append(c);
        frmComm->cmdList = &list;
        QElapsedTimer wall, tick;
        qint64 stallMs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] { stallMs = std::max(stallMs, tick.restart() - 10); });
        ticker.start(10);
        tick.start();
        wall.start();
        const bool ok = frmComm->exec() == QDialog::Accepted && program.responder.shown.isEmpty();
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        const int completed = frmComm->pbTotal->value();
        state.counters["failed"] = ok ? 0 : 1;
        state.counters["slots"] = completed;
        state.counters["stall_ms"] = double(stallMs);
        ++reads;
        if (!ok)
            keepLog(link, reads);
        std::fprintf(stderr, "read %d: %s after %d of %d slots, event loop held up %lld ms at most%s%s\n", reads,
                     ok ? "completed" : "FAILED", completed, int(list.count()), stallMs,
                     ok ? "" : ", log kept, message: ",
                     ok || program.responder.shown.isEmpty() ? "" : qPrintable(program.responder.shown.first().text));
        frmComm->cmdList = nullptr;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv, [] { registerTimed("varnel4_list_read_9600", measure, 50); }, [] {});
}
