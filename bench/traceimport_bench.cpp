// Importing a folder of 3,000 trace files: first into an empty trace database, then
// the same folder again, where every file is found already stored and skipped (the
// second import after an interrupted one). Each import runs from the link command to
// the list queried again.
//
//   traceimport_bench [benchmark flags]

#include "Dmodule.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace {

constexpr int kFiles = 3000;
constexpr qsizetype kFileSize = 8512;

// A folder of trace files, each with samples of its own.
void writeFolder(const QString &folder)
{
    QDir().mkpath(folder);
    for (int i = 0; i < kFiles; ++i) {
        QByteArray bytes(kFileSize, '\x05');
        const qint32 header[] = {0, 3, 4, 2, 30, 2, 150, 25};
        for (int k = 0; k < 8; ++k)
            qToLittleEndian<qint32>(header[k], bytes.data() + 4 * k);
        qToLittleEndian<qint32>(i, bytes.data() + 64);
        QFile f(QDir(folder).filePath(QStringLiteral("line %1.tdr").arg(i)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("the trace files cannot be written");
    }
}

// Imports the folder once, timed, after `before` imports of it untimed.
void importFolder(benchmark::State &state, int before)
{
    for (auto _ : state) {
        ScratchProgram program;
        const QString folder = program.path(QStringLiteral("field"));
        writeFolder(folder);
        program.writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
        program.start();
        const auto import = [&] {
            program.responder.files = {{{}, QDir(folder).filePath(QStringLiteral("line 0.tdr"))}};
            Form1->bConnectClick();
        };
        for (int k = 0; k < before; ++k)
            import();
        program.responder.shown.clear();
        QElapsedTimer timer;
        timer.start();
        import();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        const bool skippedAll = program.responder.shown.size() == 1;
        if (DataModule1->MasterCount != kFiles || (before > 0) != skippedAll)
            state.SkipWithError("the folder was not imported as intended");
        program.stop();
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            registerTimed("ImportFolderOf3000", [](benchmark::State &state) { importFolder(state, 0); }, 3);
            registerTimed("ImportFolderOf3000Again", [](benchmark::State &state) { importFolder(state, 1); }, 3);
        },
        [] {});
}
