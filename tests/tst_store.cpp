// The data module on its own, with no window: what it announces when the lists
// move and change. Linked without widgets, so it also shows that the store stands
// below the windows.
#include "Columns.h"
#include "CopyLock.h"
#include "PgServer.h"
#include "ServerArchive.h"
#include "DatabaseError.h"
#include "DataSourceRegistry.h"
#include "Dmodule.h"
#include "PartialStore.h"
#include "QuietWalk.h"
#include "TraceAppends.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <QSqlDriver>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace Columns;

namespace {

const QString kType = QStringLiteral("Kostra ver.1");

// The server of the run over the server archive, null for the run over SQLite files.
PgServer *g_server = nullptr;
// How the helpers name the trace database when it is the server's archive.
const QString kArchive = QStringLiteral("server archive");
const QString kArchiveDatabase = QStringLiteral("store");

ServerPlace archivePlace()
{
    return g_server->placeOf(kArchiveDatabase);
}

// Runs `work` on the trace database `file`, a file or the server's archive, written
// past the data module.
void onTraceDatabase(const QString &file, const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("tst_store_direct");
    {
        QSqlDatabase db = file == kArchive ? g_server->open(name, kArchiveDatabase)
                                           : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (file != kArchive) {
            db.setDatabaseName(file);
            db.open();
        }
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        work(db);
    }
    QSqlDatabase::removeDatabase(name);
}

// Rows of the trace database, written past the data module; REC_ID from `ids`, else
// numbered from 1.
void addTraces(const QString &file, const QList<QVariantList> &rows, const QList<int> &ids = {})
{
    onTraceDatabase(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, MEMO, SCALE, SPEED, SDVIG, ZOOM_L, DEVICE_TYPE) "
                                 "VALUES (?, 0, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantList &row = rows[i];
            const int id = ids.value(i, i + 1);
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("trace %1").arg(id));
            for (const QVariant &value : row)
                q.addBindValue(value);
            q.addBindValue(kType);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    });
}

// A value read from the server as SQLite's quote() writes it.
QString quotedAsSqlite(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QString:
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    case QMetaType::QByteArray:
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.toByteArray().toHex().toUpper()));
    case QMetaType::Double: {
        const QString text = QString::number(value.toDouble(), 'g', 15);
        return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e')) ? text : text + QStringLiteral(".0");
    }
    default:
        return value.toString();
    }
}

// Gives every column of every trace a value of its own (the samples pseudo-random
// bytes) and ticks the traces `ticked`.
void fillEveryColumn(const QString &file, const QList<int> &ticked)
{
    onTraceDatabase(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        QList<qint64> ids;
        QVERIFY(q.exec(QStringLiteral("SELECT REC_ID FROM master")));
        while (q.next())
            ids << q.value(0).toLongLong();
        QVERIFY(q.prepare(QStringLiteral("UPDATE master SET BANK_NUM = ?, DLIT = ?, AMPL = ?, NAKOPL = ?, SOGLAS = ?, "
                                         "DATE = ?, POINTS = ?, START_PLAN = ?, PICTURE = ? WHERE REC_ID = ?")));
        QRandomGenerator random(7);
        for (qint64 id : ids) {
            QByteArray points(int(300 + id), Qt::Uninitialized);
            for (char &c : points)
                c = char(random.bounded(256));
            for (const QVariant &v : QVariantList{id * 3, id + 1, id + 2, id + 3, id + 4,
                                                   QStringLiteral("0%1.01.2026").arg(id), points, id / 4.0,
                                                   ticked.contains(int(id)) ? 1 : 0, id})
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    });
}

// The stored row `recId` of the trace database as SQL quotes its columns, in table
// order: NULL, '' and 0 stay apart.
QString storedTrace(const QString &file, qint64 recId)
{
    QString stored;
    onTraceDatabase(file, [&](QSqlDatabase &db) {
        QStringList columns;
        for (const QString &column : Master::All)
            columns << (file == kArchive ? column : QStringLiteral("quote(%1)").arg(column));
        QSqlQuery q(db);
        if (q.prepare(QStringLiteral("SELECT %1 FROM master WHERE REC_ID = ?").arg(columns.join(u',')))) {
            q.addBindValue(recId);
            if (q.exec() && q.next()) {
                QStringList values;
                for (int i = 0; i < Master::All.size(); ++i)
                    values << (file == kArchive ? quotedAsSqlite(q.value(i)) : q.value(i).toString());
                stored = values.join(u' ');
            } else {
                stored = QStringLiteral("no row %1").arg(recId);
            }
        } else {
            stored = q.lastError().text();
        }
    });
    return stored;
}

int rowCount(const QString &file, const QString &table)
{
    int count = -1;
    onTraceDatabase(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && q.next())
            count = q.value(0).toInt();
    });
    return count;
}

// The other copy of the program in the tests: this executable, run as
// `--open FOLDER REGISTRY`, opens the data module on the folder, says so, and keeps
// it open until its input ends.
int openDataModule(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DataSourceRegistry registry(QString::fromLocal8Bit(argv[3]));
    TDataModule1 dm(registry, QString::fromLocal8Bit(argv[2]));
    try {
        dm.DataModuleCreate();
    } catch (const DatabaseError &e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    std::puts("open");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

// Another program storing into the same archive: `--store COUNT FOLDER REGISTRY`
// appends COUNT traces, one transfer's records one by one, and says how many it stored.
int storeTraces(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DataSourceRegistry registry(QString::fromLocal8Bit(argv[4]));
    TDataModule1 dm(registry, QString::fromLocal8Bit(argv[3]));
    const int count = QByteArray(argv[2]).toInt();
    int stored = 0;
    try {
        dm.DataModuleCreate();
        std::puts("open");
        std::fflush(stdout);
        // Both programs start storing at once.
        std::getchar();
        for (; stored < count; ++stored) {
            TraceRecord trace;
            trace.deviceType = kType;
            trace.memo = QStringLiteral("%1 %2").arg(QCoreApplication::applicationPid()).arg(stored);
            trace.points = QByteArray(1000, char(stored));
            dm.appendTrace(trace);
        }
    } catch (const DatabaseError &e) {
        std::printf("%s\n", e.what());
    }
    std::printf("stored %d\n", stored);
    return stored == count ? 0 : 1;
}

QString text(const TraceRowValues &v)
{
    return QStringLiteral("%1 %2 %3 %4").arg(v.hasRow ? "row" : "none", v.speed, v.shift, v.zoom);
}

} // namespace

Q_DECLARE_METATYPE(TraceRecord)

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void currentTraceValues_data();
    void currentTraceValues();
    void programMovesAreQuiet();
    void deletingEveryTraceSkipsTheNextChange_data();
    void deletingEveryTraceSkipsTheNextChange();
    void quietWalk_data();
    void quietWalk();
    void countAndComparison();
    void rowOperations();
    void openTraceDatabase();
    void traceListOpensFirst();
    void appendTrace_data();
    void appendTrace();
    void numberAfterDeletion();
    void undoDeletion_data();
    void undoDeletion();
    void undoDeletionEnds();
    void undoDeletionIntoATakenNumber();
    void traceRunStoresAsAppendTraceDoes();
    void typeChosenDuringARun();
    void traceRunKeepsWhatItStored_data();
    void traceRunKeepsWhatItStored();
    void refusedChunkCommitNamesTheRightTrace();
    void lastNumberRefusesTheNext();
    void typeSelectedAgain_data();
    void typeSelectedAgain();
    void partialStoreText_data();
    void partialStoreText();
    void secondCopyWritesNoSharedDatabase();
    void reconnectKeepsTheLock();
    void longListReadInPages();
    void rowChangedBehindIsRefused_data();
    void rowChangedBehindIsRefused();
    void twoProgramsStoreIntoOneArchive();
    void serverStoppedMidTransfer();
    void listReadWhileTheServerIsGone();
    void serverRefusedAtStart_data();
    void serverRefusedAtStart();
    void passwordAsked();

private:
    // Lays out a program folder with traces of (SCALE, SPEED, SDVIG, ZOOM_L), numbered
    // by `ids` or from 1, and opens the data module on it, logging every announcement.
    void start(const QList<QVariantList> &traces, const QList<int> &ids = {});
    // The trace database the data module starts on, as the helpers name it.
    QString traceDatabase() const;
    // Opens that database again on `dm`, as the user's choice of it does.
    void openStartDatabase(TDataModule1 &dm) const;
    // How the opening of the databases is logged.
    QString openedText() const;

    QTemporaryDir m_dir;
    std::unique_ptr<DataSourceRegistry> m_registry;
    std::unique_ptr<TDataModule1> m_dm;
    QStringList m_log;
};

