/*
 * Tests how the replies of an instrument become database rows. Each test lets start() write the
 * chosen device type and launch the program, queues command strings with prepared reply bytes, and
 * calls Form2->job.Run(). It then reads the outcome through the tables of DataModule1, a separate
 * database connection, or the messages kept by the program's responder. Form1, Form2 and
 * DataModule1 are globals used here only after start(), so whatever the program has to find at
 * launch is put in place before that call. The error tests catch what Run() throws and check its
 * text.
 */
#include "Chart.h"
#include "Connect_ref.h"
#include "DataSourceRegistry.h"
#include "DatabaseError.h"
#include "PgServer.h"
#include "ServerArchive.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "TraceCharts.h"
#include "Program.h"
#include "RecordImages.h"
#include "ScratchProgram.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QLineEdit>
#include <QPrinter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The transfer job storing the replies of a transfer.
class TestExecutionCom : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds init() and cleanup() by their names and runs them around every test function
    // and every data row, so each case gets its own ScratchProgram.
    void init();
    void cleanup();
    void storesTraces();
    void storesRowsWithoutRangeOrVelocity();
    void varnelSlots();
    void kostraListReplacesTheList();
    void listNotDecodingIsRefused_data();
    void listNotDecodingIsRefused();
    void kuTableReplacesTheTable();
    void writesOnlyStoreNothingButReconnect();
    void databaseErrorStopsWithoutHalfRow();
    void busyDatabaseStaysBusy();
    void serverStoppedMidTransfer();

private:
    void start(const QString &type);
    void queue(const QString &command, const QByteArray &bytes);
    QStringList column(Dataset &d, const QString &field) const;
    // Owned here and replaced for each case. Some tests write to its database before start(), so
    // the object has to exist ahead of the launch.
    std::unique_ptr<ScratchProgram> p;
};

void TestExecutionCom::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestExecutionCom::cleanup()
{
    // Dropped here so that the old program is gone before init() builds the next one; the
    // assignment in init() alone would construct the new one while the old still lived.
    p.reset();
}

// Kept apart from init() because some tests first add a trace, a trigger or a server entry that
// the program has to meet at launch. The settings go first for the same reason: the type decides
// which traces the main list shows.
void TestExecutionCom::start(const QString &type)
{
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    p->start();
    // Drops whatever the launch left in the job, so that Run() handles just what the test queues
    // and the counts in its messages can be checked exactly.
    Form2->job.commands.clear();
}

// A command is four pairs of hex digits: 02010304 reads (02) a trace (01) with number 3 from
// device type 4. In the second pair 02 stands for the velocity-factor table and 04 for the trace
// list. The command list takes over the reply buffer, so a test keeps no pointer to it.
void TestExecutionCom::queue(const QString &command, const QByteArray &bytes)
{
    auto data = std::make_unique<dynamicArr>();
    data->bytes = bytes;
    Form2->job.commands.append(command, std::move(data));
}

// The text of one field in each row, top to bottom. An empty table gives an empty list, so
// comparing the result checks the number of rows as well as their contents.
QStringList TestExecutionCom::column(Dataset &d, const QString &field) const
{
    QStringList values;
    for (int row = 0; row < d.recordCount(); ++row)
        values << d.textAt(row, d.fieldIndex(field));
    return values;
}

