/*
 * Runs a dataset, its data source and its connection against a small trace table and checks what
 * they report, show and store. Before each case a fresh table is opened and the dataset's hooks
 * are wired to append their names to one shared log; the cases then drive the dataset directly or
 * through comma-separated scripts and compare the log, the position and the stored rows. In a
 * script the mark | empties the log, so what stands before it is preparation. Most of the work
 * runs on a database file, while the paged list is also run on a PostgreSQL server that is started
 * once for the whole run.
 */
#include "DatabaseError.h"
#include "PgServer.h"
#include "ServerArchive.h"
#include "TraceTable.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The dataset layer carries every reaction of the program: the events must fire in
// their order, synchronously, and suspended display updates must silence the data
// sources while the events still fire.
class TestDataset : public QObject, private TraceTable
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eventOrder_data();
    void eventOrder();
    void emptyDatasetRefusesDelete();
    void resumingDisplayWhileFailing();
    void refusedPostRestoresRow();
    void failedWriteDropsTheChange();
    void rowChangedBehindTheList_data();
    void rowChangedBehindTheList();
    void looseValuesStillWrite();
    void textForms();
    void blobsAreReadOnDemand();
    void filterBindsItsValue();
    void onDemandListInKeyOrder_data();
    void onDemandListInKeyOrder();
    void newRowTakesItsKeyPlace();
    void appendsInTurnStoreTheirOwnValues();
    void pagedListKeepsItsRows_data();
    void pagedListKeepsItsRows();
    void bookmarks();
    void connectionRefusesUnusableFiles_data();
    void connectionRefusesUnusableFiles();

private:
    // Dereferences m_server, so it may be called only after initTestCase has started the server.
    ServerPlace archivePlace() const;
    // Points the trace table at an empty archive on the test's own server.
    void useServer();

    // Started for the cases run over both backends.
    std::unique_ptr<PgServer> m_server;
};

namespace {

const QString kArchiveDatabase = QStringLiteral("dataset");

} // namespace

void TestDataset::initTestCase()
{
    // Runs once before the cases. Each check returns at once on failure, so the archive is not
    // built on a server that did not start or a database that was not made.
    m_server = std::make_unique<PgServer>();
    QVERIFY2(m_server->running(), qPrintable(m_server->problem()));
    QVERIFY(m_server->createDatabase(kArchiveDatabase));
    const ArchiveOutcome made = InitArchive(archivePlace(), QString());
    QVERIFY2(made.ok, qPrintable(made.text));
}

ServerPlace TestDataset::archivePlace() const
{
    return m_server->placeOf(kArchiveDatabase);
}

void TestDataset::useServer()
{
    // The server's archive is made once and outlives the cases, so rows left by an earlier server
    // case have to go before this one adds its own with the same keys.
    QVERIFY(m_server->run(kArchiveDatabase, {QStringLiteral("TRUNCATE master")}));
    // The new place goes into the registry before the reconnect, because the open connection still
    // points at the file. The isServer() check proves that the switch took effect; without it a
    // server case could pass while still working on the file.
    m_registry->setServer(QStringLiteral("vlm40_data"), archivePlace());
    m_connection->disconnect();
    m_connection->connect();
    QVERIFY(m_connection->isServer());
}

void TestDataset::init()
{
    // Must come first: the hooks below are set on m_table and m_source, and a failed check leaves
    // the method before either is touched.
    QVERIFY(openTraceTable());
    // Gives SPEED three fixed decimals, which textForms relies on when it expects 1,500 for a
    // stored 1.5.
    m_table->setFieldDecimals(QStringLiteral("SPEED"), 3);
    Dataset &t = *m_table;
    t.afterOpen = [this](Dataset &) { m_log << QStringLiteral("AfterOpen"); };
    t.beforeScroll = [this](Dataset &) { m_log << QStringLiteral("BeforeScroll"); };
    t.afterScroll = [this](Dataset &) { m_log << QStringLiteral("AfterScroll"); };
    t.afterInsert = [this](Dataset &) { m_log << QStringLiteral("AfterInsert"); };
    t.beforeEdit = [this](Dataset &) { m_log << QStringLiteral("BeforeEdit"); };
    // The one hook here with a say in the outcome: returning false refuses the post. A negative
    // SDVIG is refused and zero or more passes, which gives the scripts a way to provoke a
    // refusal. The name is logged before the decision, so a refused post still shows BeforePost.
    t.beforePost = [this](Dataset &d) {
        m_log << QStringLiteral("BeforePost");
        return d.asInteger(QStringLiteral("SDVIG")) >= 0;
    };
    t.afterPost = [this](Dataset &) { m_log << QStringLiteral("AfterPost"); };
    t.afterDelete = [this](Dataset &) { m_log << QStringLiteral("AfterDelete"); };
    t.afterClose = [this](Dataset &) { m_log << QStringLiteral("AfterClose"); };
    // A negative field number means that the whole row may have changed and is logged as Change;
    // otherwise the single field is named, as in Change:SDVIG.
    m_source->onDataChange = [this](DataSource &, int field) {
        m_log << (field < 0 ? QStringLiteral("Change") : QStringLiteral("Change:") + m_table->fieldName(field));
    };
    // Sender and receiver live in one thread, so the slot runs inside the emit and State lands in
    // the log at its true place among the hooks.
    connect(m_source.get(), &DataSource::stateChanged, this, [this] { m_log << QStringLiteral("State"); });
}

