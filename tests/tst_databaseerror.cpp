// What the user reads when SQLite fails: a Russian sentence saying what is wrong
// and what can be done, then SQLite's own text. The failures are real ones, made
// on scratch files, where a test can make them.
#include "DatabaseError.h"
#include "FileSizeLimit.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// The connection under test, while kHolder names the one that locks the file in the "busy" case.
// cleanup() removes both by name, so the next data row can register them again.
const QString kConnection = QStringLiteral("failing");
const QString kHolder = QStringLiteral("holder");

// The result of open() is not checked here: a connection that could not open is returned like any
// other, and failureOf() reads the error from it.
QSqlDatabase openScratch(const QString &name, const QString &file, const QString &options = QString())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // The URI option makes SQLite read the query part of the file URL, such as mode=ro. With a
    // timeout of 0 a locked file fails at once instead of after a wait.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    QUrl url = QUrl::fromLocalFile(file);
    url.setQuery(options);
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.open();
    return db;
}

// A database with one table of `rows` rows, each larger than a page.
void makeDatabase(const QString &file, int rows)
{
    {
        // The connection and the query live in an inner block because removeDatabase() needs them
        // gone: with a handle still alive Qt warns that the connection is in use.
        QSqlDatabase db = openScratch(QStringLiteral("maker"), file);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE master (REC_ID INTEGER PRIMARY KEY, POINTS BLOB)")));
        for (int i = 1; i <= rows; ++i) {
            q.prepare(QStringLiteral("INSERT INTO master VALUES (?, ?)"));
            q.addBindValue(i);
            q.addBindValue(QByteArray(5000, char(i)));
            QVERIFY(q.exec());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// Runs `sql` on the scratch connection; the error it fails with.
QSqlError failureOf(QSqlDatabase db, const QString &sql)
{
    // A failed open is itself the failure asked for, so `sql` is not run and may be empty, as in
    // the "cannot open" case.
    if (!db.isOpen())
        return db.lastError();
    QSqlQuery q(db);
    // The rows are walked to the end because a SELECT can start well and fail at a later row. If
    // nothing fails, the returned error is not valid, which the caller checks.
    if (q.exec(sql))
        while (q.next()) {
        }
    return q.lastError();
}

} // namespace

// One test function driven by a table: each data row names a failure to make and the message it
// must lead to.
class TestDatabaseError : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void russianSentenceFirst_data();
    void russianSentenceFirst();
};

void TestDatabaseError::cleanup()
{
    // Runs after each data row, also when a check ended the test early. The test's local handles
    // are gone by then, and a name that was not registered, as kHolder mostly is not, is ignored.
    QSqlDatabase::removeDatabase(kConnection);
    QSqlDatabase::removeDatabase(kHolder);
}

void TestDatabaseError::russianSentenceFirst_data()
{
    // Picks the branch in the test that makes the failure; it need not match the row's title, as
    // "held by another program" runs "busy".
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("sentence");  // what the message says first
    QTest::addColumn<QString>("technical"); // SQLite's text, after it
    QTest::addColumn<bool>("busy");
    QTest::newRow("not a database") << "not a database"
                                    << "файл не является базой данных программы или повреждён: выберите другой файл "
                                       "базы данных или восстановите этот из резервной копии"
                                    << "file is not a database" << false;
    QTest::newRow("full disk") << "full disk"
                               << "на диске нет места, изменения не сохранены: освободите место на диске и повторите"
                               << "database or disk is full" << false;
    QTest::newRow("write refused") << "write refused"
                                   << "ошибка чтения или записи файла базы данных: проверьте диск (флешку, сетевую "
                                      "папку) и повторите"
                                   << "disk I/O error" << false;
    QTest::newRow("read-only") << "read-only"
                               << "база данных открыта только для чтения, изменения не сохранены: проверьте, что файл, "
                                  "его папка и диск доступны для записи"
                               << "attempt to write a readonly database" << false;
    QTest::newRow("damaged") << "damaged"
                             << "файл базы данных повреждён: восстановите его из резервной копии"
                             << "database disk image is malformed" << false;
    QTest::newRow("held by another program") << "busy"
                                             << "база данных занята другой программой: закройте программу, которая "
                                                "работает с ней, и повторите"
                                             << "database is locked" << true;
    QTest::newRow("cannot be opened") << "cannot open"
                                      << "файл базы данных не открывается: проверьте, что он есть, что его папка "
                                         "доступна и на неё есть права"
                                      << "unable to open database file" << false;
    // SQLite goes on to name the table and column after this text, which is why the technical part
    // is searched for and not compared whole.
    QTest::newRow("same number twice") << "duplicate"
                                       << "запись нарушает правило таблицы (например, такой номер уже есть) и не "
                                          "сохранена"
                                       << "UNIQUE constraint failed" << false;
    // No SQLite result code exists here to choose a sentence by, so the general one is expected.
    QTest::newRow("no SQLite code") << "no driver" << "ошибка базы данных" << "Driver not loaded" << false;
}

// The message is "<context>: <sentence>", then SQLite's text on a line of its own;
// a file another program holds is raised as such.
void TestDatabaseError::russianSentenceFirst()
{
    QFETCH(QString, failure);
    QFETCH(QString, sentence);
    QFETCH(QString, technical);
    QFETCH(bool, busy);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("vlm40_pic.mdb"));
    QSqlError error;
    if (failure == QLatin1String("not a database")) {
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // SQLite opens a file without looking into it, so the missing header shows up at the first
        // SELECT and not in open().
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        error = failureOf(openScratch(kConnection, file), QStringLiteral("SELECT name FROM sqlite_master"));
    } else if (failure == QLatin1String("full disk")) {
        // The database may not grow: SQLite's own "full".
        makeDatabase(file, 1);
        QSqlDatabase db = openScratch(kConnection, file);
        // SQLite does not set the limit below the present size, so 1 means "no page more". The
        // limit belongs to this connection, hence the same `db` for the insert, whose 100000 bytes
        // need some 25 pages of 4096.
        failureOf(db, QStringLiteral("PRAGMA max_page_count = 1"));
        error = failureOf(db, QStringLiteral("INSERT INTO master VALUES (2, zeroblob(100000))"));
    } else if (failure == QLatin1String("write refused")) {
        // The file system refuses the write, as a failing card does.
        makeDatabase(file, 1);
        QSqlDatabase db = openScratch(kConnection, file);
        // The limit is the size the file has now, so it is taken after the table is made, and the
        // object stays in scope while the insert tries to grow the file.
        const FileSizeLimit full(QFile(file).size());
        error = failureOf(db, QStringLiteral("INSERT INTO master VALUES (2, zeroblob(100000))"));
    } else if (failure == QLatin1String("read-only")) {
        makeDatabase(file, 1);
        // With mode=ro the open succeeds, and the refusal comes from the DELETE.
        error = failureOf(openScratch(kConnection, file, QStringLiteral("mode=ro")),
                          QStringLiteral("DELETE FROM master"));
    } else if (failure == QLatin1String("damaged")) {
        makeDatabase(file, 20);
        // The table's first page, overwritten.
        QFile damaged(file);
        // ReadWrite keeps the rest of the file; WriteOnly alone would cut it to nothing.
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        // With pages of 4096 bytes this is the start of page 2. Page 1, with the header and the
        // schema, stays whole, so the file still passes as a database and fails when the table is
        // read.
        QVERIFY(damaged.seek(4096));
        damaged.write(QByteArray(4096, '\xff'));
        damaged.close();
        error = failureOf(openScratch(kConnection, file), QStringLiteral("SELECT * FROM master"));
    } else if (failure == QLatin1String("busy")) {
        makeDatabase(file, 1);
        QSqlDatabase holder = openScratch(kHolder, file);
        QSqlQuery hold(holder);
        // A second connection plays the other program. The exclusive lock keeps the first from
        // even reading.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        error = failureOf(openScratch(kConnection, file), QStringLiteral("SELECT * FROM master"));
        hold.exec(QStringLiteral("ROLLBACK"));
    } else if (failure == QLatin1String("cannot open")) {
        // The folder "gone" does not exist in the fresh directory, and mode=rw does not create
        // files, so open() fails.
        error = failureOf(openScratch(kConnection, dir.filePath(QStringLiteral("gone/x.mdb")), QStringLiteral("mode=rw")),
                          QString());
    } else if (failure == QLatin1String("duplicate")) {
        makeDatabase(file, 1);
        error = failureOf(openScratch(kConnection, file), QStringLiteral("INSERT INTO master VALUES (1, NULL)"));
    } else if (failure == QLatin1String("no driver")) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("NOSUCHDRIVER"), kConnection);
        error = db.lastError();
    }
    // Stops here if the statement unexpectedly worked or no branch matched, before an empty error
    // is turned into a message.
    QVERIFY2(error.isValid(), "the failure was not made");

    QString message;
    bool raisedBusy = false;
    // raisedBusy is set in the DatabaseBusy handler alone, so a wrong type fails either way round.
    // If nothing is thrown the message stays empty and splits into one line, not two.
    try {
        throwSqlError(QStringLiteral("База данных «vlm40_pic» (x.mdb)"), QStringLiteral("t_picture"), error);
    } catch (const DatabaseBusy &e) {
        message = e.message();
        raisedBusy = true;
    } catch (const DatabaseError &e) {
        message = e.message();
    }
    QCOMPARE(raisedBusy, busy);
    const QStringList lines = message.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("База данных «vlm40_pic» (x.mdb): ") + sentence);
    QVERIFY2(lines[1].startsWith(QStringLiteral("Подробности: t_picture: ")), qPrintable(lines[1]));
    QVERIFY2(lines[1].contains(technical), qPrintable(lines[1]));
}

// Needs no display: the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestDatabaseError)
#include "tst_databaseerror.moc"