void TestExecutionCom::storesTraces()
{
    // Row 7 exists beforehand and belongs to another type: the new ids go on at 8, while the
    // Kostra-2 list starts out empty.
    ScratchProgram::addTrace(p->defaultDb(), 7, QStringLiteral("Varnel ver.3"));
    start(QStringLiteral("Kostra-2 ver.2"));
    TDataModule1 &dm = *DataModule1;
    QCOMPARE(dm.MasterCount, 0);
    // The record holds number 0x0105 = 261 while the command says 3; BANK_NUM is expected to be
    // 261, so it comes from the record. The range codes 0 and 9 turn into 60 and 50400 in SCALE.
    queue(QStringLiteral("02010304"), RecordImages::Kostra(0x0105, 0, 240));
    queue(QStringLiteral("02010404"), QByteArray(1, '\xFE')); // "nothing to send": no row
    queue(QStringLiteral("02010504"), RecordImages::Kostra(9, 9, 50400));
    // The first pair is 03, not a read, so this reply makes no row and is not counted. The five
    // reads are numbers 3, 4, 5, 8 and 9.
    queue(QStringLiteral("03010604"), QByteArray(600, '\x01'));
    queue(QStringLiteral("02010805"), RecordImages::Kostra(1, 0, 240)); // a type that sends no records
    queue(QStringLiteral("0201090A"), RecordImages::Kostra(1, 0, 240)); // read as type 10, as the exchange reads it
    Form2->job.Run();

    // Four rows are added, but two of them have other types; those and the old row 7 are in the
    // table without being in this list.
    QCOMPARE(dm.MasterCount, 2);
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    QCOMPARE(column(dm.t_master, QStringLiteral("REC_ID")), (QStringList{"8", "9"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("BANK_NUM")), (QStringList{"261", "9"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("SCALE")), (QStringList{"60", "50400"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("MEMO")), (QStringList{"Линия", "Линия"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("SPEED")), (QStringList{"1,500", "1,500"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("DATE")), (QStringList{"5.3.9 10:7:3", "5.3.9 10:7:3"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("PICTURE")), (QStringList{"False", "False"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("SDVIG")), (QStringList{"0", "0"}));
    dm.t_master.last();
    QCOMPARE(dm.t_master.asBytes(QStringLiteral("POINTS")), RecordImages::Kostra(9, 9, 50400));
    // The storing frame leaves the append table as it found it.
    QVERIFY(!dm.t_master2.controlsDisabled());
    QCOMPARE(dm.t_master2.state(), Dataset::State::Browse);
    // The list draws the current trace.
    dm.t_master.first();
    QVERIFY(mainChild<Chart>("TDBChart1")->pointCount(MainSeries::Trace) > 0);
    // The read that brought nothing is named.
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("Сохранено 4 из 5 рефлектограмм; не сохранены: № рефл. 4 (ответ прибора короче записи)."));
    // The records of types without a layout leave rows with their numbers only.
    dm.t_master2.last();
    // Walks backwards from the last row, id 11 and then 10. BANK_NUM is the command's 9 and 8
    // although both records carry 1: without a layout the number inside the record is not read.
    for (const char *numbers : {"11 9", "10 8"}) {
        const QStringList recAndBank = QString::fromLatin1(numbers).split(u' ');
        QCOMPARE(dm.t_master2.asString(QStringLiteral("REC_ID")), recAndBank[0]);
        QCOMPARE(dm.t_master2.asString(QStringLiteral("BANK_NUM")), recAndBank[1]);
        QCOMPARE(dm.t_master2.asString(QStringLiteral("DEVICE_TYPE")), QString());
        QCOMPARE(dm.t_master2.asString(QStringLiteral("POINTS")), QString());
        dm.t_master2.prior();
    }
}

// Codes past their tables and a velocity code of 0 leave fields empty; the row is
// still listed, drawn (at the reference velocity factor) and printed.
void TestExecutionCom::storesRowsWithoutRangeOrVelocity()
{
    start(QStringLiteral("Varnel ver.4"));
    TDataModule1 &dm = *DataModule1;
    // Varnel range codes end at 7, so 9 has no range; the last argument is the velocity code 0.
    QByteArray record = RecordImages::Varnel(1, 9, 0);
    record[251] = 2; // the magnifier on, with no zoom factor for the code
    queue(QStringLiteral("02010001"), record);
    Form2->job.Run();

    QCOMPARE(dm.MasterCount, 1);
    QCOMPARE(dm.t_master.asString(QStringLiteral("SCALE")), QString());
    QCOMPARE(dm.t_master.asString(QStringLiteral("SPEED")), QString());
    QCOMPARE(dm.t_master.asString(QStringLiteral("START_PLAN")), QString());
    QCOMPARE(dm.t_master.asString(QStringLiteral("ZOOM_L")), QStringLiteral("1"));
    // SPEED stays empty in the stored row, while the edit field shows the reference factor used
    // for drawing.
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), QStringLiteral("1,500"));
    Form1->RedrawTraces(3);
    // The folder is deleted together with this object, so the size of the report has to be checked
    // before the function ends.
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("report.pdf")));
    Tform_print::setUpPage(printer);
    form_print->print(printer);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("report.pdf"))).size() > 0);
    QVERIFY(p->responder.shown.isEmpty());
}