void TestDataset::cleanup()
{
    closeTraceTable();
    // The next case starts on the file again.
    QFile::remove(m_dir.filePath(QStringLiteral("odbc.ini")));
}

void TestDataset::eventOrder_data()
{
    // Each row gives the number of traces, the script, the events expected after the | mark, the
    // final row number and the end flags. Row numbers count from 0 and are -1 for an empty list; B
    // stands for bof, E for eof, and an empty list has both.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("bofEof");

    // The first scroll event of an open is AfterScroll: there is no row to leave, so BeforeScroll
    // is not expected.
    QTest::newRow("open") << 3 << "open" << "AfterOpen,State,Change,AfterScroll" << 0 << "B";
    QTest::newRow("open empty") << 0 << "open" << "AfterOpen,State,Change,AfterScroll" << -1 << "BE";
    QTest::newRow("next") << 3 << "open,|,next" << "BeforeScroll,Change,AfterScroll" << 1 << "";
    // A move past either end still fires the full scroll sequence although the row stays the same.
    // With two rows the second next leaves recNo at 1 and raises eof, which is what ends a walking
    // loop.
    QTest::newRow("next on last") << 2 << "open,next,|,next" << "BeforeScroll,Change,AfterScroll" << 1 << "E";
    QTest::newRow("prior on first") << 2 << "open,|,prior" << "BeforeScroll,Change,AfterScroll" << 0 << "B";
    QTest::newRow("last") << 3 << "open,|,last" << "BeforeScroll,Change,AfterScroll" << 2 << "E";
    QTest::newRow("first") << 3 << "open,last,|,first" << "BeforeScroll,Change,AfterScroll" << 0 << "B";
    // The new row stands after the existing ones until it is posted, so with two rows it is number
    // 2.
    QTest::newRow("append") << 2 << "open,|,append" << "BeforeScroll,State,Change,AfterInsert,AfterScroll" << 2 << "";
    QTest::newRow("edit and post") << 2 << "open,|,edit,shift,post"
                                   << "BeforeEdit,State,Change:SDVIG,BeforePost,State,Change,AfterPost" << 0 << "B";
    // A refused post ends the edit as a cancel would: State and Change follow, but AfterPost does
    // not.
    QTest::newRow("refused post cancels") << 2 << "open,|,edit,badshift,post"
                                          << "BeforeEdit,State,Change:SDVIG,BeforePost,State,Change" << 0 << "B";
    // Leaving a row with a pending edit posts it first, so the whole post sequence comes before
    // the BeforeScroll of the move.
    QTest::newRow("move posts pending edit") << 2 << "open,edit,shift,|,next"
                                             << "BeforePost,State,Change,AfterPost,BeforeScroll,Change,AfterScroll" << 1 << "";
    QTest::newRow("append posts pending edit") << 1 << "open,edit,shift,|,append"
                                               << "BeforePost,State,Change,AfterPost,BeforeScroll,State,Change,AfterInsert,AfterScroll"
                                               << 1 << "";
    // The post moves the new row to its key place before the step is taken. The append stands at
    // row 2, its key sorts it to row 0, and next then leads to row 1; stepping from the old place
    // would give another row.
    QTest::newRow("next after an append that sorts first") << 2 << "open,next,append,first-key,|,next"
        << "BeforePost,State,Change,AfterPost,BeforeScroll,Change,AfterScroll" << 1 << "";
    QTest::newRow("cancel") << 1 << "open,edit,shift,|,cancel" << "State,Change" << 0 << "B";
    // Cancelling an append returns to the row that was current before it, here row 1, and not to
    // the start of the list.
    QTest::newRow("cancel append") << 2 << "open,next,append,|,cancel" << "State,Change" << 1 << "";
    // After a delete the following row moves up into the same number, so recNo stays 1. If the
    // last row goes, the one before it becomes current, and neither flag is set as long as rows
    // remain.
    QTest::newRow("delete") << 3 << "open,next,|,delete" << "BeforeScroll,Change,AfterDelete,AfterScroll" << 1 << "";
    QTest::newRow("delete last row") << 2 << "open,last,|,delete" << "BeforeScroll,Change,AfterDelete,AfterScroll" << 0 << "";
    QTest::newRow("delete only row") << 1 << "open,|,delete" << "BeforeScroll,Change,AfterDelete,AfterScroll" << -1 << "BE";
    // While display is suspended the dataset's own hooks go on firing, but State and Change are
    // held back and come once, at the enable, however many moves were made.
    QTest::newRow("suspended walk") << 3 << "open,|,disable,next,next,enable"
                                    << "BeforeScroll,AfterScroll,BeforeScroll,AfterScroll,State,Change" << 2 << "";
    QTest::newRow("suspended edit") << 2 << "open,|,disable,edit,shift,post,enable"
                                    << "BeforeEdit,BeforePost,AfterPost,State,Change" << 0 << "B";
    // Suspensions are counted: the first enable releases nothing, and State and Change appear only
    // after the second.
    QTest::newRow("nested suspension") << 3 << "open,|,disable,disable,next,enable,next,enable"
                                       << "BeforeScroll,AfterScroll,BeforeScroll,AfterScroll,State,Change" << 2 << "";
    // Closing discards a pending insert instead of posting it, so neither BeforePost nor AfterPost
    // appears.
    QTest::newRow("close drops pending insert") << 1 << "open,append,|,close" << "State,Change,AfterClose" << -1 << "BE";
    QTest::newRow("suspended delete") << 2 << "open,|,disable,delete,enable"
                                      << "BeforeScroll,AfterDelete,AfterScroll,State,Change" << 0 << "";
}

