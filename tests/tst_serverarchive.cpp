// The administrator's command velmar-archive against a server of the test's own.
#include "Messages.h"
#include "PgServer.h"
#include "ServerArchiveDialog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <deque>

namespace {

// Types the passwords of a queue when the server asks; none left: a cancel.
class PasswordTyping : public Messages::Responder
{
public:
    // Questions are answered No and file choices cancelled, so nothing waits for a user.
    Messages::Button answer(const Messages::Shown &, const QList<Messages::Button> &) override { return Messages::Button::No; }
    std::optional<QString> openFile(const Messages::FileRequest &) override { return std::nullopt; }
    std::optional<QString> password(const Messages::PasswordRequest &request) override
    {
        // Recorded before the answer is chosen, so a cancelled request is listed too. With "wrong"
        // and "right" queued for the user tech, the list becomes "tech asked", "tech wrong".
        asked << QStringLiteral("%1 %2").arg(request.user, request.wrong ? "wrong" : "asked");
        if (typed.empty())
            return std::nullopt;
        const QString next = typed.front();
        typed.pop_front();
        return next;
    }
    // Filled by the test before the dialog asks, and used up from the front, one password for each
    // request.
    std::deque<QString> typed;
    QStringList asked;
};

} // namespace

class TestServerArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initAndCheck();
    void refusals_data();
    void refusals();
    void importFile();
    void importFileInChunks();
    void countKept_data();
    void countKept();
    void dialogChecks_data();
    void dialogChecks();

private:
    struct Run {
        // -1 marks a run that crashed, which keeps it apart from the 0 and 1 that the tests
        // expect.
        int code = -1;
        QString output;
    };
    // velmar-archive on `database` of the test's server, with `options` before the command.
    Run archive(const QString &database, const QStringList &command, const QStringList &options = {},
                const QString &password = QString()) const;
    // A local trace database holding `rows` (REC_ID, DEVICE_TYPE, DATE, POINTS).
    QString localDatabase(const QString &name, const QList<QVariantList> &rows) const;

    // One server serves all the cases; they keep apart by the names of their databases.
    PgServer m_server;
    QTemporaryDir m_dir;
};

TestServerArchive::Run TestServerArchive::archive(const QString &database, const QStringList &command,
                                                  const QStringList &options, const QString &password) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password inherited from the caller's environment would let the row without a password
    // connect, so it is removed and set again only when the caller passes one.
    env.remove(QStringLiteral("PGPASSWORD"));
    // No password file of the user running the tests is read.
    env.insert(QStringLiteral("PGPASSFILE"), m_dir.filePath(QStringLiteral("no-pgpass")));
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    process.setProcessEnvironment(env);
    QStringList args{QStringLiteral("--server"), m_server.socketFolder(), QStringLiteral("--port"),
                     QString::number(PgServer::port()), QStringLiteral("--database"), database};
    if (!options.contains(QStringLiteral("--user")))
        args << QStringLiteral("--user") << PgServer::superuser();
    // The messages are judged as one text, whether the command wrote them to its standard output
    // or its error output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The caller's options stand after the defaults, so that a second --database or --server can
    // replace the first, and the command with its arguments stands last.
    process.start(QStringLiteral(VELMAR_ARCHIVE), args + options + command);
    process.waitForFinished(30000);
    // trimmed() takes off the final line break, without which the callers' endsWith checks would
    // fail.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll()).trimmed()};
}