void TestExecutionCom::varnelSlots()
{
    start(QStringLiteral("Varnel-2 ver.5"));
    // A Varnel list is read slot by slot, so one full reading is 100 commands. Slots 0 to 2 carry
    // range codes 0 to 2; 0xFF in the others marks a slot without a trace and yields no row.
    for (int slot = 0; slot < 100; ++slot)
        queue(MakeCommand(2, 4, slot, 2),
              RecordImages::Varnel(2, slot < 3 ? slot : 0xFF, 100));
    Form2->job.Run();
    Dataset &list = DataModule1->t_refl_list;
    // Row ids start at 1 and slot numbers at 0: slot 2 becomes row 3 with BANK_NUM 2 and range
    // 1000.
    QCOMPARE(column(list, QStringLiteral("REC_ID_LIST")), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(list, QStringLiteral("BANK_NUM")), (QStringList{"0", "1", "2"}));
    QCOMPARE(column(list, QStringLiteral("SCALE")), (QStringList{"250", "500", "1000"}));
    QCOMPARE(column(list, QStringLiteral("MEMO")), (QStringList{"Кабель 1", "Кабель 1", "Кабель 1"}));
    QCOMPARE(column(list, QStringLiteral("DATE")).value(0), QStringLiteral("05.03.09 00:00:00"));
    QCOMPARE(column(list, QStringLiteral("PICTURE")).value(0), QStringLiteral("False"));
}

void TestExecutionCom::kostraListReplacesTheList()
{
    start(QStringLiteral("Kostra ver.1"));
    // An earlier reading, and a list too short for one entry: the table is emptied.
    QByteArray earlier(108, '\x01');
    // An entry takes 54 bytes, so 108 bytes hold two. Byte 1 of an entry is its number; this gives
    // the second entry number 2 beside the first one's 1.
    earlier[54 + 1] = 2;
    queue(QStringLiteral("02040003"), earlier);
    // One byte short of an entry. It is queued second, so its empty result is the one that
    // remains.
    queue(QStringLiteral("02040003"), QByteArray(53, '\x01'));
    Form2->job.Run();
    Dataset &list = DataModule1->t_refl_list;
    QCOMPARE(list.recordCount(), 0);

    // Removes the two earlier readings, so that the next run works on the new reply alone.
    Form2->job.commands.clear();
    QByteArray reply(108, '\0');
    // First entry: number 4 at byte 1, range code 9 (48000) at byte 46, and day, month and year 1,
    // 2, 81 at bytes 48 to 50, shown as 1.2.1981. The bytes left at zero give the empty memo and
    // the time 0:0:0.
    reply[1] = 4;
    reply[46] = 9;
    reply[48] = 1;
    reply[49] = 2;
    reply[50] = 81;
    // Second entry, its offsets counted from 54: number 5, and a memo from byte 2 that ends at the
    // first zero. Its range code stays 0, which is 60.
    reply[54 + 1] = 5;
    reply.replace(54 + 2, 3, "abc");
    reply.replace(54 + 48, 3, QByteArray("\x1F\x0C\x09", 3));
    queue(QStringLiteral("02040003"), reply);
    Form2->job.Run();
    QCOMPARE(column(list, QStringLiteral("REC_ID_LIST")), (QStringList{"1", "2"}));
    QCOMPARE(column(list, QStringLiteral("BANK_NUM")), (QStringList{"4", "5"}));
    QCOMPARE(column(list, QStringLiteral("MEMO")), (QStringList{"", "abc"}));
    QCOMPARE(column(list, QStringLiteral("SCALE")), (QStringList{"48000", "60"}));
    QCOMPARE(column(list, QStringLiteral("DATE")).value(0), QStringLiteral("1.2.1981 0:0:0"));
}

