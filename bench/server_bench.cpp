// The trace archive on a PostgreSQL server beside the same archive in an SQLite file:
// 100,000 traces, all of the selected type (Kostra-2 ver.2), the server started by
// the benchmark itself on a Unix socket in a scratch folder.
//   Startup           one start on the file and one on the server in turn, to the
//                     exposed main window; the counters give each and their ratio
//   MoveOneRow/Server t_master.next() and prior() in turn in the middle of the list,
//                     with the repaint
//   Store1000/Server  1,000 received records stored one by one, as a transfer does
//
//   server_bench [benchmark flags]

#include "Columns.h"
#include "DataSourceRegistry.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "LargeTraceDb.h"
#include "PgServer.h"
#include "ScratchProgram.h"
#include "ServerArchive.h"
#include "StartupRun.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kTraces = 100000;
constexpr int kSelectedType = 4; // Kostra-2 ver.2

std::unique_ptr<PgServer> g_server;
std::unique_ptr<ScratchProgram> g_file;
std::unique_ptr<ScratchProgram> g_archive;
int g_stored = 0; // traces the store benchmark added to the archive

ServerPlace archivePlace()
{
    return g_server->placeOf(QStringLiteral("archive"));
}

void copyRows(const QString &file)
{
    {
        QSqlDatabase from = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-file"));
        from.setDatabaseName(file);
        QSqlDatabase to = g_server->open(QStringLiteral("bench-server"), archivePlace().database);
        if (!from.open() || !to.isOpen())
            throw std::runtime_error("the archives do not open");
        const QString columns = Columns::Master::All.join(QLatin1Char(','));
        QSqlQuery rows(from);
        rows.setForwardOnly(true);
        QSqlQuery insert(to);
        if (!rows.exec(QStringLiteral("SELECT %1 FROM master ORDER BY REC_ID").arg(columns))
            || !insert.prepare(QStringLiteral("INSERT INTO master (%1) VALUES (%2)")
                                   .arg(columns, QStringList(Columns::Master::All.size(), QStringLiteral("?")).join(u','))))
            throw std::runtime_error("the rows cannot be copied");
        // Committed every 500 rows, as velmar-archive does: in one transaction each row's
        // count trigger would update the same count row again, ever dearer.
        to.transaction();
        for (int copied = 1; rows.next(); ++copied) {
            if (copied % 500 == 0) {
                to.commit();
                to.transaction();
            }
            for (int i = 0; i < Columns::Master::All.size(); ++i) {
                const QVariant value = rows.value(i);
                // A tick is a small whole number on the server.
                insert.bindValue(i, i == 1 ? QVariant(value.toInt()) : value);
            }
            if (!insert.exec())
                throw std::runtime_error(insert.lastError().text().toStdString());
        }
        to.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-file"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench-server"));
}

void layOut()
{
    g_server = std::make_unique<PgServer>();
    if (!g_server->running())
        throw std::runtime_error(g_server->problem().toStdString());
    for (auto *program : {&g_file, &g_archive}) {
        *program = std::make_unique<ScratchProgram>();
        (*program)->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(Family::TypeName(kSelectedType)));
    }
    QElapsedTimer timer;
    timer.start();
    LargeTraceDb::write(g_file->defaultDb(), kSelectedType, kTraces, 1, LargeTraceDb::Ranges::Shortest);
    std::fprintf(stderr, "file: %d traces written in %.1f s\n", kTraces, timer.elapsed() / 1000.0);
    if (!g_server->createDatabase(archivePlace().database))
        throw std::runtime_error("the archive's database was not made");
    const ArchiveOutcome made = InitArchive(archivePlace(), QString());
    if (!made.ok)
        throw std::runtime_error(made.text.toStdString());
    // The file's rows as they are: its generated traces repeat one another, which an
    // import of the file would skip as already stored.
    timer.restart();
    copyRows(g_file->defaultDb());
    std::fprintf(stderr, "server: the same rows copied in %.1f s\n", timer.elapsed() / 1000.0);
    // The planner's figures, as a server that has run a while has them.
    g_server->run(archivePlace().database, {QStringLiteral("VACUUM ANALYZE master")});
    DataSourceRegistry(g_archive->registryPath()).setServer(QStringLiteral("vlm40_data"), archivePlace());
}

double startOnce(ScratchProgram &program, int traces)
{
    QElapsedTimer timer;
    timer.start();
    program.start();
    StartupRun::showMainWindow();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!program.responder.shown.isEmpty())
        throw std::runtime_error("the program showed: " + program.responder.shown.first().text.toStdString());
    if (DataModule1->MasterCount != traces)
        throw std::runtime_error("the trace list holds " + std::to_string(DataModule1->MasterCount) + " traces");
    return ms;
}

void stop(ScratchProgram &program)
{
    program.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Startup(benchmark::State &state)
{
    for (auto _ : state) {
        double file = 0, server = 0;
        try {
            file = startOnce(*g_file, kTraces);
            stop(*g_file);
            server = startOnce(*g_archive, kTraces + g_stored);
            stop(*g_archive);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        state.SetIterationTime(server / 1000);
        state.counters["file_ms"] = file;
        state.counters["server_ms"] = server;
        state.counters["ratio"] = server / file;
    }
}

void startArchive(benchmark::State &state)
{
    if (g_archive->running())
        return;
    try {
        startOnce(*g_archive, kTraces + g_stored);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

void BM_MoveOneRow(benchmark::State &state)
{
    startArchive(state);
    if (!g_archive->running())
        return;
    StartupRun::moveOneRow(state, DataModule1->t_master, kTraces / 2, StartupRun::Paint::Timed);
}

void BM_Store1000(benchmark::State &state)
{
    startArchive(state);
    if (!g_archive->running())
        return;
    TraceRecord record;
    record.deviceType = Family::TypeName(kSelectedType);
    record.date = QStringLiteral("14.10.2026 10:15:00");
    record.points = QByteArray(4096, '\x40');
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        try {
            for (int i = 0; i < 1000; ++i) {
                record.bankNum = i + 1;
                DataModule1->appendTrace(record);
            }
            DataModule1->reopenTraces();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        g_stored += 1000;
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        layOut();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RegisterBenchmark("BM_Startup", BM_Startup)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(7)->DisplayAggregatesOnly();
    benchmark::RegisterBenchmark("BM_MoveOneRow/Server", BM_MoveOneRow)
        ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1)->Repetitions(101)->DisplayAggregatesOnly();
    benchmark::RegisterBenchmark("BM_Store1000/Server", BM_Store1000)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_archive.reset();
    g_file.reset();
    g_server.reset();
    return 0;
}