// Returns an empty name when the pristine database cannot be copied, which the callers check. A
// row that cannot be inserted gives only a warning here and shows up later as a wrong count in the
// caller.
QString TestServerArchive::localDatabase(const QString &name, const QList<QVariantList> &rows) const
{
    const QString file = m_dir.filePath(name);
    // QFile::copy does not overwrite, so a file left under the same name has to go first.
    QFile::remove(file);
    if (!QFile::copy(QStringLiteral(VELMAR_PRISTINE_DIR "/vlm40_data.mdb"), file))
        return QString();
    // The copy takes over the permissions of its source, so a read-only pristine file would give a
    // database that refuses the inserts.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    {
        // The inner block ends db and q before removeDatabase is called; a connection removed
        // while objects still use it makes Qt warn and leaves their queries unusable.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("local"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        // The four placeholders follow the order of a row's values, so a row must hold exactly
        // four. SPEED is 1.5 for all of them, which lets importFile tell imported traces from one
        // stored on the server directly.
        q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, DEVICE_TYPE, DATE, POINTS, SPEED) "
                                 "VALUES (?, 0, ?, ?, ?, 1.5)"));
        for (const QVariantList &row : rows) {
            // exec() ends a round of positional values, so the next row starts again at the first
            // placeholder of the same prepared statement.
            for (const QVariant &value : row)
                q.addBindValue(value);
            if (!q.exec())
                qWarning("%s", qPrintable(q.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("local"));
    return file;
}

void TestServerArchive::initTestCase()
{
    // A failure here makes Qt Test leave out the other cases, so a missing server is reported
    // once, with its reason.
    QVERIFY2(m_server.running(), qPrintable(m_server.problem()));
    QVERIFY(m_dir.isValid());
    // No password file of the user running the tests is read.
    qputenv("PGPASSFILE", m_dir.filePath(QStringLiteral("no-pgpass")).toLocal8Bit());
}

// Takes one database through its states: without an archive check ends with 1, after init with 0,
// and a second init ends with 1. The closing queries cast names to regclass, which PostgreSQL
// refuses when no such relation exists, so running without an error is the proof.
void TestServerArchive::initAndCheck()
{
    QVERIFY(m_server.createDatabase(QStringLiteral("made")));
    Run run = archive(QStringLiteral("made"), {QStringLiteral("check")});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.output.contains(QStringLiteral("нет архива рефлектограмм")), qPrintable(run.output));

    run = archive(QStringLiteral("made"), {QStringLiteral("init")});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.output.startsWith(QStringLiteral("Архив создан в базе данных")), qPrintable(run.output));
    run = archive(QStringLiteral("made"), {QStringLiteral("check")});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.output.endsWith(QStringLiteral("в порядке: версия таблиц 1, рефлектограмм: 0")), qPrintable(run.output));

    // A second init changes nothing.
    QVERIFY(m_server.run(QStringLiteral("made"),
                         {QStringLiteral("INSERT INTO master (rec_id, device_type) VALUES (7, 'x')")}));
    run = archive(QStringLiteral("made"), {QStringLiteral("init")});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.output.contains(QStringLiteral("архив уже есть (версия таблиц 1); ничего не изменено")),
             qPrintable(run.output));
    // The count of 1 shows that the trace inserted between the two inits is still there; tables
    // made anew would give 0.
    run = archive(QStringLiteral("made"), {QStringLiteral("check")});
    QVERIFY2(run.output.endsWith(QStringLiteral("рефлектограмм: 1")), qPrintable(run.output));

    // The tables are the schema's: the key and the index on the type.
    QVERIFY(m_server.run(QStringLiteral("made"), {QStringLiteral("SELECT 'master_device_type'::regclass"),
                                                  QStringLiteral("SELECT 'master_pkey'::regclass")}));
}