void TestStore::initTestCase()
{
    if (!g_server)
        return;
    QVERIFY2(g_server->running(), qPrintable(g_server->problem()));
    QVERIFY(g_server->createDatabase(kArchiveDatabase));
    const ArchiveOutcome made = InitArchive(archivePlace(), QString());
    QVERIFY2(made.ok, qPrintable(made.text));
}

QString TestStore::traceDatabase() const
{
    return g_server ? kArchive : QDir(m_dir.path()).filePath(QStringLiteral("Data/vlm40_data.mdb"));
}

void TestStore::openStartDatabase(TDataModule1 &dm) const
{
    if (g_server)
        dm.openServerArchive(archivePlace());
    else
        dm.openTraceDatabase(traceDatabase());
}

QString TestStore::openedText() const
{
    return g_server ? QStringLiteral("opened ") + archivePlace().shown() : QStringLiteral("opened /Data/");
}

void TestStore::init()
{
    QVERIFY(m_dir.isValid());
    for (const char *folder : {"Data", "Save"})
        QVERIFY(QDir(m_dir.path()).mkpath(QLatin1String(folder)));
    const std::pair<const char *, const char *> files[] = {{"vlm40_data.mdb", "Data/vlm40_data.mdb"},
                                                           {"vlm40_data.mdb", "Save/vlm40_data.mdb"},
                                                           {"vlm40_pic.mdb", "Data/vlm40_pic.mdb"},
                                                           {"vlm40_list.mdb", "Data/vlm40_list.mdb"}};
    for (const auto &[pristine, target] : files) {
        const QString to = QDir(m_dir.path()).filePath(QLatin1String(target));
        QFile::remove(to);
        QVERIFY(QFile::copy(QStringLiteral(VELMAR_PRISTINE_DIR "/") + QLatin1String(pristine), to));
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Each case starts on the default trace database.
    const QString registry = QDir(m_dir.path()).filePath(QStringLiteral("odbc.ini"));
    QFile::remove(registry);
    m_registry = std::make_unique<DataSourceRegistry>(registry);
    m_log.clear();
    if (g_server) {
        // Each case starts on an empty archive.
        QVERIFY(g_server->run(kArchiveDatabase, {QStringLiteral("TRUNCATE master"),
                                                 QStringLiteral("DROP TRIGGER IF EXISTS refuse ON master")}));
        m_registry->setServer(QStringLiteral("vlm40_data"), archivePlace());
    }
}

void TestStore::cleanup()
{
    m_dm.reset();
    m_registry.reset();
    // A case that stopped the server and failed before starting it again.
    if (g_server && !g_server->up())
        QVERIFY(g_server->start());
}

void TestStore::start(const QList<QVariantList> &traces, const QList<int> &ids)
{
    addTraces(traceDatabase(), traces, ids);
    m_dm = std::make_unique<TDataModule1>(*m_registry, m_dir.path());
    TDataModule1 *dm = m_dm.get();
    connect(dm, &TDataModule1::databasesOpened, this, [this](const QString &folder) {
        m_log << QStringLiteral("opened ") + (folder.startsWith(m_dir.path()) ? folder.mid(m_dir.path().size()) : folder);
    });
    connect(dm, &TDataModule1::traceCountChanged, this, [this](int n) { m_log << QStringLiteral("count %1").arg(n); });
    connect(dm, &TDataModule1::traceMoving, this, [this] { m_log << QStringLiteral("moving"); });
    connect(dm, &TDataModule1::currentTraceChanged, this,
            [this](const TraceRowValues &v) { m_log << QStringLiteral("trace ") + text(v); });
    connect(dm, &TDataModule1::comparisonRowChanged, this,
            [this](const TraceRowValues &v) { m_log << QStringLiteral("comparison row ") + text(v); });
    connect(dm, &TDataModule1::comparisonChanged, this,
            [this](int rows) { m_log << QStringLiteral("comparison %1").arg(rows); });
    connect(dm, &TDataModule1::comparisonExtended, this, [this] { m_log << QStringLiteral("extended"); });
    connect(dm, &TDataModule1::rangeProbed, this, [this](qint64 scale) { m_log << QStringLiteral("range %1").arg(scale); });
    connect(dm, &TDataModule1::warning, this, [this](const QString &) { m_log << QStringLiteral("warning"); });
    dm->setTraceQueryType(kType);
    dm->DataModuleCreate();
}

void TestStore::currentTraceValues_data()
{
    QTest::addColumn<QVariantList>("second");
    QTest::addColumn<QString>("announced");
    QTest::newRow("stored values") << QVariantList{20, 1.6, 7, 4} << "trace row 1,600 7 4";
    // A trace stored without them shows the reference factor, no shift, no zoom.
    QTest::newRow("empty values") << QVariantList{20, QVariant(), QVariant(), QVariant()} << "trace row 1,500 0 1";
}

// A user's move in the trace list: first the warning that it moves, then the
// values of the row it moved to.
void TestStore::currentTraceValues()
{
    QFETCH(QVariantList, second);
    start({{10, 1.5, 0, 1}, second});
    // Opening the list is itself a change of the current trace, its first row.
    QCOMPARE(m_log, QStringList({"count 2", "trace row 1,500 0 1", openedText()}));
    m_log.clear();
    m_dm->t_master.next();
    QCOMPARE(m_log.size(), 2);
    QCOMPARE(m_log.first(), QStringLiteral("moving"));
    QTEST(m_log.last(), "announced");
}

// The program's own moves are not announced as a change of the current trace. A
// single skip is taken by the move it skips; within a ProgramMoves scope, nested or
// not, every move is skipped, and the move after the outermost scope is the user's.
void TestStore::programMovesAreQuiet()
{
    start({{10, 1.5, 0, 1}, {20, 1.5, 0, 1}, {30, 1.5, 0, 1}});
    m_log.clear();
    Dataset &traces = m_dm->t_master;
    traces.tag = MoveTag::ProgramMove;
    traces.next();
    QCOMPARE(traces.tag, MoveTag::UserMove);
    QCOMPARE(m_log, QStringList({"moving"}));
    traces.next();
    QCOMPARE(m_log.last(), QStringLiteral("trace row 1,500 0 1"));

    m_log.clear();
    {
        ProgramMoves quiet(traces);
        traces.first();
        {
            ProgramMoves inner(traces);
            traces.next();
        }
        traces.next();
    }
    QCOMPARE(m_log.filter(QStringLiteral("trace")), QStringList());
    QCOMPARE(traces.tag, MoveTag::UserMove);
    traces.first();
    QCOMPARE(m_log.last(), QStringLiteral("trace row 1,500 0 1"));
}

void TestStore::deletingEveryTraceSkipsTheNextChange_data()
{
    QTest::addColumn<bool>("ticked"); // deleted as ticked, else as the current row
    QTest::newRow("every trace ticked") << true;
    QTest::newRow("the last trace") << false;
}

// With every trace deleted the list is empty, and the skip the deletion set is left
// for the list's next change: the trace the next opening shows is not announced as
// the current one.
void TestStore::deletingEveryTraceSkipsTheNextChange()
{
    QFETCH(bool, ticked);
    start({{10, 1.5, 0, 1}});
    if (ticked) {
        m_dm->setTicked(m_dm->t_master, true);
        m_dm->DeleteMarked(m_dm->t_master);
    } else {
        m_dm->deleteCurrentRow(m_dm->t_master);
    }
    QVERIFY(m_dm->t_master.isEmpty());
    addTraces(traceDatabase(), {{20, 1.5, 0, 1}}, {2});
    m_log.clear();
    m_dm->reopenTraces();
    QCOMPARE(m_log.filter(QRegularExpression(QStringLiteral("^(count|trace)"))), QStringList({"count 0", "count 1"}));
    // The skip is taken: the move after it is the user's again.
    m_dm->t_master.first();
    m_dm->t_master.edit();
    m_dm->t_master.setValue(Master::Sdvig, 3);
    m_dm->t_master.post();
    QCOMPARE(m_log.last(), QStringLiteral("trace row 1,500 3 1"));
}

void TestStore::quietWalk_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("failAt"); // 0: no visit fails
    QTest::addColumn<QString>("visited");
    QTest::newRow("every row") << 3 << 0 << "1 2 3";
    QTest::newRow("the first rows") << 2 << 0 << "1 2";
    QTest::newRow("a visit fails") << 3 << 3 << "1 2 3";
}

