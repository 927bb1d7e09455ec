// Importing a folder of 10,000 trace files: first into an empty trace database, then
// the same folder again, where every file is found already stored and skipped (the
// second import after an interrupted one). Each import runs from the link command to
// the list queried again. The first import is followed in the same round by SQLite's
// own time for the same rows: the folder's traces, read beforehand, inserted into an
// empty trace database in one transaction with one prepared statement; its counters
// give both and their ratio. Then the check for a stored trace alone, on 3,000 stored
// traces of 3,000 dates (files that keep the instrument's times), asked about each of
// them and about 3,000 traces of other dates.
//
//   traceimport_bench [benchmark flags]

#include "Dmodule.h"
#include "ScratchProgram.h"
#include "NumberText.h"
#include "StoredTraces.h"
#include "TraceFile.h"
#include "Velmar21.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>

#include <stdexcept>

namespace {

constexpr int kFiles = 10000;
constexpr int kChecked = 3000;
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

// The traces of the folder's files as the import makes them, for SQLite alone.
QVector<TraceRecord> tracesOf(const QString &folder)
{
    QVector<TraceRecord> traces;
    for (QDirIterator it(folder, {QStringLiteral("*.tdr")}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("a trace file cannot be read");
        std::optional<TraceRecord> trace = TraceFile::Decode(f.readAll());
        if (!trace)
            throw std::runtime_error("a trace file does not decode");
        const QFileInfo info(path);
        const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        trace->date = TraceFile::DateText(created.toLocalTime());
        trace->memo = TraceFile::NameOf(info.fileName());
        traces << *trace;
    }
    return traces;
}

QVariant given(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant given(const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant given(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

// SQLite alone: `traces` into the empty trace database `file`, connected as the program
// connects it (write-ahead log, normal sync), in one transaction with one prepared
// statement. Returns the seconds from the transaction's start to its commit.
double sqliteAlone(const QString &file, const QVector<TraceRecord> &traces)
{
    double seconds = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alone"));
        db.setDatabaseName(file);
        if (!db.open())
            throw std::runtime_error("the trace database cannot be opened");
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        QElapsedTimer timer;
        timer.start();
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, BANK_NUM, MEMO, SCALE, DLIT, AMPL, NAKOPL, SOGLAS, "
                                 "SPEED, DATE, SDVIG, ZOOM_L, POINTS, DEVICE_TYPE, START_PLAN) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < traces.size(); ++i) {
            const TraceRecord &t = traces[i];
            const QVariant values[] = {i + 1,
                                       0,
                                       i + 1,
                                       given(t.memo),
                                       given(t.scale),
                                       given(t.dlit),
                                       given(t.ampl),
                                       given(t.nakopl),
                                       given(t.soglas),
                                       t.speed.isEmpty() ? QVariant() : QVariant(NumberText::strToFloat(t.speed)),
                                       given(t.date),
                                       0,
                                       given(t.zoomL),
                                       t.points ? QVariant(*t.points) : QVariant(),
                                       given(t.deviceType),
                                       given(t.startPlan)};
            for (int k = 0; k < int(std::size(values)); ++k)
                q.bindValue(k, values[k]);
            if (!q.exec())
                throw std::runtime_error("the traces cannot be stored");
        }
        if (!db.commit())
            throw std::runtime_error("the traces cannot be committed");
        seconds = timer.nsecsElapsed() / 1e9;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alone"));
    return seconds;
}

// Imports the folder once, timed, after `before` imports of it untimed; the first
// import is followed by SQLite alone on the same rows.
void importFolder(benchmark::State &state, int before)
{
    for (auto _ : state) {
        ScratchProgram program;
        const QString folder = program.path(QStringLiteral("field"));
        writeFolder(folder);
        const QVector<TraceRecord> traces = before == 0 ? tracesOf(folder) : QVector<TraceRecord>();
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
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        const bool skippedAll = program.responder.shown.size() == 1;
        if (DataModule1->MasterCount != kFiles || (before > 0) != skippedAll)
            state.SkipWithError(QStringLiteral("the folder was not imported as intended: %1 traces listed, %2")
                                    .arg(DataModule1->MasterCount)
                                    .arg(program.responder.shown.isEmpty() ? QStringLiteral("nothing shown")
                                                                           : program.responder.shown.first().text.left(300))
                                    .toStdString().c_str());
        program.stop();
        if (before == 0) {
            ScratchProgram alone;
            const double sqlite = sqliteAlone(alone.defaultDb(), traces);
            state.counters["import_ms"] = seconds * 1000;
            state.counters["sqlite_ms"] = sqlite * 1000;
            state.counters["ratio"] = seconds / sqlite;
        }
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
            for (int i = 0; i < kChecked; ++i) {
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
        for (int i = 0; i < kChecked; ++i)
            traces << traceOf(i, stored ? 2026 : 2025);
        QElapsedTimer timer;
        timer.start();
        StoredTraces check;
        int found = 0;
        for (const TraceRecord &trace : traces)
            found += check.holds(trace) ? 1 : 0;
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (found != (stored ? kChecked : 0))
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
            registerTimed("ImportFolderOf10000", [](benchmark::State &state) { importFolder(state, 0); }, 5);
            registerTimed("ImportFolderOf10000Again", [](benchmark::State &state) { importFolder(state, 1); }, 3);
            registerTimed("CheckStoredOf3000Dates", [](benchmark::State &state) { checkStored(state, true); }, 3);
            registerTimed("CheckNewOf3000Dates", [](benchmark::State &state) { checkStored(state, false); }, 3);
        },
        [] {});
}
