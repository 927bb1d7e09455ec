// Importing a folder of 3,000 trace files: first into an empty trace database, then
// the same folder again, where every file is found already stored and skipped (the
// second import after an interrupted one). Each import runs from the link command to
// the list queried again. Then the check for a stored trace alone, on 3,000 stored
// traces of 3,000 dates (files that keep the instrument's times), asked about each of
// them and about 3,000 traces of other dates.
//
//   traceimport_bench [benchmark flags]

#include "Dmodule.h"
#include "ScratchProgram.h"
#include "StoredTraces.h"
#include "Velmar21.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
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

// The `i`-th trace of `year`: a date and samples of its own.
TraceRecord traceOf(int i, int year)
{
    TraceRecord trace;
    trace.deviceType = QStringLiteral("Pelion ver.1");
    trace.date = QStringLiteral("%1.%2.%3 %4:%5:%6").arg(1 + i % 28).arg(1 + i / 28 % 12).arg(year)
                     .arg(i / 336 % 24).arg(i % 60).arg(i / 60 % 60);
    QByteArray samples(kFileSize - 64, '\x05');
    qToLittleEndian<qint32>(i, samples.data());
    trace.points = samples;
    return trace;
}

// Asks about 3,000 traces on a database of 3,000 traces of 2026: those traces
// (`stored`) or 3,000 of the year before.
void checkStored(benchmark::State &state, bool stored)
{
    for (auto _ : state) {
        ScratchProgram program;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(program.defaultDb());
            if (!db.open())
                throw std::runtime_error("the trace database cannot be opened");
            QSqlQuery q(db);
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO master (REC_ID, DATE, POINTS, DEVICE_TYPE) VALUES (?, ?, ?, ?)"));
            for (int i = 0; i < kFiles; ++i) {
                const TraceRecord trace = traceOf(i, 2026);
                q.addBindValue(i + 1);
                q.addBindValue(*trace.date);
                q.addBindValue(*trace.points);
                q.addBindValue(*trace.deviceType);
                if (!q.exec())
                    throw std::runtime_error("the traces cannot be stored");
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        program.writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
        program.start();
        QVector<TraceRecord> traces;
        for (int i = 0; i < kFiles; ++i)
            traces << traceOf(i, stored ? 2026 : 2025);
        QElapsedTimer timer;
        timer.start();
        StoredTraces check;
        int found = 0;
        for (const TraceRecord &trace : traces)
            found += check.holds(trace) ? 1 : 0;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (found != (stored ? kFiles : 0))
            state.SkipWithError("the stored traces were not told apart");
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
            registerTimed("CheckStoredOf3000Dates", [](benchmark::State &state) { checkStored(state, true); }, 3);
            registerTimed("CheckNewOf3000Dates", [](benchmark::State &state) { checkStored(state, false); }, 3);
        },
        [] {});
}