void TestDataset::eventOrder()
{
    QFETCH(int, rows);
    QFETCH(QString, script);
    QFETCH(QString, events);
    QFETCH(int, recNo);
    QFETCH(QString, bofEof);
    addTraces(rows);
    QCOMPARE(runScript(script), events);
    QCOMPARE(m_table->recNo(), recNo);
    QCOMPARE(QString(m_table->bof() ? "B" : "") + (m_table->eof() ? "E" : ""), bofEof);
}

void TestDataset::emptyDatasetRefusesDelete()
{
    // The script ends with the mark, so the log is empty before the delete. It must still be empty
    // afterwards: the refusal comes before BeforeScroll or any other event.
    runScript(QStringLiteral("open,|"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->remove());
    QCOMPARE(m_log, QStringList());
    QCOMPARE(m_table->state(), Dataset::State::Browse);
}

// Resuming runs the data sources' reaction: its error passes on when the scope ends
// normally, and is dropped while another error already leaves the scope.
void TestDataset::resumingDisplayWhileFailing()
{
    addTrace(1, QStringLiteral("Kostra ver.1"));
    m_table->open();
    // Set after the open, so that the throwing handler meets only the changes reported when the
    // display is resumed.
    m_source->onDataChange = [](DataSource &, int) { throw std::logic_error("reaction failed"); };
    // The error leaves through the end of the scope object's life. The check after it matters as
    // much as the error: the suspension must be lifted even though the reaction threw, or the
    // display would stay silent from then on.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, [&] { SuspendedDisplay suspended(*m_table); }());
    QVERIFY(!m_table->controlsDisabled());
    // Here the scope is left by an error while the reaction throws too. A second exception
    // escaping during unwinding would end the program, so the DatabaseError has to be the one that
    // arrives.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, [&] {
        SuspendedDisplay suspended(*m_table);
        throw DatabaseError(QStringLiteral("walk failed"));
    }());
    QVERIFY(!m_table->controlsDisabled());
}

void TestDataset::refusedPostRestoresRow()
{
    addTrace(1, QStringLiteral("Kostra ver.1"), 4);
    runScript(QStringLiteral("open,edit,badshift,post"));
    QCOMPARE(m_table->asInteger(QStringLiteral("SDVIG")), 4);
    // Reading the value again after a reopen shows that the refused shift did not reach the file
    // either; the check before it looks only at the row in memory.
    m_table->close();
    m_table->open();
    QCOMPARE(m_table->asInteger(QStringLiteral("SDVIG")), 4);

    // A refused new row disappears.
    runScript(QStringLiteral("append,badshift,post"));
    QCOMPARE(m_table->recordCount(), 1);
}

