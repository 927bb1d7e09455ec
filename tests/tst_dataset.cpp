#include "Connection.h"
#include "DataSource.h"
#include "DataSourceRegistry.h"
#include "DatabaseError.h"
#include "Dataset.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The dataset layer carries every reaction of the program: the events must fire in
// their order, synchronously, and suspended display updates must silence the data
// sources while the events still fire.
class TestDataset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eventOrder_data();
    void eventOrder();
    void emptyDatasetRefusesDelete();
    void refusedPostRestoresRow();
    void textForms();
    void blobsAreReadOnDemand();
    void filterBindsItsValue();
    void newRowTakesItsKeyPlace();
    void bookmarks();
    void connectionRefusesUnusableFiles_data();
    void connectionRefusesUnusableFiles();

private:
    void addTrace(int recId, const QString &type, int shift = 0);
    QString run(const QString &script);

    QTemporaryDir m_dir;
    std::unique_ptr<DataSourceRegistry> m_registry;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_table;
    std::unique_ptr<DataSource> m_source;
    QStringList m_log;
};

void TestDataset::init()
{
    const QString file = m_dir.filePath(QStringLiteral("data.mdb"));
    QFile::remove(file);
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_PRISTINE_DIR "/vlm40_data.mdb"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    m_registry = std::make_unique<DataSourceRegistry>(m_dir.filePath(QStringLiteral("odbc.ini")));
    m_connection = std::make_unique<Connection>(QStringLiteral("vlm40_data"), *m_registry, file,
                                                QStringList{QStringLiteral("master")});
    m_connection->connect();
    m_table = std::make_unique<Dataset>(*m_connection, QStringLiteral("t_master"));
    m_table->setTableName(QStringLiteral("master"));
    m_table->setFieldDecimals(QStringLiteral("SPEED"), 3);
    m_source = std::make_unique<DataSource>(QStringLiteral("ds_master"), m_table.get());
    m_log.clear();
    Dataset &t = *m_table;
    t.afterOpen = [this](Dataset &) { m_log << QStringLiteral("AfterOpen"); };
    t.beforeScroll = [this](Dataset &) { m_log << QStringLiteral("BeforeScroll"); };
    t.afterScroll = [this](Dataset &) { m_log << QStringLiteral("AfterScroll"); };
    t.afterInsert = [this](Dataset &) { m_log << QStringLiteral("AfterInsert"); };
    t.beforeEdit = [this](Dataset &) { m_log << QStringLiteral("BeforeEdit"); };
    t.beforePost = [this](Dataset &d) {
        m_log << QStringLiteral("BeforePost");
        return d.asInteger(QStringLiteral("SDVIG")) >= 0;
    };
    t.afterPost = [this](Dataset &) { m_log << QStringLiteral("AfterPost"); };
    t.afterDelete = [this](Dataset &) { m_log << QStringLiteral("AfterDelete"); };
    t.afterClose = [this](Dataset &) { m_log << QStringLiteral("AfterClose"); };
    m_source->onDataChange = [this](DataSource &, int field) {
        m_log << (field < 0 ? QStringLiteral("Change") : QStringLiteral("Change:") + m_table->fieldName(field));
    };
    connect(m_source.get(), &DataSource::stateChanged, this, [this] { m_log << QStringLiteral("State"); });
}

void TestDataset::cleanup()
{
    m_source.reset();
    m_table.reset();
    m_connection.reset();
    m_registry.reset();
}

void TestDataset::addTrace(int recId, const QString &type, int shift)
{
    QSqlQuery q(m_connection->database());
    q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, MEMO, SCALE, SPEED, DATE, SDVIG, DEVICE_TYPE, POINTS) "
                             "VALUES (?, 0, ?, 62.5, 1.5, '1.2.2026 3:04:05', ?, ?, ?)"));
    q.addBindValue(recId);
    q.addBindValue(QStringLiteral("trace %1").arg(recId));
    q.addBindValue(shift);
    q.addBindValue(type);
    q.addBindValue(QByteArray(8, char(recId)));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Runs a comma-separated script of operations and returns the events it fired.
QString TestDataset::run(const QString &script)
{
    Dataset &t = *m_table;
    for (const QString &op : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (op == QLatin1String("open")) t.open();
        else if (op == QLatin1String("first")) t.first();
        else if (op == QLatin1String("last")) t.last();
        else if (op == QLatin1String("next")) t.next();
        else if (op == QLatin1String("prior")) t.prior();
        else if (op == QLatin1String("append")) t.append();
        else if (op == QLatin1String("edit")) t.edit();
        else if (op == QLatin1String("shift")) t.setValue(QStringLiteral("SDVIG"), 7);
        else if (op == QLatin1String("badshift")) t.setValue(QStringLiteral("SDVIG"), -1);
        else if (op == QLatin1String("first-key")) t.setValue(QStringLiteral("REC_ID"), 0); // sorts before row 1
        else if (op == QLatin1String("post")) t.post();
        else if (op == QLatin1String("cancel")) t.cancel();
        else if (op == QLatin1String("delete")) t.remove();
        else if (op == QLatin1String("close")) t.close();
        else if (op == QLatin1String("disable")) t.disableControls();
        else if (op == QLatin1String("enable")) t.enableControls();
        else if (op == QLatin1String("|")) m_log.clear(); // only what follows counts
        else qFatal("unknown operation %s", qPrintable(op));
    }
    return m_log.join(QLatin1Char(','));
}