void TestServerArchive::refusals_data()
{
    QTest::addColumn<QStringList>("change"); // run on the archive after init
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    // Compared with the end of the output, so each text must run to the last character of what the
    // command prints.
    QTest::addColumn<QString>("message");

    // The message must name both versions, the archive's 7 and the 1 that the program needs.
    QTest::newRow("other version") << QStringList{QStringLiteral("UPDATE velmar_schema SET version = 7")} << QStringList()
                                   << QString()
                                   << QStringLiteral("не подходит этой программе: архив сделан для другой версии "
                                                     "программы: версия его таблиц 7, а этой программе нужна версия 1");
    // PostgreSQL folds the unquoted name to lower case, while the message gives the column in
    // upper case.
    QTest::newRow("column gone") << QStringList{QStringLiteral("ALTER TABLE master DROP COLUMN start_plan")}
                                 << QStringList() << QString()
                                 << QStringLiteral("в таблице «master» нет столбца «START_PLAN»");
    QTest::newRow("column of another type")
        << QStringList{QStringLiteral("ALTER TABLE master ALTER COLUMN points TYPE text")} << QStringList() << QString()
        << QStringLiteral("столбец «POINTS» таблицы «master» имеет тип «text», а нужен «bytea»");
    QTest::newRow("index gone") << QStringList{QStringLiteral("DROP INDEX master_device_type")} << QStringList()
                                << QString() << QStringLiteral("в архиве нет индекса «master_device_type»");
    QTest::newRow("count gone") << QStringList{QStringLiteral("DROP TABLE master_count")} << QStringList() << QString()
                                << QStringLiteral("в архиве нет таблицы «master_count»");
    // The tables are whole in this row, but without the trigger a delete would no longer reach the
    // kept count, so check has to look for triggers as well.
    QTest::newRow("count's trigger gone") << QStringList{QStringLiteral("DROP TRIGGER master_count_delete ON master")}
                                          << QStringList() << QString()
                                          << QStringLiteral("в архиве нет триггера «master_count_delete»");
    // From this row on the archive stays as init made it, and the connection options cause the
    // refusal.
    QTest::newRow("unknown database") << QStringList() << QStringList{QStringLiteral("--database"), QStringLiteral("nowhere")}
                                      << QString() << QStringLiteral("на сервере нет базы данных «nowhere»");
    // The server is given as a folder for its socket, and nothing listens in this one.
    QTest::newRow("no server") << QStringList()
                               << QStringList{QStringLiteral("--server"), QDir::temp().filePath(QStringLiteral("no-such-server"))}
                               << QString()
                               << QStringLiteral("сервер не отвечает (он не запущен, или неверно указаны адрес или порт)");
    // refusals gives the role tech the password "right", so this one is turned down by the server.
    QTest::newRow("wrong password") << QStringList() << QStringList{QStringLiteral("--user"), QStringLiteral("tech")}
                                    << QStringLiteral("wrong") << QStringLiteral("неверный пароль пользователя «tech»");
    // An empty password makes archive() leave PGPASSWORD unset, so the command has nothing to
    // offer; the message must differ from the one for a wrong password.
    QTest::newRow("no password") << QStringList() << QStringList{QStringLiteral("--user"), QStringLiteral("tech")}
                                 << QString() << QStringLiteral("сервер требует пароль пользователя «tech»");
}

void TestServerArchive::refusals()
{
    QFETCH(QStringList, change);
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(QString, message);
    // Runs again for each row and has to give a database without an archive each time, since init
    // ends with 1 where one exists already.
    QVERIFY(m_server.createDatabase(QStringLiteral("refused")));
    QVERIFY(m_server.makeRole(QStringLiteral("tech"), QStringLiteral("right")));
    QCOMPARE(archive(QStringLiteral("refused"), {QStringLiteral("init")}).code, 0);
    // Changed only after init has succeeded, so that check meets an archive with a single thing
    // wrong; an empty list leaves it whole.
    QVERIFY(m_server.run(QStringLiteral("refused"), change));
    // Later options win: the row's own replace the database and the user.
    const Run run = archive(QStringLiteral("refused"), {QStringLiteral("check")}, options, password);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.output.endsWith(message), qPrintable(run.output));
}