// A write the file refuses (read-only, full) is reported once; the change is
// dropped, so the next move does not fail on it again.
void TestDataset::failedWriteDropsTheChange()
{
    addTraces(2);
    m_table->open();
    // From here SQLite refuses writes on this connection while reads go on working, which stands
    // in for a read-only or full file.
    QSqlQuery(m_connection->database()).exec(QStringLiteral("PRAGMA query_only = ON"));

    m_table->edit();
    m_table->setValue(QStringLiteral("SDVIG"), 9);
    // The move posts the pending edit first, and that post fails. The error must come before the
    // step, so the row stays 0, the state goes back to Browse and SDVIG shows its old 0 instead of
    // the 9.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->next());
    QCOMPARE(m_table->state(), Dataset::State::Browse);
    QCOMPARE(m_table->recNo(), 0);
    QCOMPARE(m_table->asInteger(QStringLiteral("SDVIG")), 0);
    // The same move now succeeds, because no edit is left to post.
    m_table->next();
    QCOMPARE(m_table->recNo(), 1);

    m_table->append();
    m_table->setValue(QStringLiteral("REC_ID"), 3);
    // A failed append takes its row out of the list again: the count was 2 before, and is 2 after
    // the error.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->post());
    QCOMPARE(m_table->state(), Dataset::State::Browse);
    QCOMPARE(m_table->recordCount(), 2);
    m_table->first();

    // The row may leave the list only once the database has accepted the delete, so a refused
    // delete keeps the count at 2.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->remove());
    QCOMPARE(m_table->recordCount(), 2);
}

void TestDataset::rowChangedBehindTheList_data()
{
    QTest::addColumn<QString>("behind"); // what another program did to trace 2
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("onDemand"); // the list holds only the rows' places
    // Two statements in one string, split at the semicolon by the case. The key 2 exists again
    // afterwards but belongs to another trace, so finding the row by key alone would not be
    // enough.
    const QString replaced = QStringLiteral("DELETE FROM master WHERE REC_ID = 2;"
                                            "INSERT INTO master (REC_ID, MEMO, SCALE) VALUES (2, 'new trace', 30)");
    // The same five changes run with the values held in the list and with the values read when
    // needed. A replaced or changed row leaves three rows to list, a deleted one leaves two.
    for (const bool onDemand : {false, true}) {
        const char *list = onDemand ? ", values on demand" : "";
        QTest::addRow("rename a replaced row%s", list) << replaced << "edit" << 3 << onDemand;
        QTest::addRow("delete a replaced row%s", list) << replaced << "delete" << 3 << onDemand;
        QTest::addRow("rename a changed row%s", list) << "UPDATE master SET SDVIG = 4 WHERE REC_ID = 2" << "edit" << 3 << onDemand;
        QTest::addRow("rename a deleted row%s", list) << "DELETE FROM master WHERE REC_ID = 2" << "edit" << 2 << onDemand;
        QTest::addRow("delete a deleted row%s", list) << "DELETE FROM master WHERE REC_ID = 2" << "delete" << 2 << onDemand;
    }
}

// An update or delete changes exactly the row the list shows, or nothing: the list
// is read again and the caller told.
void TestDataset::rowChangedBehindTheList()
{
    QFETCH(QString, behind);
    QFETCH(QString, change);
    QFETCH(int, rowsAfter);
    QFETCH(bool, onDemand);
    addTraces(3);
    m_table->setValuesOnDemand(onDemand);
    m_table->open();
    m_table->next();
    QCOMPARE(m_table->asString(QStringLiteral("MEMO")), QStringLiteral("trace 2")); // the list shows the row
    QSqlQuery other(m_connection->database());
    for (const QString &statement : behind.split(QLatin1Char(';')))
        QVERIFY(other.exec(statement));
    // Taken after the outside change and before the dataset's own write, so the comparison further
    // down proves that this write altered nothing, neither in trace 2 nor in its neighbours.
    QSqlQuery before(QStringLiteral("SELECT MEMO, SDVIG FROM master ORDER BY REC_ID"), m_connection->database());
    QStringList stored;
    while (before.next())
        stored << before.value(0).toString() + QLatin1Char('/') + before.value(1).toString();

    try {
        if (change == QLatin1String("edit")) {
            m_table->edit();
            m_table->setValue(QStringLiteral("MEMO"), QStringLiteral("renamed"));
            m_table->post();
        } else {
            m_table->remove();
        }
        // Reached only if the write went through without an error, which is the failure this case
        // looks for.
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        // The text searched for means "by another program": the user has to be told the cause, not
        // just that the write failed.
        QVERIFY2(e.message().contains(QStringLiteral("другой программой")), qPrintable(e.message()));
    }
    QSqlQuery after(QStringLiteral("SELECT MEMO, SDVIG FROM master ORDER BY REC_ID"), m_connection->database());
    QStringList now;
    while (after.next())
        now << after.value(0).toString() + QLatin1Char('/') + after.value(1).toString();
    QCOMPARE(now, stored);
    QCOMPARE(m_table->state(), Dataset::State::Browse);
    QCOMPARE(m_table->recordCount(), rowsAfter); // read again
}