void TestDataset::eventOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("bofEof");

    QTest::newRow("open") << 3 << "open" << "AfterOpen,State,Change,AfterScroll" << 0 << "B";
    QTest::newRow("open empty") << 0 << "open" << "AfterOpen,State,Change,AfterScroll" << -1 << "BE";
    QTest::newRow("next") << 3 << "open,|,next" << "BeforeScroll,Change,AfterScroll" << 1 << "";
    QTest::newRow("next on last") << 2 << "open,next,|,next" << "BeforeScroll,Change,AfterScroll" << 1 << "E";
    QTest::newRow("prior on first") << 2 << "open,|,prior" << "BeforeScroll,Change,AfterScroll" << 0 << "B";
    QTest::newRow("last") << 3 << "open,|,last" << "BeforeScroll,Change,AfterScroll" << 2 << "E";
    QTest::newRow("first") << 3 << "open,last,|,first" << "BeforeScroll,Change,AfterScroll" << 0 << "B";
    QTest::newRow("append") << 2 << "open,|,append" << "BeforeScroll,State,Change,AfterInsert,AfterScroll" << 2 << "";
    QTest::newRow("edit and post") << 2 << "open,|,edit,shift,post"
                                   << "BeforeEdit,State,Change:SDVIG,BeforePost,State,Change,AfterPost" << 0 << "B";
    QTest::newRow("refused post cancels") << 2 << "open,|,edit,badshift,post"
                                          << "BeforeEdit,State,Change:SDVIG,BeforePost,State,Change" << 0 << "B";
    QTest::newRow("move posts pending edit") << 2 << "open,edit,shift,|,next"
                                             << "BeforePost,State,Change,AfterPost,BeforeScroll,Change,AfterScroll" << 1 << "";
    QTest::newRow("append posts pending edit") << 1 << "open,edit,shift,|,append"
                                               << "BeforePost,State,Change,AfterPost,BeforeScroll,State,Change,AfterInsert,AfterScroll"
                                               << 1 << "";
    QTest::newRow("next after an append that sorts first") << 2 << "open,next,append,first-key,|,next"
        << "BeforePost,State,Change,AfterPost,BeforeScroll,Change,AfterScroll" << 1 << "";
    QTest::newRow("cancel") << 1 << "open,edit,shift,|,cancel" << "State,Change" << 0 << "B";
    QTest::newRow("cancel append") << 2 << "open,next,append,|,cancel" << "State,Change" << 1 << "";
    QTest::newRow("delete") << 3 << "open,next,|,delete" << "BeforeScroll,Change,AfterDelete,AfterScroll" << 1 << "";
    QTest::newRow("delete last row") << 2 << "open,last,|,delete" << "BeforeScroll,Change,AfterDelete,AfterScroll" << 0 << "";
    QTest::newRow("delete only row") << 1 << "open,|,delete" << "BeforeScroll,Change,AfterDelete,AfterScroll" << -1 << "BE";
    QTest::newRow("suspended walk") << 3 << "open,|,disable,next,next,enable"
                                    << "BeforeScroll,AfterScroll,BeforeScroll,AfterScroll,State,Change" << 2 << "";
    QTest::newRow("suspended edit") << 2 << "open,|,disable,edit,shift,post,enable"
                                    << "BeforeEdit,BeforePost,AfterPost,State,Change" << 0 << "B";
    QTest::newRow("nested suspension") << 3 << "open,|,disable,disable,next,enable,next,enable"
                                       << "BeforeScroll,AfterScroll,BeforeScroll,AfterScroll,State,Change" << 2 << "";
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
    for (int i = 1; i <= rows; ++i)
        addTrace(i, QStringLiteral("Kostra ver.1"));
    QCOMPARE(run(script), events);
    QCOMPARE(m_table->recNo(), recNo);
    QCOMPARE(QString(m_table->bof() ? "B" : "") + (m_table->eof() ? "E" : ""), bofEof);
}