void TestServerArchive::importFile()
{
    QVERIFY(m_server.createDatabase(QStringLiteral("imported")));
    QCOMPARE(archive(QStringLiteral("imported"), {QStringLiteral("init")}).code, 0);
    // This trace has the type, date and points of the file's first row but another REC_ID and
    // speed, so the import must know a repeat without those two.
    QVERIFY(m_server.run(QStringLiteral("imported"),
                         {QStringLiteral("INSERT INTO master (rec_id, device_type, date, points) "
                                         "VALUES (40, 'Varnel', '01.02.2026', '\\x0102')")}));
    // The length is given because the third byte is zero: taken as a C string, the array would end
    // after two bytes and equal the points of the first row.
    const QByteArray samples("\x01\x02\x00\x03", 4);
    const QString file = localDatabase(
        QStringLiteral("local.mdb"),
        {{1, QStringLiteral("Varnel"), QStringLiteral("01.02.2026"), QByteArray("\x01\x02")}, // on the server already
         {2, QStringLiteral("Varnel"), QStringLiteral("01.02.2026"), samples},
         {3, QStringLiteral("Varnel"), QStringLiteral("01.02.2026"), samples}, // the file's own repeat
         {4, QStringLiteral("Kostra"), QStringLiteral("01.02.2026"), samples},
         {5, QStringLiteral("Kostra"), QVariant(), QVariant()}});
    QVERIFY(!file.isEmpty());
    // Row 1 matches trace 40 and row 3 repeats row 2, which makes 2 already there; rows 2, 4 and 5
    // are the 3 added. Row 4 has the date and points of row 2 but another type, so it is no
    // repeat.
    Run run = archive(QStringLiteral("imported"), {QStringLiteral("import-file"), file});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.output.endsWith(QStringLiteral("добавлено рефлектограмм: 3, уже были в архиве: 2")), qPrintable(run.output));
    // All five are found this time, row 5 with its null date and points included. Nulls have to
    // match each other here, although in SQL NULL = NULL is not true.
    run = archive(QStringLiteral("imported"), {QStringLiteral("import-file"), file});
    QVERIFY2(run.output.endsWith(QStringLiteral("добавлено рефлектограмм: 0, уже были в архиве: 5")), qPrintable(run.output));

    {
        QSqlDatabase db = m_server.open(QStringLiteral("read"), QStringLiteral("imported"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT rec_id, device_type, points, speed, picture FROM master ORDER BY rec_id")));
        // Null points turn into an empty text, which leaves the two spaces in "43 Kostra  1.5 0".
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(q.value(0).toString(), q.value(1).toString(), QString::fromLatin1(q.value(2).toByteArray().toHex()),
                             q.value(3).toString(), q.value(4).toString());
        // Numbered after the archive's largest REC_ID, in the file's order.
        QCOMPARE(rows, QStringList({QStringLiteral("40 Varnel 0102 0 0"), QStringLiteral("41 Varnel 01020003 1.5 0"),
                                    QStringLiteral("42 Kostra 01020003 1.5 0"), QStringLiteral("43 Kostra  1.5 0")}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));

    run = archive(QStringLiteral("imported"), {QStringLiteral("import-file"), m_dir.filePath(QStringLiteral("none.mdb"))});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.output.endsWith(QStringLiteral("не найден")), qPrintable(run.output));
}

// A file larger than a chunk goes in whole, numbered on across the chunks' commits,
// with the kept count right.
void TestServerArchive::importFileInChunks()
{
    QVERIFY(m_server.createDatabase(QStringLiteral("chunked")));
    QCOMPARE(archive(QStringLiteral("chunked"), {QStringLiteral("init")}).code, 0);
    constexpr int traces = 1201;
    QList<QVariantList> rows;
    // The points are the text of the row's number, so no two traces are alike and none is passed
    // over as a repeat.
    for (int i = 1; i <= traces; ++i)
        rows.append({i, QStringLiteral("Kostra"), QStringLiteral("01.02.2026"), QByteArray::number(i)});
    const QString file = localDatabase(QStringLiteral("chunked.mdb"), rows);
    QVERIFY(!file.isEmpty());
    const Run run = archive(QStringLiteral("chunked"), {QStringLiteral("import-file"), file});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.output.endsWith(QStringLiteral("добавлено рефлектограмм: %1, уже были в архиве: 0").arg(traces)),
             qPrintable(run.output));
    {
        QSqlDatabase db = m_server.open(QStringLiteral("read"), QStringLiteral("chunked"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), count(DISTINCT rec_id), min(rec_id), max(rec_id), "
                                      "(SELECT traces FROM master_count WHERE device_type = 'Kostra') FROM master")));
        QVERIFY(q.next());
        // The count, the distinct REC_IDs, the largest REC_ID and the kept count must all be 1201.
        // Together with a smallest REC_ID of 1, this shows numbers from 1 to 1201 with no gap and
        // no repeat.
        for (int column : {0, 1, 3, 4})
            QCOMPARE(q.value(column).toInt(), traces);
        QCOMPARE(q.value(2).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
}