// Values kept in a form other than the column's (a number as text) do not block
// writes to their row.
void TestDataset::looseValuesStillWrite()
{
    addTraces(2);
    // SQLite keeps text it cannot convert even in a numeric column, so both rows now hold values
    // that do not read back as numbers. The edit and the delete below must still recognise their
    // row as unchanged.
    QVERIFY(QSqlQuery(m_connection->database()).exec(QStringLiteral("UPDATE master SET SPEED = '1,5', SCALE = 'abc'")));
    m_table->open();
    m_table->edit();
    m_table->setValue(QStringLiteral("MEMO"), QStringLiteral("renamed"));
    QVERIFY(m_table->post());
    m_table->remove();
    QCOMPARE(m_table->recordCount(), 1);
    QCOMPARE(m_table->asString(QStringLiteral("MEMO")), QStringLiteral("trace 2"));
}

void TestDataset::textForms()
{
    addTrace(1, QStringLiteral("Pelion ver.1"));
    m_table->open();
    // The text forms use a decimal comma. SCALE shows just the digits it has, SPEED is filled up
    // to its three decimals, and in a date the day, month and hour have no leading zero while
    // minutes and seconds do.
    QCOMPARE(m_table->asString(QStringLiteral("SCALE")), QStringLiteral("62,5"));
    QCOMPARE(m_table->asString(QStringLiteral("SPEED")), QStringLiteral("1,500"));
    QCOMPARE(m_table->asString(QStringLiteral("DATE")), QStringLiteral("1.2.2026 3:04:05"));
    QCOMPARE(m_table->asString(QStringLiteral("PICTURE")), QStringLiteral("False"));
    QCOMPARE(m_table->asString(QStringLiteral("ZOOM_L")), QString());

    m_table->edit();
    m_table->setAsString(QStringLiteral("SPEED"), QStringLiteral("2,25"));
    m_table->setAsString(QStringLiteral("PICTURE"), QStringLiteral("True"));
    // Text that is no number is refused for an integer field, but the edit stays open, so the post
    // below still stores the other two values.
    QVERIFY_THROWS_EXCEPTION(std::exception, m_table->setAsString(QStringLiteral("SDVIG"), QStringLiteral("x")));
    m_table->post();
    m_table->close();
    // Reopening makes the checks read what was stored: 2,25 comes back as 2,250, and True as a
    // boolean.
    m_table->open();
    QCOMPARE(m_table->asString(QStringLiteral("SPEED")), QStringLiteral("2,250"));
    QVERIFY(m_table->asBoolean(QStringLiteral("PICTURE")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->value(QStringLiteral("NO_SUCH")));
    // After the reopen the dataset is browsing, and a value may be set only within an edit or an
    // append.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->setValue(QStringLiteral("SDVIG"), 1));
}

void TestDataset::blobsAreReadOnDemand()
{
    addTrace(1, QStringLiteral("Kostra ver.1"));
    m_table->open();
    // The list leaves the blob column null, and asBytes() fetches the content of the current row
    // when asked. Code that reads the list directly must not take that null for an empty blob.
    const int points = m_table->fieldIndex(QStringLiteral("POINTS"));
    QVERIFY(m_table->valueAt(0, points).isNull()); // not held in memory
    QCOMPARE(m_table->asBytes(points), QByteArray(8, char(1)));

    // The length is given because the third byte is zero, where a plain string constructor would
    // stop. The bytes also include one above 127, so any passage through text would show.
    const QByteArray samples("\x80\x7f\x00\x01", 4);
    m_table->edit();
    m_table->setValue(points, samples);
    // Before the post the pending bytes must win over the stored ones; after it the same bytes
    // have to come back.
    QCOMPARE(m_table->asBytes(points), samples);
    m_table->post();
    QCOMPARE(m_table->asBytes(points), samples);
}

void TestDataset::filterBindsItsValue()
{
    addTrace(1, QStringLiteral("Kostra ver.1"));
    addTrace(2, QStringLiteral("Pelion ver.1"));
    addTrace(3, QStringLiteral("Kostra ver.1"));
    m_table->setFilter(QStringLiteral("DEVICE_TYPE = ?"), {QStringLiteral("Kostra ver.1")});
    m_table->open();
    QCOMPARE(m_table->recordCount(), 2);
    QCOMPARE(m_table->sqlText(), QStringLiteral("SELECT * FROM master WHERE DEVICE_TYPE = ?"));
    m_table->close();

    // The quotes are part of the value and are compared as one string, so no row matches. Pasted
    // into the statement, the same text would make the condition true for all rows.
    m_table->setFilter(QStringLiteral("DEVICE_TYPE = ?"), {QStringLiteral("x' OR '1'='1")});
    m_table->open();
    QCOMPARE(m_table->recordCount(), 0);
    m_table->close();

    // A filter without its value is an error, not every row.
    m_table->setFilter(QStringLiteral("DEVICE_TYPE = "));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->open());
    QVERIFY(!m_table->active());
}