// A walk announces no row, and leaves the list on its row however it ends.
void TestStore::quietWalk()
{
    QFETCH(int, rows);
    QFETCH(int, failAt);
    QFETCH(QString, visited);
    start({{10, 1.5, 0, 1}, {20, 1.6, 0, 1}, {30, 1.7, 0, 1}});
    Dataset &traces = m_dm->t_master;
    traces.tag = MoveTag::ProgramMove;
    traces.next();
    m_log.clear();
    QStringList seen;
    const auto walk = [&] {
        WalkQuietly(traces, rows, [&](Dataset &row) {
            seen << row.asString(Master::RecId);
            if (seen.size() == failAt)
                throw std::runtime_error("visit failed");
        });
    };
    if (failAt > 0)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, walk());
    else
        walk();
    QCOMPARE(seen.join(QLatin1Char(' ')), visited);
    QCOMPARE(traces.recNo(), 1);
    QCOMPARE(m_log.filter(QStringLiteral("trace")), QStringList());

    // An empty list is not touched: its tag stays as it was.
    Dataset &comparison = m_dm->t_picture;
    comparison.tag = MoveTag::UserMove;
    bool called = false;
    WalkQuietly(comparison, 3, [&](Dataset &) { called = true; });
    QVERIFY(!called);
    QCOMPARE(comparison.tag, MoveTag::UserMove);
}

// The count follows deletions; the comparison set announces each stored row, the
// copy as a whole, and, while the largest range is probed, each row's range.
void TestStore::countAndComparison()
{
    start({{10, 1.5, 0, 1}, {64, 1.5, 0, 1}});
    TDataModule1 &dm = *m_dm;
    dm.setShownTraceFolder(QStringLiteral("/srv/velmar/DATA/line 4/"));
    m_log.clear();
    dm.AddToComparison(dm.t_master, dm.t_picture);
    QCOMPARE(m_log.filter(QStringLiteral("comparison")).first(), QStringLiteral("comparison 1"));
    QCOMPARE(m_log.last(), QStringLiteral("extended"));
    QCOMPARE(dm.t_picture.asString(Master::Memo), QStringLiteral("/DATA/line 4/trace 1"));

    m_log.clear();
    dm.t_picture.tag = MoveTag::RangeProbe;
    dm.t_picture.first();
    QCOMPARE(m_log, QStringList({"range 10"}));
    QCOMPARE(dm.t_picture.tag, MoveTag::RangeProbe);

    m_log.clear();
    dm.t_master.last();
    dm.t_master.tag = MoveTag::ProgramMove;
    dm.t_master.remove();
    QCOMPARE(m_log.filter(QStringLiteral("count")), QStringList({"count 1"}));
    QCOMPARE(dm.MasterCount, 1);
    QVERIFY(!m_log.contains(QStringLiteral("warning")));
}

// What the windows ask of the data module writes the current row; a deletion is the
// program's own move, and a refused one leaves the next move to the user.
void TestStore::rowOperations()
{
    start({{10, 1.5, 0, 1}, {20, 1.5, 0, 1}});
    TDataModule1 &dm = *m_dm;
    dm.renameTrace(QStringLiteral("Линия 4"));
    dm.setTicked(dm.t_master, true);
    QCOMPARE(dm.t_master.asString(Master::Memo), QStringLiteral("Линия 4"));
    QVERIFY(dm.t_master.asBoolean(Master::Picture));
    // A velocity-factor table's tick is a column of its own name.
    dm.replaceKuTable({{QStringLiteral("ПВХ"), 1.6}});
    dm.t_ku_list_temp.first();
    dm.setTicked(dm.t_ku_list_temp, true);
    QVERIFY(dm.t_ku_list_temp.asBoolean(ListKuDev::Picture));

    m_log.clear();
    dm.deleteCurrentRow(dm.t_master);
    QCOMPARE(dm.MasterCount, 1);
    QCOMPARE(m_log.filter(QStringLiteral("trace")), QStringList());
    dm.deleteCurrentRow(dm.t_master);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.deleteCurrentRow(dm.t_master));
    QCOMPARE(dm.t_master.tag, MoveTag::UserMove);
}

// Another trace database: its folder is announced before it connects, the registry
// names it, and the trace lists open on it and show its current row.
void TestStore::openTraceDatabase()
{
    start({{10, 1.5, 0, 1}});
    TDataModule1 &dm = *m_dm;
    const QString other = QDir(m_dir.path()).filePath(QStringLiteral("other/vlm40_data.mdb"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("other")));
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_PRISTINE_DIR "/vlm40_data.mdb"), other));
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    addTraces(other, {{20, 1.6, 3, 1}, {30, 1.7, 0, 1}});
    connect(&dm, &TDataModule1::traceFolderShown, this,
            [this](const QString &folder) { m_log << QStringLiteral("shown ") + folder.mid(m_dir.path().size()); });
    m_log.clear();
    dm.openTraceDatabase(other);
    QCOMPARE(m_log.filter(QStringLiteral("shown")), QStringList({"shown /other/"}));
    QVERIFY(m_log.indexOf(QStringLiteral("shown /other/")) < m_log.indexOf(QStringLiteral("count 2")));
    QCOMPARE(m_registry->dbq(QStringLiteral("vlm40_data"), QString()), other);
    QCOMPARE(dm.traceConnection().fileName(), other);
    QCOMPARE(dm.MasterCount, 2);
    QCOMPARE(m_log.filter(QStringLiteral("row ")), QStringList({"trace row 1,600 3 1"}));
}

// The trace lists open the trace query first, then the comparison set (when it is not
// open still), then the table of every trace: the current trace is told first.
void TestStore::traceListOpensFirst()
{
    start({{10, 1.5, 0, 1}});
    TDataModule1 &dm = *m_dm;
    dm.AddToComparison(dm.t_master, dm.t_picture);
    dm.t_picture.close();
    m_log.clear();
    openStartDatabase(dm);
    QCOMPARE(m_log.filter(QStringLiteral("row ")), QStringList({"trace row 1,500 0 1", "comparison row row 1,500 0 1"}));
}