void TestServerArchive::countKept_data()
{
    // The changes refer to the traces that countKept stores: 1 to 3 are "Kostra-2 ver.2", 4 is
    // "Pelion ver.1" and 5 has no type.
    QTest::addColumn<QStringList>("change"); // run by the administrator after the traces are stored
    QTest::newRow("stored") << QStringList();
    // Leaves two traces of "Kostra-2 ver.2" and none of "Pelion ver.1", so one count has to fall
    // to zero.
    QTest::newRow("deleted") << QStringList{QStringLiteral("DELETE FROM master WHERE rec_id IN (2, 4)")};
    // Moves two traces between types that both have a count already: "Kostra-2 ver.2" goes from 3
    // to 1 and "Pelion ver.1" from 1 to 3.
    QTest::newRow("retyped") << QStringList{QStringLiteral("UPDATE master SET device_type = 'Pelion ver.1' WHERE rec_id <= 2")};
    // The old type loses a trace and no other type gains one: "Kostra-2 ver.2" goes from 3 to 2.
    QTest::newRow("type taken away") << QStringList{QStringLiteral("UPDATE master SET device_type = NULL WHERE rec_id = 3")};
    // The reverse case: a trace that was in no count starts one for a type not stored before.
    QTest::newRow("typed anew") << QStringList{QStringLiteral("UPDATE master SET device_type = 'Varnel' WHERE rec_id = 5")};
    // Rewrites each row with its own type, null included, and the counts must come out as they
    // were.
    QTest::newRow("type written unchanged") << QStringList{QStringLiteral("UPDATE master SET device_type = device_type")};
    // TRUNCATE does not fire row-level delete triggers in PostgreSQL, so the counts must be
    // cleared in another way. Only Varnel with 1 may remain.
    QTest::newRow("emptied, then stored again")
        << QStringList{QStringLiteral("TRUNCATE master"),
                       QStringLiteral("INSERT INTO master (rec_id, device_type) VALUES (9, 'Varnel')")};
}

