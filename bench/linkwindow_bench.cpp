// Showing the device link window against the emulator, paced at the line rate: the
// window reads the instrument's lists and stores them.
//   varnel4_show_100_slots_9600   the 100 slot reads of a Varnel ver.4 instrument
//   kostra2_show_lists_56000      the velocity-factor table and the list of a Kostra-2
// Counters: line_s, the bytes both ways at 10 bits a byte; timers_s, the protocol's
// own waits (as exchange_bench counts them); ratio, the time from the start of the
// reading to the painted, filled lists over their sum; store_ms, from the end of the
// exchange to the painted lists (storing the replies, reconnecting, repainting).
//
//   linkwindow_bench [benchmark flags]

#include "BenchRun.h"
#include "Connect_ref.h"
#include "Dmodule.h"
#include "EmulatorLink.h"
#include "Frm_comm.h"
#include "ScratchProgram.h"

#include <QElapsedTimer>

namespace {

struct Scenario
{
    const char *name;
    int type;
    const char *typeName;
    int listRows;
};

void measure(benchmark::State &state, const Scenario &s)
{
    for (auto _ : state) {
        EmulatorLink link(s.type);
        ScratchProgram program;
        program.writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(QLatin1String(s.typeName)) + link.settings());
        program.start();
        QElapsedTimer wall;
        qint64 exchangeEnd = 0;
        QObject::connect(frmComm, &QDialog::finished, [&] { exchangeEnd = wall.nsecsElapsed(); });
        // The reading the window runs as it is shown, called here so that it can be
        // timed; the window is then shown and painted with the filled lists, and hidden
        // again before its own queued reading would start.
        wall.start();
        Form2->FormShow();
        Form2->show();
        Form2->repaint();
        const qint64 end = wall.nsecsElapsed();
        Form2->hide();
        QCoreApplication::processEvents();
        if (DataModule1->t_refl_list.recordCount() != s.listRows || !program.responder.shown.isEmpty()) {
            state.SkipWithError("the lists were not read");
            return;
        }
        const QList<EmulatorLink::Traffic> traffic = link.traffic();
        const double lineS = EmulatorLink::LineSeconds(s.type, traffic);
        const double timersS = EmulatorLink::ProtocolWaits(s.type, Form2->job.commands.count(), traffic);
        const double wallS = double(end) / 1e9;
        state.SetIterationTime(wallS);
        state.counters["line_s"] = lineS;
        state.counters["timers_s"] = timersS;
        state.counters["ratio"] = wallS / (lineS + timersS);
        state.counters["store_ms"] = double(end - exchangeEnd) / 1e6;
    }
}

} // namespace

int main(int argc, char **argv)
{
    static const Scenario scenarios[] = {
        {"varnel4_show_100_slots_9600", 1, "Varnel ver.4", 5},
        {"kostra2_show_lists_56000", 4, "Kostra-2 ver.2", 5},
    };
    return runBenchmarks(
        argc, argv,
        [] {
            for (const Scenario &s : scenarios)
                registerTimed(s.name, [&s](benchmark::State &state) { measure(state, s); }, 1);
        },
        [] {});
}