void TestStore::appendTrace_data()
{
    QTest::addColumn<QList<int>>("ids"); // the traces already stored
    QTest::addColumn<TraceRecord>("record");
    // REC_ID PICTURE BANK_NUM MEMO SCALE DLIT AMPL NAKOPL SOGLAS SPEED DATE SDVIG ZOOM_L POINTS DEVICE_TYPE START_PLAN
    QTest::addColumn<QString>("stored");

    QTest::newRow("empty table, nothing given") << QList<int>() << TraceRecord()
                                                << "1 0 1 NULL NULL NULL NULL NULL NULL NULL NULL 0 NULL NULL NULL NULL";
    TraceRecord kostra;
    kostra.deviceType = kType;
    QTest::newRow("after the last, not the count") << QList<int>{2, 9} << kostra
                                                   << "10 0 10 NULL NULL NULL NULL NULL NULL NULL NULL 0 NULL NULL "
                                                      "'Kostra ver.1' NULL";
    TraceRecord full;
    full.bankNum = 7;
    full.date = QStringLiteral("5.3.2009 9:7:3");
    full.scale = 62.5;
    full.dlit = 0;
    full.nakopl = 0;
    full.ampl = 3;
    full.speed = QStringLiteral("1,500");
    full.soglas = 1;
    full.zoomL = 0.0;
    full.memo = QString(""); // an empty name is stored empty, not left out
    full.points = QByteArray("\x01\x02", 2);
    full.deviceType = QStringLiteral("Pelion ver.1");
    full.startPlan = 0.0;
    QTest::newRow("every column given") << QList<int>{3} << full
                                        << "4 0 7 '' 62.5 0 3 0 1 1.5 '5.3.2009 9:7:3' 0 0.0 X'0102' 'Pelion ver.1' 0.0";
}

// The new row's number follows the last stored one, BANK_NUM takes it unless the
// record names its own, a column the record leaves empty is stored empty (not 0),
// and the trace table stays on the row it was on.
void TestStore::appendTrace()
{
    QFETCH(QList<int>, ids);
    QFETCH(TraceRecord, record);
    QFETCH(QString, stored);
    start(QList<QVariantList>(ids.size(), {10, 1.5, 0, 1}), ids);
    // The table of every trace is opened by the first append; here it is open already.
    Dataset &traces = m_dm->t_master2;
    traces.open();
    traces.first();
    m_dm->appendTrace(record);

    const qint64 recId = ids.isEmpty() ? 1 : ids.last() + 1;
    QCOMPARE(storedTrace(traceDatabase(), recId), stored);
    QCOMPARE(traces.recordCount(), ids.size() + 1);
    QCOMPARE(traces.state(), Dataset::State::Browse);
    if (!ids.isEmpty())
        QCOMPARE(traces.asInteger(Master::RecId), ids.first());
}

// The next number follows the largest one stored, also when the last trace was
// deleted through the trace query after an append; while that trace can still be put
// back, its number stays its own.
void TestStore::numberAfterDeletion()
{
    start({{10, 1.5, 0, 1}, {64, 1.5, 0, 1}}, {2, 9});
    TraceRecord trace;
    trace.deviceType = kType;
    m_dm->appendTrace(trace);
    m_dm->selectDeviceType(kType); // the trace query shows the new trace
    QCOMPARE(m_dm->t_master.recordCount(), 3);
    m_dm->t_master.last();
    QCOMPARE(m_dm->t_master.asInteger(Master::RecId), 10);
    const QString file = traceDatabase();
    const QString deleted = storedTrace(file, 10);
    m_dm->deleteCurrentRow(m_dm->t_master);
    m_dm->appendTrace(trace);
    QVERIFY(storedTrace(file, 11).startsWith(QStringLiteral("11 ")));
    QCOMPARE(rowCount(file, QStringLiteral("master")), 3);
    m_dm->undoDeletion();
    QCOMPARE(storedTrace(file, 10), deleted);
    QCOMPARE(rowCount(file, QStringLiteral("master")), 4);
    m_dm->appendTrace(trace);
    QVERIFY(storedTrace(file, 12).startsWith(QStringLiteral("12 ")));

    // Once it cannot come back, a deleted number is free again.
    m_dm->t_master.last();
    m_dm->deleteCurrentRow(m_dm->t_master);
    openStartDatabase(*m_dm);
    m_dm->appendTrace(trace);
    QVERIFY(storedTrace(file, 12).startsWith(QStringLiteral("12 ")));
}

void TestStore::undoDeletion_data()
{
    QTest::addColumn<QList<int>>("ticked"); // none: the Delete key on row `at`
    QTest::addColumn<int>("at");
    QTest::addColumn<QList<int>>("gone");
    QTest::newRow("the Delete key") << QList<int>{} << 2 << QList<int>{7};
    QTest::newRow("the last trace") << QList<int>{} << 4 << QList<int>{12};
    QTest::newRow("the ticked traces") << QList<int>{2, 9, 12} << 0 << QList<int>{2, 9, 12};
}

// Deleted traces come back as the file held them, every column byte for byte and
// their numbers, and the list shows the first of them.
void TestStore::undoDeletion()
{
    QFETCH(QList<int>, ticked);
    QFETCH(int, at);
    QFETCH(QList<int>, gone);
    const QList<int> ids{2, 5, 7, 9, 12};
    const QString file = traceDatabase();
    addTraces(file, {{10, 1.5, 0, 1}, {20, 1.6, 3, 2}, {30, 1.7, 5, 4}, {40, 1.8, 7, 1}, {50, 1.9, 9, 1}}, ids);
    fillEveryColumn(file, ticked);
    QStringList before;
    for (int id : ids)
        before << storedTrace(file, id);
    start({});
    QSignalSpy undoable(m_dm.get(), &TDataModule1::deletionUndoChanged);
    QVERIFY(!m_dm->canUndoDeletion());

    Dataset &traces = m_dm->t_master;
    if (ticked.isEmpty()) {
        for (int i = 0; i < at; ++i)
            traces.next();
        m_dm->deleteCurrentRow(traces);
    } else {
        m_dm->DeleteMarked(traces);
    }
    for (int id : gone)
        QCOMPARE(storedTrace(file, id), QStringLiteral("no row %1").arg(id));
    QCOMPARE(traces.recordCount(), ids.size() - gone.size());
    QVERIFY(m_dm->canUndoDeletion());
    QCOMPARE(undoable.size(), 1);
    QCOMPARE(undoable.last().first().toBool(), true);

    m_dm->undoDeletion();
    QStringList after;
    for (int id : ids)
        after << storedTrace(file, id);
    QCOMPARE(after, before);
    QCOMPARE(traces.recordCount(), ids.size());
    QCOMPARE(traces.asInteger(Master::RecId), gone.first());
    QVERIFY(!m_dm->canUndoDeletion());
    QCOMPARE(undoable.last().first().toBool(), false);
}

// Only the last deletion comes back, and only into the database it was made in.
void TestStore::undoDeletionEnds()
{
    const QString file = traceDatabase();
    start({{10, 1.5, 0, 1}, {20, 1.5, 0, 1}, {30, 1.5, 0, 1}});
    Dataset &traces = m_dm->t_master;
    m_dm->deleteCurrentRow(traces); // 1
    m_dm->deleteCurrentRow(traces); // 2
    m_dm->undoDeletion();
    QCOMPARE(storedTrace(file, 1), QStringLiteral("no row 1"));
    QVERIFY(storedTrace(file, 2).startsWith(QStringLiteral("2 ")));

    QSignalSpy undoable(m_dm.get(), &TDataModule1::deletionUndoChanged);
    m_dm->deleteCurrentRow(traces); // 2 again
    const QString other = QDir(m_dir.path()).filePath(QStringLiteral("Save/vlm40_data.mdb"));
    m_dm->openTraceDatabase(other);
    QVERIFY(!m_dm->canUndoDeletion());
    QCOMPARE(undoable.last().first().toBool(), false);
    m_dm->undoDeletion();
    QCOMPARE(rowCount(other, QStringLiteral("master")), 0);
    openStartDatabase(*m_dm);
    QVERIFY(!m_dm->canUndoDeletion());
    QCOMPARE(storedTrace(file, 2), QStringLiteral("no row 2"));
}

