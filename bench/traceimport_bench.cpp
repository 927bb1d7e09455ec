// Importing a folder of 3,000 trace files: first into an empty trace database, then
// the same folder again, where every file is found already stored and skipped (the
// second import after an interrupted one). Each import runs from the link command to
// the list queried again. The second import runs also on a database made without the
// index on type and date (the databases of earlier versions), and the check for a
// stored trace alone on 3,000 stored traces of 3,000 dates (files that keep the
// instrument's times), asked about each of them.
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

constexpr auto kWithoutIndex = "DROP INDEX IF EXISTS master_type_date";

// Imports the folder once, timed, after `before` imports of it untimed; `withoutIndex`
// drops the index on type and date first.
void importFolder(benchmark::State &state, int before, bool withoutIndex = false)
{
    for (auto _ : state) {
        ScratchProgram program;
        const QString folder = program.path(QStringLiteral("field"));
        writeFolder(folder);
        program.writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
        if (withoutIndex)
            ScratchProgram::execSql(program.defaultDb(), QLatin1String(kWithoutIndex));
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

// The trace of the `i`-th stored row: a date and samples of its own.
TraceRecord storedTrace(int i)
{
    TraceRecord trace;
    trace.deviceType = QStringLiteral("Pelion ver.1");
    trace.date = QStringLiteral("%1.%2.2026 %3:%4:%5").arg(1 + i % 28).arg(1 + i / 28 % 12).arg(i / 336 % 24)
                     .arg(i % 60).arg(i / 60 % 60);
    QByteArray samples(kFileSize - 64, '\x05');
    qToLittleEndian<qint32>(i, samples.data());
    trace.points = samples;
    return trace;
}

// Asks whether each of the stored traces is stored, on a database without the index
// on type and date.
void checkStored(benchmark::State &state)
{
    for (auto _ : state) {
        ScratchProgram program;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(program.defaultDb());
            if (!db.open())
                throw std::runtime_error("the trace database cannot be opened");
            QSqlQuery q(db);
            q.exec(QLatin1String(kWithoutIndex));
            db.transaction();
            q.prepare(QStringLiteral("INSERT INTO master (REC_ID, DATE, POINTS, DEVICE_TYPE) VALUES (?, ?, ?, ?)"));
            for (int i = 0; i < kFiles; ++i) {
                const TraceRecord trace = storedTrace(i);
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
            traces << storedTrace(i);
        QElapsedTimer timer;
        timer.start();
        StoredTraces stored;
        int found = 0;
        for (const TraceRecord &trace : traces)
            found += stored.holds(trace) ? 1 : 0;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (found != kFiles)
            state.SkipWithError("a stored trace was not found");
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
            registerTimed("ImportFolderOf3000AgainWithoutIndex",
                          [](benchmark::State &state) { importFolder(state, 1, true); }, 3);
            registerTimed("CheckStoredOf3000Dates", checkStored, 3);
        },
        [] {});
}