void TestDataset::onDemandListInKeyOrder_data()
{
    QTest::addColumn<QString>("type"); // empty: every row
    QTest::addColumn<QString>("keys");
    QTest::newRow("every row") << "" << "1,2,3,4,5";
    QTest::newRow("one type") << "Kostra ver.1" << "2,4,5";
    QTest::newRow("no row") << "Varnel ver.3" << "";
}

// A list that holds only the rows' places lists them in key order, whatever index
// the file walks to find them.
void TestDataset::onDemandListInKeyOrder()
{
    QFETCH(QString, type);
    // The types alternate so that type order and key order differ: a walk by type would give
    // 2,4,5,1,3 where 1,2,3,4,5 is expected.
    for (const auto &[recId, traceType] : {std::pair{1, "Pelion ver.1"}, {2, "Kostra ver.1"}, {3, "Pelion ver.1"},
                                           {4, "Kostra ver.1"}, {5, "Kostra ver.1"}})
        addTrace(recId, QString::fromLatin1(traceType));
    if (!type.isEmpty())
        m_table->setFilter(QStringLiteral("DEVICE_TYPE = ?"), {type});
    m_table->setValuesOnDemand(true);
    m_table->open();
    QStringList keys;
    for (int row = 0; row < m_table->recordCount(); ++row)
        keys << QString::number(m_table->integerAt(row, m_table->fieldIndex(QStringLiteral("REC_ID"))));
    QTEST(keys.join(QLatin1Char(',')), "keys");
    if (!type.isEmpty())
        for (int row = 0; row < m_table->recordCount(); ++row)
            QCOMPARE(m_table->textAt(row, m_table->fieldIndex(QStringLiteral("DEVICE_TYPE"))), type);
}

void TestDataset::newRowTakesItsKeyPlace()
{
    addTrace(1, QStringLiteral("Kostra ver.1"));
    addTrace(5, QStringLiteral("Kostra ver.1"));
    m_table->open();
    m_table->append();
    // The unposted row already counts, hence 3. Once posted with key 3 it moves between keys 1 and
    // 5 to row 1 and stays current.
    QCOMPARE(m_table->recordCount(), 3);
    m_table->setValue(QStringLiteral("REC_ID"), 3);
    m_table->post();
    QCOMPARE(m_table->recNo(), 1);
    QCOMPARE(m_table->asInteger(QStringLiteral("REC_ID")), 3);
    m_table->last();
    QCOMPARE(m_table->asInteger(QStringLiteral("REC_ID")), 5);
}

