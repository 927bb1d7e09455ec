// One exchange against the emulator, paced at the line rate, through the exchange
// object the exchange dialog shows, without the window:
//   varnel_100_slots_9600     the 100 slot reads that list a Varnel instrument
//   kostra2_50400m_56000      one Kostra-2 reflectogram of 50,400 m, 51 packets
// Counters: line_s, the bytes both ways at 10 bits a byte; timers_s, the protocol's
// own waits (50 ms before each further frame-mode request; 100 ms before each
// acknowledgement, which the instrument awaits before its next packet or reply);
// ratio, the exchange's wall time over their sum; cpu, the program's CPU time over
// the wall time.
//
//   exchange_bench [benchmark flags]

#include "BenchRun.h"
#include "CommandList.h"
#include "EmulatorLink.h"
#include "InstrumentExchange.h"
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <ctime>
#include <memory>
#include <stdexcept>

namespace {

struct Scenario
{
    const char *name;
    int type;
    QStringList commands;
};

QStringList varnelSlots()
{
    QStringList commands;
    for (int slot = 0; slot < 100; ++slot)
        commands << MakeCommand(2, 4, slot, 0);
    return commands;
}

void measure(benchmark::State &state, const Scenario &s)
{
    for (auto _ : state) {
        EmulatorLink link(s.type);
        CommandList list;
        for (const QString &c : s.commands)
            list.append(c);
        InstrumentExchange exchange;
        exchange.port()->setDevicePath(link.device());
        QEventLoop loop;
        InstrumentExchange::End end = InstrumentExchange::End::Failed;
        QObject::connect(&exchange, &InstrumentExchange::ended, [&](InstrumentExchange::End e) {
            end = e;
            loop.quit();
        });

        QElapsedTimer wall;
        const std::clock_t cpuStart = std::clock();
        wall.start();
        exchange.start(&list);
        loop.exec();
        const double wallS = double(wall.nsecsElapsed()) / 1e9;
        const double cpuS = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        if (end != InstrumentExchange::End::Completed) {
            state.SkipWithError("the exchange did not complete");
            return;
        }
        const QList<EmulatorLink::Traffic> traffic = link.traffic();
        const double lineS = EmulatorLink::LineSeconds(s.type, traffic);
        const double timersS = EmulatorLink::ProtocolWaits(s.type, int(s.commands.size()), traffic);
        state.SetIterationTime(wallS);
        state.counters["line_s"] = lineS;
        state.counters["timers_s"] = timersS;
        state.counters["ratio"] = wallS / (lineS + timersS);
        state.counters["cpu"] = cpuS / wallS;
    }
}

} // namespace

int main(int argc, char **argv)
{
    static const Scenario scenarios[] = {
        {"varnel_100_slots_9600", 0, varnelSlots()},
        {"kostra2_50400m_56000", 4, {MakeCommand(2, 1, 5, 4)}},
    };
    return runBenchmarks(
        argc, argv,
        [] {
            for (const Scenario &s : scenarios)
                registerTimed(s.name, [&s](benchmark::State &state) { measure(state, s); }, 1);
        },
        [] {});
}