void TestExecutionCom::listNotDecodingIsRefused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("randomList"); // else 100 slots, one of them of random bytes
    QTest::newRow("Kostra list of 255 packets of random bytes") << "Kostra-2 ver.2" << true;
    QTest::newRow("Varnel slots, one of random bytes") << "Varnel-2 ver.5" << false;
}

// A reply that is not a list stores no row of it, and says so once; the rest of the
// run is stored.
void TestExecutionCom::listNotDecodingIsRefused()
{
    QFETCH(QString, type);
    QFETCH(bool, randomList);
    start(type);
    // 255 packets of 1015 bytes, 258825 in all. The fixed seed gives the same bytes on every run,
    // which matters because the expected message names the entry that fails.
    QByteArray random(255 * 1015, '\0');
    QRandomGenerator generator(7);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    if (randomList) {
        // A valid velocity table ahead of the bad list: its single entry must stay stored, since
        // refusing the list does not undo the other replies.
        QByteArray ku(20, '\0');
        ku[18] = char(150);
        queue(QStringLiteral("02020004"), ku);
        queue(QStringLiteral("02040004"), random);
    } else {
        for (int slot = 0; slot < 100; ++slot) {
            QByteArray reply = RecordImages::Varnel(2, slot < 3 ? slot : 0xFF, 100);
            // The damaged reply has the right length, so only its contents can give it away. Slots
            // 0 to 2 are good, yet the list must end up without any row.
            if (slot == 40)
                reply = random.left(reply.size());
            queue(MakeCommand(2, 4, slot, 2), reply);
        }
    }
    // A good trace queued behind the list shows that the run goes on after the refusal.
    queue(MakeCommand(2, 1, 3, randomList ? 4 : 2),
          randomList ? RecordImages::Kostra(3, 0, 240) : RecordImages::Varnel(2, 0, 100));
    Form2->job.Run();
    QCOMPARE(DataModule1->t_refl_list.recordCount(), 0);
    QCOMPARE(DataModule1->t_ku_list_temp.recordCount(), randomList ? 1 : 0);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    QCOMPARE(p->responder.shown.size(), 1);
    const Messages::Shown &told = p->responder.shown[0];
    QCOMPARE(told.kind, Messages::Kind::Warning);
    QVERIFY2(told.text.startsWith(QStringLiteral("Список рефлектограмм прибора не сохранён: ответ прибора не похож на "
                                                 "список (%1")
                                      .arg(randomList ? QStringLiteral("запись 1: ") : QStringLiteral("ячейка 40: "))),
             qPrintable(told.text));
}

void TestExecutionCom::kuTableReplacesTheTable()
{
    start(QStringLiteral("Kostra-2 ver.2"));
    // Builds one 20-byte entry: the name from byte 2, the raw factor in bytes 18 and 19 with the
    // low byte first, so 1500 (0x05DC) is stored as DC 05. A name has to fit into the 16 bytes
    // between, or the factor overwrites its end.
    auto entry = [](const QByteArray &name, int raw) {
        QByteArray e(20, '\0');
        e[0] = 2;
        e.replace(2, name.size(), name);
        e[18] = char(raw & 0xFF);
        e[19] = char(raw >> 8);
        return e;
    };
    // The first reading has as many entries as the second, so the ids 1 to 3 below show that the
    // numbering starts again instead of going on at 4.
    queue(QStringLiteral("02020004"), entry("old", 150).repeated(3));
    Form2->job.Run();
    Form2->job.commands.clear();
    queue(QStringLiteral("02020004"), entry("ААШв", 999) + entry("RK-75", 1500) + entry("RK-50", 1234));
    Form2->job.Run();
    Dataset &table = DataModule1->t_ku_list_temp;
    QCOMPARE(column(table, QStringLiteral("NUM_ID")), (QStringList{"1", "2", "3"}));
    // 999 becomes 9,990 but 1500 becomes 1,500: the three-digit raw value counts hundredths, the
    // four-digit ones thousandths.
    QCOMPARE(column(table, QStringLiteral("value_ku")), (QStringList{"9,990", "1,500", "1,234"}));
    QCOMPARE(column(table, QStringLiteral("name_ku")).value(1), QStringLiteral("RK-75"));
    QCOMPARE(column(table, QStringLiteral("picture")), (QStringList{"False", "False", "False"}));
    // Stored as the single nearest each decimal value, compared exactly.
    QList<double> stored;
    {
        // The inner block ends the query and the connection object before removeDatabase(); Qt
        // warns that the connection is still in use if one of them is alive by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ku"));
        db.setDatabaseName(p->path(QStringLiteral("Data/vlm40_list.mdb")));
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("SELECT value_ku FROM list_ku_dev ORDER BY NUM_ID"), db);
        while (q.next())
            stored << q.value(0).toDouble();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ku"));
    const QList<double> expected{9.989999771118164, 1.5, 1.2339999675750732};
    // Uses == because QCOMPARE accepts doubles that differ very slightly. 17 digits are enough to
    // tell any two doubles apart in the failure text.
    QVERIFY2(stored == expected, qPrintable(QString::number(stored.value(0), 'g', 17) + u' '
                                            + QString::number(stored.value(1), 'g', 17) + u' '
                                            + QString::number(stored.value(2), 'g', 17)));
}