// A number another program took meanwhile puts none of the traces back, says which,
// and keeps them for another try.
void TestStore::undoDeletionIntoATakenNumber()
{
    const QString file = traceDatabase();
    addTraces(file, {{10, 1.5, 0, 1}, {20, 1.5, 0, 1}, {30, 1.5, 0, 1}});
    fillEveryColumn(file, {1, 3});
    start({});
    m_dm->DeleteMarked(m_dm->t_master);
    addTraces(file, {{99, 1.5, 0, 1}}, {3});
    try {
        m_dm->undoDeletion();
        QFAIL("the undo went into a taken number");
    } catch (const DatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Удаление не отменено: номер 3 уже занят другой рефлектограммой"));
    }
    QCOMPARE(storedTrace(file, 1), QStringLiteral("no row 1"));
    QCOMPARE(rowCount(file, QStringLiteral("master")), 2);
    QVERIFY(m_dm->canUndoDeletion());
}

// A run of appends stores a trace column for column as a single append does.
void TestStore::traceRunStoresAsAppendTraceDoes()
{
    start({});
    TraceRecord full;
    full.bankNum = 7;
    full.date = QStringLiteral("5.3.2009 9:7:3");
    full.scale = 62.5;
    full.dlit = 0;
    full.speed = QStringLiteral("1,500");
    full.memo = QString("");
    full.points = QByteArray("\x01\x02", 2);
    full.deviceType = QStringLiteral("Pelion ver.1");
    TraceRecord empty;
    m_dm->appendTrace(full);
    m_dm->appendTrace(empty);
    {
        TraceAppends run(*m_dm);
        run.append(full);
        run.append(empty);
        run.finish();
        QCOMPARE(run.committed(), 2);
    }
    const QString file = traceDatabase();
    const auto withoutNumber = [&](qint64 recId) { return storedTrace(file, recId).section(u' ', 1); };
    QCOMPARE(withoutNumber(3), withoutNumber(1));
    QCOMPARE(storedTrace(file, 4), QStringLiteral("4 0 4 NULL NULL NULL NULL NULL NULL NULL NULL 0 NULL NULL NULL NULL"));
}

// The user may choose another type while a transfer stores its records: the trace list
// opened then, inside the run's transaction, leaves the transaction whole.
void TestStore::typeChosenDuringARun()
{
    start({{10, 1.5, 0, 1}});
    TraceRecord trace;
    trace.deviceType = kType;
    {
        TraceAppends run(*m_dm);
        run.append(trace);
        m_dm->selectDeviceType(QStringLiteral("Pelion ver.1"));
        m_dm->selectDeviceType(kType);
        QCOMPARE(m_dm->t_master.recordCount(), 2);
        run.append(trace);
        run.finish();
        QCOMPARE(run.committed(), 2);
    }
    QCOMPARE(rowCount(traceDatabase(), QStringLiteral("master")), 3);
}

void TestStore::traceRunKeepsWhatItStored_data()
{
    QTest::addColumn<int>("traces");
    QTest::addColumn<int>("refused");  // the trace the file refuses, from 0; -1 none
    QTest::addColumn<int>("inFile");   // the traces another program finds before the run ends; -1 some, not all
    QTest::addColumn<QString>("numbers");
    QTest::newRow("a trace refused") << 3 << 1 << 1 << "1 2";
    QTest::newRow("the first refused") << 2 << 0 << 0 << "1";
    QTest::newRow("a chunk committed") << TraceAppends::ChunkTraces + 1 << -1 << -1 << "";
}

// A trace the file refuses leaves nothing of itself, not even its number, and the
// traces before it are in the file at once; a long run is in the file chunk by chunk,
// so that a crash loses at most the traces since the last chunk.
void TestStore::traceRunKeepsWhatItStored()
{
    QFETCH(int, traces);
    QFETCH(int, refused);
    QFETCH(int, inFile);
    QFETCH(QString, numbers);
    const QString file = traceDatabase();
    start({});
    onTraceDatabase(file, [](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (g_server) {
            QVERIFY(q.exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.memo = "
                                          "'bad' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                                          "LANGUAGE plpgsql")));
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON master FOR EACH ROW EXECUTE FUNCTION "
                                          "refuse()")));
        } else {
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON master WHEN new.MEMO = 'bad' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
    });

    TraceAppends run(*m_dm);
    QString told;
    for (int i = 0; i < traces; ++i) {
        TraceRecord trace;
        trace.memo = i == refused ? QStringLiteral("bad") : QStringLiteral("trace %1").arg(i);
        try {
            run.append(trace);
        } catch (const DatabaseError &e) {
            told = e.message();
            QCOMPARE(rowCount(file, QStringLiteral("master")), inFile);
        }
    }
    QCOMPARE(told.isEmpty(), refused < 0);
    QVERIFY2(refused < 0 || told.contains(QStringLiteral("refused")), qPrintable(told));
    if (refused < 0) {
        // A chunk ends after ChunkTraces traces or a second, whichever comes first.
        const int found = rowCount(file, QStringLiteral("master"));
        QVERIFY2(found > 0 && found < traces, qPrintable(QString::number(found)));
    }
    run.finish();
    QCOMPARE(run.committed(), traces - (refused < 0 ? 0 : 1));
    QCOMPARE(rowCount(file, QStringLiteral("master")), run.committed());
    if (!numbers.isEmpty()) {
        QStringList stored;
        for (int recId = 1; recId <= run.committed(); ++recId)
            stored << storedTrace(file, recId).section(u' ', 0, 0);
        QCOMPARE(stored.join(u' '), numbers);
    }
}

// A chunk's commit the file refuses rolls the transaction back; the traces it held
// are stored one by one. The append that runs into it fails, and the traces in the
// file are exactly those whose appends did not fail.
void TestStore::refusedChunkCommitNamesTheRightTrace()
{
    if (g_server)
        QSKIP("SQLite's commit hook refuses the commit");
    start({});
    static int refusals = 0;
    refusals = 1;
    auto *handle = *static_cast<sqlite3 *const *>(m_dm->traceConnection().database().driver()->handle().constData());
    sqlite3_commit_hook(handle, [](void *) { return refusals > 0 ? refusals-- : 0; }, nullptr);
    const QString file = traceDatabase();
    QStringList failed;
    {
        TraceAppends run(*m_dm);
        for (int i = 0; i <= TraceAppends::ChunkTraces + 1; ++i) {
            TraceRecord trace;
            trace.memo = QStringLiteral("trace %1").arg(i);
            try {
                run.append(trace);
            } catch (const DatabaseError &) {
                failed << *trace.memo;
            }
        }
        run.finish();
        QCOMPARE(run.committed(), TraceAppends::ChunkTraces + 2 - failed.size());
    }
    sqlite3_commit_hook(handle, nullptr, nullptr);
    QCOMPARE(refusals, 0);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(rowCount(file, QStringLiteral("master")), TraceAppends::ChunkTraces + 1);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_store_memo"));
    db.setDatabaseName(file);
    QVERIFY(db.open());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM master WHERE MEMO = ?"));
    q.addBindValue(failed.first());
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tst_store_memo"));
}

