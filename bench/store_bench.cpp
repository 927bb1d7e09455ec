// Storing a transfer: 1,000 Kostra-2 ver.2 records of 50,400 samples each, as the
// exchange leaves them on the job's command list, through Run into an empty trace
// database, including the reconnection and the redraw of the new list.
// Counters: held_MB, the bytes on the command list; peak_extra_MB, how far the
// resident set rose above its level before the list was filled, at its highest
// during Run; peak_ratio, the one over the other (under 2 is the aim; under 1 s the time).
//
//   store_bench [benchmark flags]

#include "Connect_ref.h"
#include "Dmodule.h"
#include "RecordImages.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRecords = 1000;
constexpr int kSamples = 50400;  // Kostra-2 at 50,400 m
constexpr int kScaleIndex = 9;

// Resident set and its high-water mark, in megabytes, from the kernel's view of us.
double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Starts the high-water mark again from the present resident set.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        throw std::runtime_error("the peak resident set cannot be reset");
}

void BM_StoreKostra2Transfer(benchmark::State &state)
{
    for (auto _ : state) {
        ScratchProgram program;
        program.writeSettings(QStringLiteral("[Form1]\nType=Kostra-2 ver.2\n"));
        program.start();
        const double before = statusMb("VmRSS:");
        CommandList &commands = Form2->job.commands;
        const QByteArray image = RecordImages::Kostra(0, kScaleIndex, kSamples);
        qint64 held = 0;
        for (int i = 0; i < kRecords; ++i) {
            auto data = std::make_unique<dynamicArr>();
            data->bytes = image;
            data->bytes.detach(); // each reply arrives in buffers of its own
            held += data->bytes.size();
            commands.append(MakeCommand(2, 1, i % 256, 4), std::move(data));
        }
        resetPeak();

        QElapsedTimer timer;
        timer.start();
        Form2->job.Run();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);

        const double peakExtra = statusMb("VmHWM:") - before;
        const double heldMb = held / 1048576.0;
        state.counters["held_MB"] = heldMb;
        state.counters["peak_extra_MB"] = peakExtra;
        state.counters["peak_ratio"] = peakExtra / heldMb;
        if (DataModule1->MasterCount != kRecords || !program.responder.shown.isEmpty())
            state.SkipWithError("the transfer was not stored as intended");
        program.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Freed pages go back to the system, so that the next repetition's rise is its own.
        malloc_trim(0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            benchmark::RegisterBenchmark("StoreKostra2Transfer", BM_StoreKostra2Transfer)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(5)
                ->DisplayAggregatesOnly(false);
        },
        [] {});
}