// Appends one after another share their statement: a row of fewer columns, a row the
// file refuses, and a row after the list was reconnected each store exactly their own.
void TestDataset::appendsInTurnStoreTheirOwnValues()
{
    m_table->open();
    const auto append = [this](int recId, const QVariant &shift) {
        m_table->append();
        m_table->setValue(QStringLiteral("REC_ID"), recId);
        m_table->setValue(QStringLiteral("DEVICE_TYPE"), QStringLiteral("Kostra ver.1"));
        // Without a shift the field is not set at all, so the row has fewer columns than the one
        // before. It must be stored with a null there and not with the earlier row's 4.
        if (shift.isValid())
            m_table->setValue(QStringLiteral("SDVIG"), shift);
        m_table->post();
    };
    append(1, 4);
    append(2, {});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, append(2, 5)); // the number is taken
    append(3, 6);
    // A statement prepared on the old connection cannot be used after this, so the append of row 4
    // needs a new one.
    m_connection->disconnect();
    m_connection->connect();
    m_table->open();
    append(4, 7);

    QSqlQuery q(m_connection->database());
    QVERIFY(q.exec(QStringLiteral("SELECT REC_ID, SDVIG FROM master ORDER BY REC_ID")));
    QStringList stored;
    while (q.next())
        stored << q.value(0).toString() + QLatin1Char(':') + (q.value(1).isNull() ? QStringLiteral("-") : q.value(1).toString());
    // The refused 5 appears nowhere: row 2 keeps its null, shown as a dash, and row 3 has its own
    // 6.
    QCOMPARE(stored.join(u' '), QStringLiteral("1:4 2:- 3:6 4:7"));
    QCOMPARE(m_table->recordCount(), 4);
}

void TestDataset::pagedListKeepsItsRows_data()
{
    // The rows of interest are tied to the page size, so they stay on the page edges if it
    // changes. Row page - 1 ends the first page, 2 * page begins the third, and -1 stands for the
    // last row, whose number is known only in the case.
    constexpr int page = Dataset::PageRows;
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("row");
    for (const bool server : {false, true}) {
        const auto name = [server](const char *what) {
            return QByteArray(server ? "server: " : "file: ") + what;
        };
        QTest::newRow(name("first page")) << server << "" << 0;
        QTest::newRow(name("middle")) << server << "" << 2 * page + 7;
        QTest::newRow(name("last page")) << server << "" << -1;
        QTest::newRow(name("delete the first row")) << server << "delete" << 0;
        QTest::newRow(name("delete at the end of a page")) << server << "delete" << page - 1;
        QTest::newRow(name("delete at the start of a page")) << server << "delete" << 2 * page;
        QTest::newRow(name("delete the last row")) << server << "delete" << -1;
        QTest::newRow(name("append past the last")) << server << "append" << -1;
        // The new key goes right after row page - 1, so the inserted row becomes number page, the
        // first place of the second page.
        QTest::newRow(name("insert at a page edge")) << server << "insert" << page - 1;
        QTest::newRow(name("rows added behind the list")) << server << "behind" << -1;
    }
}