// The trace with the largest number there is is the last: the next append says so,
// also when the number before it came from the number kept from append to append.
void TestStore::lastNumberRefusesTheNext()
{
    start({{10, 1.5, 0, 1}});
    const QString file = traceDatabase();
    onTraceDatabase(file, [](QSqlDatabase &db) {
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE master SET REC_ID = 9223372036854775805")));
    });
    TraceRecord trace;
    m_dm->appendTrace(trace);
    m_dm->appendTrace(trace);
    try {
        m_dm->appendTrace(trace);
        QFAIL("a number past the largest was taken");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("наибольший возможный номер")), qPrintable(e.message()));
    }
    QCOMPARE(rowCount(file, QStringLiteral("master")), 3);
}

void TestStore::typeSelectedAgain_data()
{
    QTest::addColumn<QString>("before"); // what happens between the opening and the selection
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("right after the opening") << "" << kType << false;
    QTest::newRow("another type") << "" << "Pelion ver.1" << true;
    QTest::newRow("after a move") << "move" << kType << true;
    QTest::newRow("after an append") << "append" << kType << true;
    QTest::newRow("after a shift stored") << "shift" << kType << true;
}

// The type the trace query has just been opened on is not read again; anything that
// happened to the list since, or another type, opens it again.
void TestStore::typeSelectedAgain()
{
    QFETCH(QString, before);
    QFETCH(QString, type);
    QFETCH(bool, readAgain);
    start({{10, 1.5, 0, 1}, {64, 1.5, 0, 1}});
    TDataModule1 &dm = *m_dm;
    QVERIFY(!dm.t_master2.active()); // the table of every trace is read by the first append
    if (before == QLatin1String("move"))
        dm.t_master.next();
    else if (before == QLatin1String("append"))
        dm.appendTrace(TraceRecord{});
    else if (before == QLatin1String("shift"))
        QVERIFY(dm.SetTraceShift(dm.t_master, 5, 100, -100));
    const quint64 version = dm.t_master.contentVersion();
    m_log.clear();
    dm.selectDeviceType(type);
    QCOMPARE(dm.t_master.contentVersion() != version, readAgain);
    QCOMPARE(!m_log.filter(QStringLiteral("count")).isEmpty(), readAgain);
    QCOMPARE(dm.t_master.recNo(), type == kType ? 0 : -1);
}

void TestStore::partialStoreText_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("notStored");
    QTest::addColumn<QString>("text");
    QTest::newRow("two of five left") << 3 << 5 << 2 << "Сохранено 3 из 5 рефлектограмм; не сохранены: f1, f2.";
    QTest::newRow("of 21") << 20 << 21 << 1 << "Сохранено 20 из 21 рефлектограммы; не сохранены: f1.";
    QTest::newRow("of 1") << 0 << 1 << 1 << "Сохранено 0 из 1 рефлектограммы; не сохранены: f1.";
    QTest::newRow("of 11, the list capped")
        << 0 << 11 << 11 << "Сохранено 0 из 11 рефлектограмм; не сохранены: f1, f2, f3, f4, f5, f6, f7, f8, f9, f10 … и ещё 1.";
    QTest::newRow("ten named whole") << 2 << 12 << 10
                                     << "Сохранено 2 из 12 рефлектограмм; не сохранены: f1, f2, f3, f4, f5, f6, f7, f8, "
                                        "f9, f10.";
}

void TestStore::partialStoreText()
{
    QFETCH(int, stored);
    QFETCH(int, total);
    QFETCH(int, notStored);
    QStringList names;
    for (int k = 1; k <= notStored; ++k)
        names << QStringLiteral("f%1").arg(k);
    QTEST(PartialStore::Text(stored, total, names), "text");
}

// Two copies of the program on one program folder, each on its own trace database:
// the second reads the comparison and list databases the first one has open, says
// so once, and writes nothing into them; its own trace database it writes. Once
// the first copy is gone, the next start writes them again.
void TestStore::secondCopyWritesNoSharedDatabase()
{
    if (g_server)
        QSKIP("the copies of one program folder on files of their own: the same as over SQLite");
    const QString folder = m_dir.path();
    const QString picture = QDir(folder).filePath(QStringLiteral("Data/vlm40_pic.mdb"));
    const QString lists = QDir(folder).filePath(QStringLiteral("Data/vlm40_list.mdb"));
    const QString ownTraces = QDir(folder).filePath(QStringLiteral("second/traces.mdb"));
    QVERIFY(QDir(folder).mkpath(QStringLiteral("second")));
    QVERIFY(QFile::copy(QDir(folder).filePath(QStringLiteral("Save/vlm40_data.mdb")), ownTraces));
    QFile::setPermissions(ownTraces, QFile::ReadOwner | QFile::WriteOwner);
    addTraces(ownTraces, {{10, 1.5, 0, 1}});

    QProcess first;
    first.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--open"), folder, QDir(folder).filePath(QStringLiteral("first.ini"))});
    QVERIFY(first.waitForReadyRead(20000));
    QCOMPARE(first.readLine().trimmed(), QByteArray("open"));

    m_registry->setDbq(QStringLiteral("vlm40_data"), ownTraces);
    m_dm = std::make_unique<TDataModule1>(*m_registry, folder);
    QSignalSpy warnings(m_dm.get(), &TDataModule1::warning);
    m_dm->setTraceQueryType(kType);
    m_dm->DataModuleCreate();
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0][0].toString(),
             QStringLiteral("Базы данных «vlm40_pic» (%1) и «vlm40_list» (%2) уже открыты другой копией программы, "
                            "поэтому здесь они открыты только для чтения: их можно просматривать, изменения в них не "
                            "сохраняются. Чтобы изменять их здесь, закройте другую копию программы и запустите эту "
                            "заново.")
                 .arg(picture, lists));
    QVERIFY(m_dm->comparisonConnection().readOnly());
    QVERIFY(m_dm->listConnection().readOnly());
    QVERIFY(!m_dm->traceConnection().readOnly());

    // A write refused says why: the other copy, not the disk.
    const auto refusal = [](const std::function<void()> &write) {
        try {
            write();
        } catch (const DatabaseError &e) {
            return e.message().section(QLatin1Char('\n'), 0, 0);
        }
        return QStringLiteral("written");
    };
    QCOMPARE(refusal([this] { m_dm->AddToComparison(m_dm->t_master, m_dm->t_picture); }),
             QStringLiteral("База данных «vlm40_pic» (%1): она уже открыта другой копией программы, здесь она "
                            "открыта только для чтения, изменения не сохранены: закройте другую копию программы и "
                            "запустите эту заново")
                 .arg(picture));
    QVERIFY(refusal([this] { m_dm->replaceKuTable({{QStringLiteral("ПВХ"), 1.6}}); })
                .contains(QStringLiteral("уже открыта другой копией программы")));
    QCOMPARE(rowCount(picture, QStringLiteral("master")), 0);
    QCOMPARE(rowCount(lists, QStringLiteral("list_ku_dev")), 0);
    m_dm->appendTrace(TraceRecord{});
    QCOMPARE(rowCount(ownTraces, QStringLiteral("master")), 2);
    m_dm->selectDeviceType(kType); // a reconnection tells nothing again
    QCOMPARE(warnings.size(), 1);
    m_dm.reset();

    first.closeWriteChannel();
    QVERIFY(first.waitForFinished());
    QCOMPARE(first.exitCode(), 0);
    m_dm = std::make_unique<TDataModule1>(*m_registry, folder);
    QSignalSpy none(m_dm.get(), &TDataModule1::warning);
    m_dm->setTraceQueryType(kType);
    m_dm->DataModuleCreate();
    QVERIFY(!m_dm->comparisonConnection().readOnly());
    m_dm->AddToComparison(m_dm->t_master, m_dm->t_picture);
    QCOMPARE(rowCount(picture, QStringLiteral("master")), 1);
    QCOMPARE(none.size(), 0);
}