// The archive keeps the count of each type's traces whoever changes the rows: a
// technician's role given the archive by init stores through the triggers, and the
// administrator's own changes keep it too.
void TestServerArchive::countKept()
{
    QFETCH(QStringList, change);
    QVERIFY(m_server.makeRole(QStringLiteral("tech"), QStringLiteral("right")));
    QVERIFY(m_server.createDatabase(QStringLiteral("counted")));
    QCOMPARE(archive(QStringLiteral("counted"), {QStringLiteral("init")}, {QStringLiteral("--grant"), QStringLiteral("tech")}).code,
             0);
    {
        // Connected as tech and not as the superuser, so the inserts succeed only if the rights
        // given by init cover what the triggers do.
        QSqlDatabase db = m_server.open(QStringLiteral("tech"), QStringLiteral("counted"), QStringLiteral("tech"),
                                        QStringLiteral("right"));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO master (rec_id, device_type) VALUES (?, ?)"));
        // The last value binds as NULL: a trace without a type, which belongs to no count.
        const QVariantList types{QStringLiteral("Kostra-2 ver.2"), QStringLiteral("Kostra-2 ver.2"),
                                 QStringLiteral("Kostra-2 ver.2"), QStringLiteral("Pelion ver.1"), QVariant()};
        for (int i = 0; i < types.size(); ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(types[i]);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tech"));
    QVERIFY(m_server.run(QStringLiteral("counted"), change));
    {
        QSqlDatabase db = m_server.open(QStringLiteral("read"), QStringLiteral("counted"));
        // Turns a query of two columns into text such as "Kostra-2 ver.2=3,Pelion ver.1=1", so a
        // failed comparison shows both sides in full. A query that fails gives its error text in
        // place of the counts.
        const auto counted = [&](const QString &sql) {
            QStringList counts;
            QSqlQuery q(db);
            if (!q.exec(sql))
                return q.lastError().text();
            while (q.next())
                counts << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
            return counts.join(QLatin1Char(','));
        };
        // Zero counts are left out because GROUP BY yields no row for a type without traces, while
        // master_count may still hold one for it.
        QCOMPARE(counted(QStringLiteral("SELECT device_type, traces FROM master_count WHERE traces <> 0 ORDER BY 1")),
                 counted(QStringLiteral("SELECT device_type, count(*) FROM master WHERE device_type IS NOT NULL "
                                        "GROUP BY 1 ORDER BY 1")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
}

void TestServerArchive::dialogChecks_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("found"); // after the archive's name
    // The superuser gets in without a password, so the responder must not be asked at all.
    QTest::newRow("no password asked") << PgServer::superuser() << QStringList() << QStringList()
                                       << "» в порядке: версия таблиц 1, рефлектограмм: 0";
    QTest::newRow("a wrong password, then the right one")
        << "tech" << QStringList{"wrong", "right"} << QStringList{"tech asked", "tech wrong"}
        << "» в порядке: версия таблиц 1, рефлектограмм: 0";
    // With an empty queue the responder cancels, and the dialog must then report that a password
    // is needed.
    QTest::newRow("the password not given") << "tech" << QStringList() << QStringList{"tech asked"}
                                            << "»: сервер требует пароль пользователя «tech»";
}

// "Проверить" connects with the fields as they are, asks for the password when the
// server wants one, and shows what it found; a change of a field clears it.
void TestServerArchive::dialogChecks()
{
    QFETCH(QString, user);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, asked);
    QFETCH(QString, found);
    QVERIFY(m_server.makeRole(QStringLiteral("tech"), QStringLiteral("right")));
    QVERIFY(m_server.createDatabase(QStringLiteral("chosen")));
    // Without the grant the role tech could log in but would have no rights on the tables that the
    // check reads.
    QCOMPARE(archive(QStringLiteral("chosen"), {QStringLiteral("init")}, {QStringLiteral("--grant"), QStringLiteral("tech")}).code,
             0);
    PasswordTyping typing;
    typing.typed.assign(typed.cbegin(), typed.cend());
    // The responder is local to this function, so it is taken out again right after the click;
    // left in place, the pointer would outlive it.
    Messages::setResponder(&typing);
    ServerPlace place = m_server.placeOf(QStringLiteral("chosen"), user);
    ServerArchiveDialog dialog(place);
    QCOMPARE(dialog.place().shown(), place.shown());
    // The whole check, password requests included, is over when click() returns, so its results
    // can be read without waiting.
    dialog.findChild<QPushButton *>(QStringLiteral("Button_check"))->click();
    Messages::setResponder(nullptr);
    QCOMPARE(typing.asked, asked);
    QVERIFY2(dialog.found().endsWith(found), qPrintable(dialog.found()));
    QVERIFY(dialog.found().contains(place.shown()));
    // The key lands at the end of the field, turning "chosen" into "chosenx". The result shown
    // belonged to the former name, so it must vanish with the first change.
    QTest::keyClick(dialog.findChild<QLineEdit *>(QStringLiteral("Edit_database")), Qt::Key_X);
    QCOMPARE(dialog.found(), QString());
    QCOMPARE(dialog.place().database, QStringLiteral("chosenx"));
}

QTEST_MAIN(TestServerArchive)
#include "tst_serverarchive.moc"