// A list that reads its places in pages lists every row where the whole list would,
// however it is walked (row by row both ways, by position, by bookmark), after its own
// deletions and appends at a page's edge too, on a file and on a server alike.
void TestDataset::pagedListKeepsItsRows()
{
    QFETCH(bool, server);
    QFETCH(QString, change);
    QFETCH(int, row);
    if (server)
        useServer();
    // Three full pages and a fourth with ten rows, so the last page is a partial one.
    constexpr int listed = 3 * Dataset::PageRows + 10;
    const QString type = QStringLiteral("Kostra ver.1");
    // Every other row is of the listed type, so that the list walks an index of its
    // own; the odd REC_IDs are left free for rows put between them.
    const auto insertRows = [&](int from, int to) {
        QSqlQuery q(m_connection->database());
        // One recursive statement fills the table on both backends. Number i gives REC_ID 2 * i,
        // and odd numbers get the listed type: i = 1, 3, 5 give keys 2, 6, 10, which is 4 * i + 2
        // counted from 0. The cast gives the bound start value an integer type, on which the
        // recursion can add.
        QVERIFY(q.prepare(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT CAST(? AS INTEGER) UNION ALL "
                                         "SELECT i + 1 FROM n WHERE i < ?) "
                                         "INSERT INTO master (REC_ID, DEVICE_TYPE) "
                                         "SELECT 2 * i, CASE i % 2 WHEN 1 THEN ? ELSE 'Pelion ver.1' END FROM n")));
        q.addBindValue(from);
        q.addBindValue(to);
        q.addBindValue(type);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    };
    insertRows(1, 2 * listed);
    QVector<qint64> expected;
    for (int i = 0; i < listed; ++i)
        expected << 4 * i + 2;
    Dataset &t = *m_table;
    t.setFilter(QStringLiteral("DEVICE_TYPE = ?"), {type});
    t.setValuesOnDemand(true);
    t.open();
    const int recId = t.fieldIndex(QStringLiteral("REC_ID"));
    if (row < 0)
        row = listed - 1;
    t.gotoBookmark(t.bookmarkAt(row));
    QCOMPARE(t.recNo(), row);
    if (change == QLatin1String("delete")) {
        t.remove();
        expected.removeAt(row);
    } else if (change == QLatin1String("append") || change == QLatin1String("insert")) {
        // An append takes the next key of the series, past the last listed row. An insert takes
        // the free odd key after the current row: behind key 6 comes 7, which sorts before 10.
        const qint64 key = change == QLatin1String("append") ? 4 * listed + 2 : expected[row] + 1;
        t.append();
        t.setValue(recId, key);
        t.setValue(QStringLiteral("DEVICE_TYPE"), type);
        t.post();
        row = change == QLatin1String("append") ? listed : row + 1;
        expected.insert(row, key);
        QCOMPARE(t.recNo(), row);
    } else if (change == QLatin1String("behind")) {
        // Five of these ten rows are of the listed type, yet expected is left alone: the open list
        // must go on showing its own rows and count.
        insertRows(2 * listed + 1, 2 * listed + 10); // the list is what the file held when it opened
    }
    QCOMPARE(t.recordCount(), expected.size());
    QVector<qint64> forward;
    // A next on the last row raises eof without moving, so the loop reads that row once and ends.
    // The backward walk relies on bof in the same way and prepends, so both lists compare in key
    // order.
    for (t.first(); !t.eof(); t.next())
        forward << t.asInteger(QStringLiteral("REC_ID"));
    QCOMPARE(forward, expected);
    QVector<qint64> backward;
    for (t.last(); !t.bof(); t.prior())
        backward.prepend(t.asInteger(QStringLiteral("REC_ID")));
    QCOMPARE(backward, expected);
    // Far jumps both ways, and back to rows by their bookmarks.
    for (const int at : {int(expected.size()) - 1, 0, int(expected.size()) / 2, Dataset::PageRows + 1,
                         Dataset::PageRows - 1, int(expected.size()) - 600}) {
        QCOMPARE(t.integerAt(at, recId), expected[at]);
        t.gotoBookmark(expected[at]);
        QCOMPARE(t.recNo(), at);
    }
    // A position one past the end reads as 0 and is no error.
    QCOMPARE(t.integerAt(expected.size(), recId), 0);
    // The key is one step beyond 4 * listed + 2, because the append case adds that one to the list
    // itself.
    QVERIFY(!t.bookmarkValid(4 * listed + 6)); // past the last row, added behind the list or not at all
    QVERIFY(!t.bookmarkValid(4));             // of another type
}

void TestDataset::bookmarks()
{
    addTraces(3);
    m_table->open();
    m_table->next();
    const Dataset::Bookmark mark = m_table->bookmark();
    m_table->last();
    // Empties the log, so that only the events of the jump are compared: one scroll sequence,
    // however far the jump goes.
    runScript(QStringLiteral("|"));
    m_table->gotoBookmark(mark);
    QCOMPARE(m_table->recNo(), 1);
    QCOMPARE(m_log.join(','), QStringLiteral("BeforeScroll,Change,AfterScroll"));
    // The bookmarked row is the current one here, so this delete is what makes the mark invalid.
    m_table->remove();
    QVERIFY(!m_table->bookmarkValid(mark));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->gotoBookmark(mark));
}

void TestDataset::connectionRefusesUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    // The length is given because of the zero bytes inside: 15 characters, 2 zeros and 7 more
    // characters make 24.
    QTest::newRow("not a database") << QByteArray("Standard Jet DB\0\0garbage", 24) << true;
    // SQLite itself accepts a file of no bytes as an empty database, so the refusal has to come
    // from the connection.
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestDataset::connectionRefusesUnusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString file = m_dir.filePath(QStringLiteral("other.mdb"));
    // Removes what an earlier row may have left, since the missing-file row depends on the file
    // not being there.
    QFile::remove(file);
    if (exists) {
        // The file object ends with this block, which closes the file and writes out its content
        // before the connection looks at it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    m_registry->setDbq(QStringLiteral("other"), file);
    Connection other(QStringLiteral("other"), *m_registry, QString(), {QStringLiteral("master")});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, other.connect());
    QVERIFY(!other.connected());
    QCOMPARE(QFileInfo::exists(file), exists); // never created
    // The size of a missing file is reported as 0, equal to its empty content, so one comparison
    // serves all three rows and shows that a refused file is left as it was.
    QCOMPARE(QFileInfo(file).size(), qint64(content.size()));
}

// Starts the cases with a core application only, so they run without a display. The generated moc
// code is included below because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