void TestDataset::emptyDatasetRefusesDelete()
{
    run(QStringLiteral("open,|"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->remove());
    QCOMPARE(m_log, QStringList());
    QCOMPARE(m_table->state(), Dataset::State::Browse);
}

void TestDataset::refusedPostRestoresRow()
{
    addTrace(1, QStringLiteral("Kostra ver.1"), 4);
    run(QStringLiteral("open,edit,badshift,post"));
    QCOMPARE(m_table->asInteger(QStringLiteral("SDVIG")), 4);
    m_table->close();
    m_table->open();
    QCOMPARE(m_table->asInteger(QStringLiteral("SDVIG")), 4);

    // A refused new row disappears.
    run(QStringLiteral("append,badshift,post"));
    QCOMPARE(m_table->recordCount(), 1);
}

void TestDataset::textForms()
{
    addTrace(1, QStringLiteral("Pelion ver.1"));
    m_table->open();
    QCOMPARE(m_table->asString(QStringLiteral("SCALE")), QStringLiteral("62,5"));
    QCOMPARE(m_table->asString(QStringLiteral("SPEED")), QStringLiteral("1,500"));
    QCOMPARE(m_table->asString(QStringLiteral("DATE")), QStringLiteral("1.2.2026 3:04:05"));
    QCOMPARE(m_table->asString(QStringLiteral("PICTURE")), QStringLiteral("False"));
    QCOMPARE(m_table->asString(QStringLiteral("ZOOM_L")), QString());

    m_table->edit();
    m_table->setAsString(QStringLiteral("SPEED"), QStringLiteral("2,25"));
    m_table->setAsString(QStringLiteral("PICTURE"), QStringLiteral("True"));
    QVERIFY_THROWS_EXCEPTION(std::exception, m_table->setAsString(QStringLiteral("SDVIG"), QStringLiteral("x")));
    m_table->post();
    m_table->close();
    m_table->open();
    QCOMPARE(m_table->asString(QStringLiteral("SPEED")), QStringLiteral("2,250"));
    QVERIFY(m_table->asBoolean(QStringLiteral("PICTURE")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->value(QStringLiteral("NO_SUCH")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->setValue(QStringLiteral("SDVIG"), 1));
}

void TestDataset::blobsAreReadOnDemand()
{
    addTrace(1, QStringLiteral("Kostra ver.1"));
    m_table->open();
    const int points = m_table->fieldIndex(QStringLiteral("POINTS"));
    QVERIFY(m_table->valueAt(0, points).isNull()); // not held in memory
    QCOMPARE(m_table->asBytes(points), QByteArray(8, char(1)));

    const QByteArray samples("\x80\x7f\x00\x01", 4);
    m_table->edit();
    m_table->setValue(points, samples);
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

    m_table->setFilter(QStringLiteral("DEVICE_TYPE = ?"), {QStringLiteral("x' OR '1'='1")});
    m_table->open();
    QCOMPARE(m_table->recordCount(), 0);
    m_table->close();

    // A filter without its value is an error, not every row.
    m_table->setFilter(QStringLiteral("DEVICE_TYPE = "));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->open());
    QVERIFY(!m_table->active());
}

void TestDataset::newRowTakesItsKeyPlace()
{
    addTrace(1, QStringLiteral("Kostra ver.1"));
    addTrace(5, QStringLiteral("Kostra ver.1"));
    m_table->open();
    m_table->append();
    QCOMPARE(m_table->recordCount(), 3);
    m_table->setValue(QStringLiteral("REC_ID"), 3);
    m_table->post();
    QCOMPARE(m_table->recNo(), 1);
    QCOMPARE(m_table->asInteger(QStringLiteral("REC_ID")), 3);
    m_table->last();
    QCOMPARE(m_table->asInteger(QStringLiteral("REC_ID")), 5);
}

void TestDataset::bookmarks()
{
    for (int i = 1; i <= 3; ++i)
        addTrace(i, QStringLiteral("Kostra ver.1"));
    m_table->open();
    m_table->next();
    const Dataset::Bookmark mark = m_table->bookmark();
    m_table->last();
    run(QStringLiteral("|"));
    m_table->gotoBookmark(mark);
    QCOMPARE(m_table->recNo(), 1);
    QCOMPARE(m_log.join(','), QStringLiteral("BeforeScroll,Change,AfterScroll"));
    m_table->remove();
    QVERIFY(!m_table->bookmarkValid(mark));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_table->gotoBookmark(mark));
}

void TestDataset::connectionRefusesUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a database") << QByteArray("Standard Jet DB\0\0garbage", 24) << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestDataset::connectionRefusesUnusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString file = m_dir.filePath(QStringLiteral("other.mdb"));
    QFile::remove(file);
    if (exists) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    m_registry->setDbq(QStringLiteral("other"), file);
    Connection other(QStringLiteral("other"), *m_registry, QString(), {QStringLiteral("master")});
    QVERIFY_THROWS_EXCEPTION(DatabaseError, other.connect());
    QVERIFY(!other.connected());
    QCOMPARE(QFileInfo::exists(file), exists); // never created
    QCOMPARE(QFileInfo(file).size(), qint64(content.size()));
}

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