// Every change of device type reconnects the trace database: its lock is kept
// through it, or another copy could take it meanwhile. The lock file is gone
// under the held lock here, so a lock given up and taken again would make it anew.
void TestStore::reconnectKeepsTheLock()
{
    if (g_server)
        QSKIP("a server's archive has no copy lock");
    start({{10, 1.5, 0, 1}});
    const QString lockFile = CopyLock::lockFileOf(m_dm->traceConnection().fileName());
    QVERIFY(QFile::remove(lockFile));
    m_dm->selectDeviceType(QStringLiteral("Kostra-2 ver.2"));
    QVERIFY(m_dm->traceConnection().connected());
    QVERIFY(!QFile::exists(lockFile));
    m_dm->reopenTraces();
    QVERIFY(!QFile::exists(lockFile));
}

// A list longer than a page of places: moves, a row found by its bookmark, a
// deletion and an append reach the rows of pages not read yet as those of the first.
void TestStore::longListReadInPages()
{
    const int count = 2 * Dataset::PageRows + 200;
    start(QList<QVariantList>(count, {10, 1.5, 0, 1}));
    Dataset &list = m_dm->t_master;
    QCOMPARE(list.recordCount(), count);
    list.gotoBookmark(Dataset::PageRows + 200);
    QCOMPARE(list.recNo(), Dataset::PageRows + 199);
    QCOMPARE(list.asString(Master::Memo), QStringLiteral("trace %1").arg(Dataset::PageRows + 200));
    list.gotoBookmark(list.bookmarkAt(Dataset::PageRows - 1));
    list.next();
    QCOMPARE(list.asInteger(Master::RecId), Dataset::PageRows + 1);
    m_dm->deleteCurrentRow(list);
    QCOMPARE(list.asInteger(Master::RecId), Dataset::PageRows + 2);
    list.last();
    QCOMPARE(list.asInteger(Master::RecId), count);
    QCOMPARE(list.recNo(), count - 2);

    TraceRecord trace;
    trace.deviceType = kType;
    m_dm->t_master2.open();
    m_dm->t_master2.gotoBookmark(3);
    m_dm->appendTrace(trace);
    QCOMPARE(m_dm->t_master2.recordCount(), count);
    QCOMPARE(m_dm->t_master2.asInteger(Master::RecId), 3);
    m_dm->t_master2.last();
    QCOMPARE(m_dm->t_master2.asInteger(Master::RecId), count + 1);
    QCOMPARE(rowCount(traceDatabase(), QStringLiteral("master")), count);
}

void TestStore::rowChangedBehindIsRefused_data()
{
    QTest::addColumn<QString>("behind"); // what another program does to the row
    QTest::newRow("changed") << "UPDATE master SET MEMO = 'other' WHERE REC_ID = 1";
    QTest::newRow("deleted") << "DELETE FROM master WHERE REC_ID = 1";
}

// A row another program changed or deleted since the list read it is not written
// over: the change is refused with the same words over a file and a server, and the
// list is read again.
void TestStore::rowChangedBehindIsRefused()
{
    QFETCH(QString, behind);
    start({{10, 1.5, 0, 1}, {20, 1.5, 0, 1}});
    TDataModule1 &dm = *m_dm;
    QCOMPARE(dm.t_master.asString(Master::Memo), QStringLiteral("trace 1"));
    onTraceDatabase(traceDatabase(), [&](QSqlDatabase &db) { QVERIFY(QSqlQuery(db).exec(behind)); });
    try {
        dm.SetTraceShift(dm.t_master, 5, 100, -100);
        QFAIL("a row changed behind the list was written");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("запись изменена или удалена другой программой; список прочитан "
                                                     "заново, изменение не сохранено")),
                 qPrintable(e.message()));
    }
    QVERIFY(!storedTrace(traceDatabase(), 1).contains(QStringLiteral(" 5 ")));
}

// Two programs storing a transfer each into one archive at the same moment: every
// trace is stored, each under a number of its own.
void TestStore::twoProgramsStoreIntoOneArchive()
{
    if (!g_server)
        QSKIP("one program at a time writes a file: its copy lock refuses the second");
    const QString registry = QDir(m_dir.path()).filePath(QStringLiteral("odbc.ini"));
    m_registry.reset(); // written: the programs read it
    QProcess programs[2];
    for (QProcess &program : programs) {
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--store"), QStringLiteral("200"), m_dir.path(), registry});
        QVERIFY(program.waitForReadyRead(20000));
        QCOMPARE(program.readLine().trimmed(), QByteArray("open"));
    }
    for (QProcess &program : programs)
        program.write("\n");
    for (QProcess &program : programs) {
        QVERIFY(program.waitForFinished(60000));
        QVERIFY2(program.exitCode() == 0, program.readAll().constData());
    }
    onTraceDatabase(kArchive, [](QSqlDatabase &db) {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), count(DISTINCT rec_id), min(rec_id), max(rec_id), "
                                      "count(DISTINCT memo) FROM master")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 400);
        QCOMPARE(q.value(1).toInt(), 400);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 400);
        QCOMPARE(q.value(4).toInt(), 400);
        // The count kept by the triggers lost none of the two programs' traces either.
        QVERIFY(q.exec(QStringLiteral("SELECT device_type, traces FROM master_count WHERE traces <> 0")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), kType);
        QCOMPARE(q.value(1).toInt(), 400);
        QVERIFY(!q.next());
    });
    m_registry = std::make_unique<DataSourceRegistry>(registry);
    start({});
    QCOMPARE(m_dm->t_master.recordCount(), 400);
}

// The server stops mid-transfer as a crash would: the trace being stored is not
// stored at all, the error says the connection is gone, and the next append, once
// the server is back, connects again and stores.
void TestStore::serverStoppedMidTransfer()
{
    if (!g_server)
        QSKIP("a server's own fault");
    start({});
    TDataModule1 &dm = *m_dm;
    TraceRecord trace;
    trace.deviceType = kType;
    trace.points = QByteArray(4000, 'x');
    for (int i = 0; i < 5; ++i)
        dm.appendTrace(trace);
    QString told;
    {
        TraceAppends run(dm);
        run.append(trace);
        QVERIFY(g_server->stopImmediately());
        try {
            for (int i = 0; i < 2 * TraceAppends::ChunkTraces; ++i)
                run.append(trace);
        } catch (const DatabaseError &e) {
            told = e.message();
        }
    }
    QVERIFY2(told.contains(QStringLiteral("связь с сервером архива прервана, изменение не сохранено: программа "
                                          "подключится к нему заново при следующем действии")),
             qPrintable(told));
    try {
        dm.appendTrace(trace);
        QFAIL("stored on a server that is not there");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("сервер не отвечает")), qPrintable(e.message()));
    }
    QVERIFY(g_server->start());
    dm.appendTrace(trace);
    onTraceDatabase(kArchive, [](QSqlDatabase &db) {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), min(length(points)), max(rec_id) FROM master")));
        QVERIFY(q.next());
        // The five before the run and the one after it: the run's were never committed.
        QCOMPARE(q.value(0).toInt(), 6);
        QCOMPARE(q.value(1).toInt(), 4000);
        QCOMPARE(q.value(2).toInt(), 6);
    });
    QCOMPARE(dm.traceConnection().isServer(), true);
}