void TestExecutionCom::writesOnlyStoreNothingButReconnect()
{
    start(QStringLiteral("Kostra ver.1"));
    // None of these commands begins with 02, so their replies must not reach a table, even where
    // they hold a well-formed record.
    queue(QStringLiteral("03010003"), RecordImages::Kostra(1, 0, 240));
    queue(QStringLiteral("03020003"), QByteArray(40, '\x01'));
    queue(QStringLiteral("04010003"), RecordImages::Kostra(1, 0, 240));
    // A row that only a reconnection brings into the list.
    ScratchProgram::addTrace(p->defaultDb(), 3, QStringLiteral("Kostra ver.1"));
    // The list was filled at launch, before the row was added, so it still counts 0 until Run()
    // has it opened again.
    QCOMPARE(DataModule1->MasterCount, 0);
    Form2->job.Run();
    QCOMPARE(DataModule1->MasterCount, 1);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    QCOMPARE(DataModule1->t_refl_list.recordCount(), 0);
    QCOMPARE(DataModule1->t_ku_list_temp.recordCount(), 0);
}

void TestExecutionCom::databaseErrorStopsWithoutHalfRow()
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
        db.setDatabaseName(p->defaultDb());
        QVERIFY(db.open());
        // The trigger is kept in the database file, so it fires for the program's own connection
        // too. Refusing only number 5 puts the failure between two good records.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON master WHEN NEW.BANK_NUM = 5 "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
    start(QStringLiteral("Kostra ver.1"));
    TDataModule1 &dm = *DataModule1;
    for (int bank : {4, 5, 6})
        queue(MakeCommand(2, 1, bank, 3), RecordImages::Kostra(bank, 0, 240));
    // Stays empty if Run() throws nothing, and the comparison of the text then fails.
    QString told;
    try {
        Form2->job.Run();
    } catch (const DatabaseError &e) {
        told = e.message();
    }
    // How many were stored and which were not, then the error.
    QVERIFY2(told.startsWith(QStringLiteral("Сохранено 1 из 3 рефлектограмм; не сохранены: № рефл. 5, № рефл. 6.\n"
                                            "Запись остановлена ошибкой базы данных: ")),
             qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("refused")), qPrintable(told));
    // The first row is stored, the refused one cancelled, the rest not stored; the
    // lists are opened again, so the main list shows the stored one.
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    QCOMPARE(dm.t_master2.recordCount(), 1);
    QCOMPARE(dm.t_master2.state(), Dataset::State::Browse);
    QVERIFY(!dm.t_master2.controlsDisabled());
    QCOMPARE(dm.MasterCount, 1);
    QCOMPARE(column(dm.t_master, QStringLiteral("BANK_NUM")), QStringList{QStringLiteral("4")});
}