// The server goes while the list is shown: a move and the rows a grid paints read as
// empty, told once after the reads, never as an error from inside them; the next
// choice of the type connects again and reads the list anew.
void TestStore::listReadWhileTheServerIsGone()
{
    if (!g_server)
        QSKIP("a server's own fault");
    start({{10, 1.6, 2, 1}, {20, 1.7, 3, 1}, {30, 1.8, 4, 1}});
    TDataModule1 &dm = *m_dm;
    QStringList warnings;
    connect(&dm, &TDataModule1::warning, this, [&](const QString &text) { warnings << text; });
    QVERIFY(g_server->stopImmediately());
    m_log.clear();
    dm.t_master.next();
    QCOMPARE(m_log.last(), QStringLiteral("trace row 1,500 0 1"));
    // The first row was read before, and is shown as it was read.
    QCOMPARE(dm.t_master.textAt(0, dm.t_master.fieldIndex(Master::Speed)), QStringLiteral("1,600"));
    for (int row = 1; row < dm.t_master.recordCount(); ++row)
        QCOMPARE(dm.t_master.textAt(row, dm.t_master.fieldIndex(Master::Speed)), QString());
    QVERIFY(warnings.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().endsWith(QStringLiteral("связь с сервером архива прервана, строки списка показаны пустыми: "
                                                      "программа подключится к нему заново при следующем действии")),
             qPrintable(warnings.first()));

    QVERIFY(g_server->start());
    dm.selectDeviceType(kType);
    QCOMPARE(dm.MasterCount, 3);
    QCOMPARE(dm.t_master.asString(Master::Speed), QStringLiteral("1,600"));
    QCoreApplication::processEvents();
    QCOMPARE(warnings.size(), 1);
}

void TestStore::serverRefusedAtStart_data()
{
    QTest::addColumn<QString>("change"); // of the archive's place, or of the archive
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown database") << "database"
                                      << "Не удалось подключиться к архиву на сервере «%1/nowhere»: на сервере нет базы "
                                         "данных «nowhere»";
    QTest::newRow("no server") << "server"
                               << "Не удалось подключиться к архиву на сервере «/nonexistent/velmar/store»: сервер не "
                                  "отвечает (он не запущен, или неверно указаны адрес или порт)";
    QTest::newRow("wrong password") << "password"
                                    << "Не удалось подключиться к архиву на сервере «%1/store»: неверный пароль "
                                       "пользователя «tech»";
    QTest::newRow("schema of another version")
        << "version"
        << "Не удалось открыть архив на сервере «%1/store»: архив сделан для другой версии программы: версия его таблиц "
           "2, а этой программе нужна версия 1";
}

// An archive the program cannot use at start-up is said in one message, and the
// local trace database opens instead; the registry keeps the server's fields.
void TestStore::serverRefusedAtStart()
{
    if (!g_server)
        QSKIP("a server's own fault");
    QFETCH(QString, change);
    QFETCH(QString, message);
    ServerPlace place = archivePlace();
    if (change == QLatin1String("database"))
        place.database = QStringLiteral("nowhere");
    if (change == QLatin1String("server"))
        place.server = QStringLiteral("/nonexistent/velmar");
    if (change == QLatin1String("password")) {
        QVERIFY(g_server->makeRole(QStringLiteral("tech"), QStringLiteral("right")));
        place.userName = QStringLiteral("tech");
        qputenv("PGPASSWORD", "wrong");
    }
    if (change == QLatin1String("version"))
        QVERIFY(g_server->run(kArchiveDatabase, {QStringLiteral("UPDATE velmar_schema SET version = 2")}));
    m_registry->setServer(QStringLiteral("vlm40_data"), place);
    QStringList warnings;
    m_dm = std::make_unique<TDataModule1>(*m_registry, m_dir.path());
    connect(m_dm.get(), &TDataModule1::warning, this, [&](const QString &text) { warnings << text; });
    m_dm->setTraceQueryType(kType);
    m_dm->DataModuleCreate();
    qunsetenv("PGPASSWORD");
    QVERIFY(g_server->run(kArchiveDatabase, {QStringLiteral("UPDATE velmar_schema SET version = 1")}));
    QCOMPARE(warnings, QStringList{(message.contains(QLatin1String("%1")) ? message.arg(g_server->socketFolder()) : message)
                                   + QStringLiteral("\nОткрыта база данных рефлектограмм на этом компьютере.")});
    QVERIFY(!m_dm->traceConnection().isServer());
    QCOMPARE(m_dm->traceConnection().fileName(), QDir(m_dir.path()).filePath(QStringLiteral("Data/vlm40_data.mdb")));
    QVERIFY(m_dm->t_master.active());
    QCOMPARE(m_registry->server(QStringLiteral("vlm40_data")), std::nullopt);
    const QString registry = QDir(m_dir.path()).filePath(QStringLiteral("odbc.ini"));
    QFile saved(registry);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("Database=" + place.database.toUtf8()));
}

// A server that asks for a password gets the one the user types; a wrong one is asked
// for again, saying so; the password is never written.
void TestStore::passwordAsked()
{
    if (!g_server)
        QSKIP("a server's own");
    QVERIFY(g_server->makeRole(QStringLiteral("tech"), QStringLiteral("right")));
    QVERIFY(g_server->run(kArchiveDatabase, {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON master TO tech"),
                                             QStringLiteral("GRANT SELECT, INSERT, UPDATE ON master_count TO tech"),
                                             QStringLiteral("GRANT SELECT ON velmar_schema TO tech")}));
    ServerPlace place = archivePlace();
    place.userName = QStringLiteral("tech");
    m_registry->setServer(QStringLiteral("vlm40_data"), place);
    m_dm = std::make_unique<TDataModule1>(*m_registry, m_dir.path());
    QStringList asked;
    QStringList given{QStringLiteral("wrong"), QStringLiteral("right")};
    m_dm->setPasswordPrompt([&](const ServerPlace &at, bool wrong) -> std::optional<QString> {
        asked << QStringLiteral("%1 %2").arg(at.userName, wrong ? "wrong" : "asked");
        return given.isEmpty() ? std::nullopt : std::optional<QString>(given.takeFirst());
    });
    m_dm->setTraceQueryType(kType);
    m_dm->DataModuleCreate();
    QCOMPARE(asked, QStringList({"tech asked", "tech wrong"}));
    QVERIFY(m_dm->traceConnection().isServer());
    m_dm->appendTrace(TraceRecord{});
    // A reconnection uses the password given, without asking again.
    m_dm->reopenTraces();
    QCOMPARE(asked.size(), 2);
    QFile saved(QDir(m_dir.path()).filePath(QStringLiteral("odbc.ini")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(!saved.readAll().contains("right"));

    // A password typed for the check of the archive is not asked for again when it opens.
    m_dm.reset();
    m_registry->setDbq(QStringLiteral("vlm40_data"), QDir(m_dir.path()).filePath(QStringLiteral("Data/vlm40_data.mdb")));
    m_dm = std::make_unique<TDataModule1>(*m_registry, m_dir.path());
    asked.clear();
    m_dm->setPasswordPrompt([&](const ServerPlace &, bool) -> std::optional<QString> {
        asked << QStringLiteral("asked");
        return std::nullopt;
    });
    m_dm->setTraceQueryType(kType);
    m_dm->DataModuleCreate();
    QVERIFY(!m_dm->traceConnection().isServer());
    m_dm->openServerArchive(place, QStringLiteral("right"));
    QVERIFY(m_dm->traceConnection().isServer());
    QCOMPARE(asked, QStringList());
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--open") == 0)
        return openDataModule(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--store") == 0)
        return storeTraces(argc, argv);
    QCoreApplication app(argc, argv);
    // The same cases over the server's archive: `--server` before QtTest's own arguments.
    std::unique_ptr<PgServer> server;
    QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--server")) {
        args.removeAt(1);
        server = std::make_unique<PgServer>();
        g_server = server.get();
    }
    TestStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, args);
}
#include "tst_store.moc"