// The archive's server stops as a crash would while a transfer stores its traces:
// the traces stored before stay, the next is not stored at all, the message says how
// many were stored and why the rest were not, and only the stored traces are told
// done, so that their rows alone lose their ticks.
void TestExecutionCom::serverStoppedMidTransfer()
{
    PgServer server; // for this case alone: the others need none
    QVERIFY2(server.running(), qPrintable(server.problem()));
    QVERIFY(server.createDatabase(QStringLiteral("transfer")));
    const ServerPlace place = server.placeOf(QStringLiteral("transfer"));
    const ArchiveOutcome made = InitArchive(place, QString());
    QVERIFY2(made.ok, qPrintable(made.text));
    // Has to be registered before start(), since the program opens its archive at launch. The
    // isServer() check below makes sure that the test does not run on the local file unnoticed.
    DataSourceRegistry(p->registryPath()).setServer(QStringLiteral("vlm40_data"), place);
    start(QStringLiteral("Kostra ver.1"));
    QVERIFY(DataModule1->traceConnection().isServer());
    for (int bank : {4, 5, 6})
        queue(MakeCommand(2, 1, bank, 3), RecordImages::Kostra(bank, 0, 240));
    QList<int> done;
    QString told;
    try {
        // Run() reports the position of a stored trace to this callback. Stopping the server at
        // the first report places the failure after trace 4 and before trace 5. QVERIFY returns
        // from the lambda here, not from the test.
        Form2->job.Run([&](int position) {
            done << position;
            if (done.size() == 1)
                QVERIFY(server.stopImmediately());
        });
    } catch (const DatabaseError &e) {
        told = e.message();
    }
    QVERIFY2(told.startsWith(QStringLiteral("Сохранено 1 из 3 рефлектограмм; не сохранены: № рефл. 5, № рефл. 6.\n"
                                            "Запись остановлена ошибкой базы данных: Не удалось подключиться к архиву на "
                                            "сервере «%1/transfer»: сервер не отвечает")
                                 .arg(server.socketFolder())),
             qPrintable(told));
    // Positions count from 0 in the order of the queue, so 0 is the trace with number 4.
    QCOMPARE(done, QList<int>{0});

    // The server is started again to see what survived on disk: one row, whose smallest and
    // largest number are both 4.
    QVERIFY(server.start());
    {
        QSqlDatabase db = server.open(QStringLiteral("transferred"), QStringLiteral("transfer"));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), min(bank_num), max(bank_num) FROM master")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 4);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("transferred"));
}

void TestExecutionCom::busyDatabaseStaysBusy()
{
    // The launch comes before the lock is taken, so that it is Run() that meets the lock.
    start(QStringLiteral("Kostra ver.1"));
    for (int bank : {4, 5})
        queue(MakeCommand(2, 1, bank, 3), RecordImages::Kostra(bank, 0, 240));
    QString told;
    bool busy = false;
    {
        // Another program holds the file while the traces are stored, and while the
        // lists are opened again after the error: the first error is the one told.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(p->defaultDb());
        QVERIFY(holder.open());
        QSqlQuery hold(holder);
        // An exclusive SQLite transaction keeps other connections from writing until it ends, so
        // not even the first trace can be stored: 0 of 2.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        try {
            Form2->job.Run();
        } catch (const DatabaseBusy &e) {
            // Run() puts its own count in front of the message but must still throw a
            // DatabaseBusy. A plain DatabaseError, even with the same text, leaves busy false and
            // fails the test.
            busy = true;
            told = e.message();
        } catch (const DatabaseError &e) {
            told = e.message();
        }
        hold.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QVERIFY2(busy, qPrintable(told));
    QVERIFY2(told.startsWith(QStringLiteral("Сохранено 0 из 2 рефлектограмм; не сохранены: № рефл. 4, № рефл. 5.\n"
                                            "Запись остановлена ошибкой базы данных: ")),
             qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("база данных занята другой программой")), qPrintable(told));
}

VELMAR_TEST_MAIN(TestExecutionCom)
#include "tst_executioncom.moc"
