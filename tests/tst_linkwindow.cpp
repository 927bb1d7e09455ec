/*
 * Runs the link window Form2 against an emulated instrument and follows traces and velocity
 * factors both ways between the program's database and the instrument's memory. start makes the
 * emulator first, since its settings name the device the program will open, then starts the
 * program and begins recording the result of each exchange. inLinkWindow opens the window, waits
 * for its own first reading and runs the test's actions inside it. Afterwards the tests compare
 * the recorded results, the queued commands, the dataset columns and, once the emulator has quit,
 * the memory file it leaves.
 */
#include "Chart.h"
#include "Connect_ref.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "EmulatorLink.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "InstrumentMemory.h"
#include "LinkWindowRun.h"
#include "MainWindow.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "TraceCharts.h"
#include "Velmar21.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

// The device link window end to end: the main window's link command shows it, the
// emulator plays the instrument over a pseudo-terminal, and what the window queues,
// sends and stores is read back from the lists and from the emulator's memory file.
class TestLinkWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showingKostraReadsBothLists();
    void showingVarnelReadsEverySlot();
    void typeChangeSwitchesTheFamily();
    void readingTickedTraces();
    void storeStoppedPartWayKeepsTheRestTicked();
    void writingKostraTraces();
    void refusedWriteKeepsTheTicks();
    void writingVarnelTracesRereadsEverySlot();
    void writingVelocityFactors();
    void nothingTickedQueuesNothing();
    void exchangeWithoutOkStoresNothing();

private:
    // type is an index into typeNames and also the key into memories; faults are further emulator
    // switches.
    void start(int type, const std::map<int, InstrumentMemory> &memories = SampleMemories(),
               const QStringList &faults = {});
    // Shows the window from the link command; once its own reading of the lists has
    // ended, runs `actions` in it and closes it.
    void inLinkWindow(const std::function<void()> &actions = {});
    // The queue as the latest exchange left it. Each new job replaces it, so the window's opening
    // commands are gone after a button's exchange.
    QStringList commands() const;
    // The text of one field in all rows, as the dataset displays it: a tick reads "True" or
    // "False", and a factor has a decimal comma.
    static QStringList column(const Dataset &d, const QString &field);
    static void tick(Dataset &d, int row, const QString &field);

    // The program and the emulator are made anew for each test; the emulator is made by start,
    // because its type and faults differ from test to test.
    std::unique_ptr<ScratchProgram> p;
    std::unique_ptr<EmulatorLink> emulator;
    QList<int> exchanges; // the result of every exchange dialog, in order
};

namespace {

// The position is the type number used throughout: in the settings, in the emulator and as the
// last byte of the commands.
const char *const typeNames[] = {"Varnel ver.3", "Varnel ver.4", "Varnel-2 ver.5", "Kostra ver.1", "Kostra-2 ver.2"};
constexpr int ok = QDialog::Accepted;
constexpr int cancel = QDialog::Rejected;

} // namespace

void TestLinkWindow::init()
{
    p = std::make_unique<ScratchProgram>();
    // Qt Test uses one object for all the test functions, so the results of the test before must
    // be cleared.
    exchanges.clear();
}

void TestLinkWindow::cleanup()
{
    // The program goes first, so that it lets go of its port while the emulator still holds the
    // other end.
    p.reset();
    emulator.reset();
}

void TestLinkWindow::start(int type, const std::map<int, InstrumentMemory> &memories, const QStringList &faults)
{
    emulator = std::make_unique<EmulatorLink>(type, QStringList{QStringLiteral("--unpaced")} + faults, memories);
    // The type comes from the settings, so the main window is already on the emulator's type when
    // the link window opens.
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(QLatin1String(typeNames[type])) + emulator->settings());
    p->start();
    frmChkDev->chbShow->setChecked(false);
    // Shorter waits than the instrument's: these tests look at what is sent and stored.
    frmComm->setTimings({20, 40, 1000, 3000});
    // frmComm can be connected to only after start. Its finished signal carries Accepted or
    // Rejected, so a failed exchange is recorded as well.
    connect(frmComm, &QDialog::finished, this, [this](int result) { exchanges << result; });
}

void TestLinkWindow::inLinkWindow(const std::function<void()> &actions)
{
    // The window's own reading of the lists is an exchange too, so it is the first entry in
    // exchanges, ahead of those the actions cause.
    QVERIFY(RunInLinkWindow(exchanges, actions));
}

QStringList TestLinkWindow::commands() const
{
    QStringList list;
    for (int i = 0; i < Form2->job.commands.count(); ++i)
        list << Form2->job.commands[i];
    return list;
}

QStringList TestLinkWindow::column(const Dataset &d, const QString &field)
{
    QStringList values;
    for (int row = 0; row < d.recordCount(); ++row)
        values << d.textAt(row, d.fieldIndex(field));
    return values;
}

void TestLinkWindow::tick(Dataset &d, int row, const QString &field)
{
    // Editing works on the current row, so the dataset is first moved to the wanted one, counted
    // from 0; post then stores the change.
    d.gotoBookmark(d.bookmarkAt(row));
    d.edit();
    d.setValue(field, true);
    d.post();
}

void TestLinkWindow::showingKostraReadsBothLists()
{
    start(4);
    bool kuShown = false;
    // Looked up while the window is open, because isVisible is false for the panels once the
    // window has closed.
    inLinkWindow([&] { kuShown = Form2->Panel_up_ku->isVisible() && Form2->Panel_down_ku->isVisible(); });
    QCOMPARE(exchanges, QList<int>{ok});
    // One command for each list, velocity factors before traces; the final 04 is the type.
    QCOMPARE(commands(), (QStringList{"02020004", "02040004"}));
    QCOMPARE(Form2->ComboBox_type2->currentIndex(), 4);
    QVERIFY(kuShown);
    TDataModule1 &dm = *DataModule1;
    QCOMPARE(column(dm.t_ku_list_temp, QStringLiteral("name_ku")), (QStringList{"АСБ", "ААШв", "ТПП", "ПВХ"}));
    QCOMPARE(column(dm.t_ku_list_temp, QStringLiteral("value_ku")), (QStringList{"1,500", "1,596", "1,800", "2,000"}));
    QCOMPARE(column(dm.t_refl_list, QStringLiteral("REC_ID_LIST")), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(column(dm.t_refl_list, QStringLiteral("BANK_NUM")), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(column(dm.t_refl_list, QStringLiteral("MEMO")).first(), QStringLiteral("Кабель 1"));
    QVERIFY(p->responder.shown.isEmpty());
}

void TestLinkWindow::showingVarnelReadsEverySlot()
{
    start(1);
    bool kuHidden = false;
    inLinkWindow([&] { kuHidden = Form2->Panel_up_ku->isHidden() && Form2->Panel_connect_ku->isHidden(); });
    QCOMPARE(exchanges, QList<int>{ok});
    const QStringList sent = commands();
    // This family is read slot by slot: 100 commands for slots 0 to 99. The third byte is the slot
    // in hexadecimal, so slot 10 is 0A and slot 99 is 63; the last byte is the type.
    QCOMPARE(sent.size(), 100);
    QCOMPARE(sent.first(), QStringLiteral("02040001"));
    QCOMPARE(sent.at(10), QStringLiteral("02040A01"));
    QCOMPARE(sent.last(), QStringLiteral("02046301"));
    QVERIFY(kuHidden);
    // The sample instrument holds slots 0 to 4; the other 95 are empty.
    const Dataset &list = DataModule1->t_refl_list;
    QCOMPARE(column(list, QStringLiteral("BANK_NUM")), (QStringList{"0", "1", "2", "3", "4"}));
    // The list's own numbers start at 1 although the slots start at 0.
    QCOMPARE(column(list, QStringLiteral("REC_ID_LIST")), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(DataModule1->t_ku_list_temp.recordCount(), 0);
}

void TestLinkWindow::typeChangeSwitchesTheFamily()
{
    start(4);
    QList<int> places;
    QList<bool> kuHidden;
    inLinkWindow([&] {
        for (int type : {1, 3}) {
            Form2->ComboBox_type2->setCurrentIndex(type);
            // Setting the index from code does not count as a user's choice, so the change handler
            // is called directly.
            Form2->ComboBox_type2Change();
            QCOMPARE(Form1->deviceType(), type);
            places << Form2->SpeedButton5->x() << Form2->SpeedButton2->x();
            kuHidden << Form2->Panel_connect_ku->isHidden();
        }
    });
    // One pair of positions for each type. Type 1 gives 330 and 400; type 3 shows the factor
    // panel, and both buttons stand 70 further left, at 260 and 330.
    QCOMPARE(places, (QList<int>{330, 400, 260, 330}));
    QCOMPARE(kuHidden, (QList<bool>{true, false}));
    QCOMPARE(exchanges.size(), 1); // the lists are read again only on "Обновить"
}

void TestLinkWindow::readingTickedTraces()
{
    start(4);
    TDataModule1 &dm = *DataModule1;
    inLinkWindow([&] {
        // Rows 0 and 1 are banks 1 and 2, which become the third byte of the two commands expected
        // below.
        tick(dm.t_refl_list, 0, QStringLiteral("PICTURE"));
        tick(dm.t_refl_list, 1, QStringLiteral("PICTURE"));
        Form2->SpeedButton2Click();
    });
    QCOMPARE(exchanges, (QList<int>{ok, ok}));
    QCOMPARE(commands(), (QStringList{"02010104", "02010204"}));
    // A tick is cleared once its trace is stored, so pressing the button again would not fetch it
    // twice.
    QCOMPARE(column(dm.t_refl_list, QStringLiteral("PICTURE")), (QStringList{"False", "False", "False", "False", "False"}));
    QCOMPARE(dm.MasterCount, 2);
    QCOMPARE(column(dm.t_master, QStringLiteral("BANK_NUM")), (QStringList{"1", "2"}));
    QCOMPARE(column(dm.t_master, QStringLiteral("MEMO")), (QStringList{"Кабель 1", "Муфта Т-3"}));
    // asBytes reads the current row, so the dataset is put on the first trace, bank 1. Its points
    // must equal the instrument's record byte for byte.
    dm.t_master.first();
    QCOMPARE(dm.t_master.asBytes(QStringLiteral("POINTS")), SampleMemories()[4].records[1]);
    // The main window lists and draws them.
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    QCOMPARE(mainChild<DbGrid>("DBGridEh1")->model()->rowCount(), 2);
    QVERIFY(mainChild<Chart>("TDBChart1")->pointCount(MainSeries::Trace) > 0);
}

// A database error at the fourth of five traces: the three stored lose their ticks,
// the two others keep theirs and are named.
void TestLinkWindow::storeStoppedPartWayKeepsTheRestTicked()
{
    // The trigger lets the first three inserts pass, with 0, 1 and 2 rows present, and aborts the
    // fourth, when it counts 3. It is created before the program starts.
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON master "
                                                           "WHEN (SELECT COUNT(*) FROM master) >= 3 "
                                                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    start(4);
    TDataModule1 &dm = *DataModule1;
    inLinkWindow([&] {
        for (int row = 0; row < 5; ++row)
            tick(dm.t_refl_list, row, QStringLiteral("PICTURE"));
        reportingErrors([] { Form2->SpeedButton2Click(); }); // as the button's click is
    });
    // The reading itself succeeded; the failure comes afterwards, while the received traces are
    // being stored.
    QCOMPARE(exchanges, (QList<int>{ok, ok}));
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 3);
    QCOMPARE(dm.MasterCount, 3); // the main list shows the stored ones at once
    QCOMPARE(mainChild<DbGrid>("DBGridEh1")->model()->rowCount(), 3);
    QCOMPARE(column(dm.t_refl_list, QStringLiteral("PICTURE")), (QStringList{"False", "False", "False", "True", "True"}));
    // The banks of the last two rows are the ones the message has to name, so they are taken from
    // the list and not written out here.
    const QStringList banks = column(dm.t_refl_list, QStringLiteral("BANK_NUM"));
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    // The database's own wording in the middle is left open: only the beginning and the detail
    // line are compared.
    const QString text = p->responder.shown[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Сохранено 3 из 5 рефлектограмм; не сохранены: № рефл. %1, № рефл. %2.\n"
                                            "Запись остановлена ошибкой базы данных: База данных «vlm40_data» (%3): ")
                                 .arg(banks[3], banks[4], p->defaultDb())),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\nПодробности: t_master2: database or disk is full")), qPrintable(text));
}

void TestLinkWindow::writingKostraTraces()
{
    const QByteArray record5 = KostraRecord(3, 5, 0, QStringLiteral("Запись 5"));
    const QByteArray record12 = KostraRecord(3, 12, 1, QStringLiteral("Запись 12"));
    // The memo is made from the bank number, so that a message naming a trace can be matched to
    // it.
    auto trace = [&](int recId, int bank, bool ticked, const QByteArray &points) {
        ScratchProgram::addTrace(p->defaultDb(), recId, QStringLiteral("Kostra ver.1"),
                                 {{QStringLiteral("BANK_NUM"), bank}, {QStringLiteral("PICTURE"), ticked ? 1 : 0},
                                  {QStringLiteral("POINTS"), points},
                                  {QStringLiteral("MEMO"), QStringLiteral("Банк %1").arg(bank)}});
    };
    trace(1, 5, true, record5);
    trace(2, 7, false, record5);
    // 300 is above 255, the largest number the command's single bank byte can hold.
    trace(3, 300, true, record5); // its number does not fit the command: refused, named
    trace(4, 12, true, record12);
    start(3);
    TDataModule1 &dm = *DataModule1;
    QStringList writes;
    inLinkWindow([&] {
        Form2->SpeedButton5Click();
        // The bytes are copied while the window is open, so the check does not depend on the job
        // keeping them. The first two commands are the writes; the third has no record to compare.
        for (int i = 0; i < 2; ++i)
            writes << QString::fromLatin1(Form2->job.commands.object(i)->bytes.toHex());
    });
    QCOMPARE(exchanges, (QList<int>{ok, ok}));
    // Banks 5 and 12 appear as 05 and 0C. The closing command reads the trace list again, so the
    // window shows what the instrument now holds.
    QCOMPARE(commands(), (QStringList{"03010503", "03010C03", "02040003"}));
    QCOMPARE(writes, (QStringList{QString::fromLatin1(record5.toHex()), QString::fromLatin1(record12.toHex())}));
    // Written traces lose their ticks and the refused one, in the third row, keeps its own. The
    // second row was not ticked to begin with.
    QCOMPARE(column(dm.t_master, QStringLiteral("PICTURE")), (QStringList{"False", "False", "True", "False"}));
    QCOMPARE(p->responder.shown.size(), 1);
    QVERIFY(p->responder.shown.first().text.contains(QStringLiteral("№ 3 «Банк 300»")));
    QCOMPARE(column(dm.t_refl_list, QStringLiteral("BANK_NUM")), (QStringList{"1", "2", "3", "4", "5", "12"}));

    // The emulator is ended before its memory file is read, so the file shows its final state.
    emulator->quit();
    const InstrumentMemory memory = LoadMemory(emulator->memoryFile(), 3);
    QCOMPARE(memory.records.at(5), record5);
    QCOMPARE(memory.records.at(12), record12);
    // The samples fill slots 1 to 5. Bank 5 was overwritten and bank 12 added, which makes six;
    // bank 300 left nothing behind.
    QCOMPARE(memory.records.size(), size_t(6));
}

// The instrument refuses every write: the exchange ends without OK and the ticked
// traces stay ticked, to be written again.
void TestLinkWindow::refusedWriteKeepsTheTicks()
{
    for (int bank : {5, 12})
        ScratchProgram::addTrace(p->defaultDb(), bank, QStringLiteral("Kostra ver.1"),
                                 {{QStringLiteral("BANK_NUM"), bank}, {QStringLiteral("PICTURE"), 1},
                                  {QStringLiteral("POINTS"), KostraRecord(3, bank, 0, QStringLiteral("Запись"))}});
    start(3, SampleMemories(), {QStringLiteral("--no-ack")});
    inLinkWindow([] { Form2->SpeedButton5Click(); });
    // The first result is the window's own reading, which needs no acknowledgement for a write and
    // still ends well.
    QCOMPARE(exchanges, (QList<int>{ok, cancel}));
    QCOMPARE(column(DataModule1->t_master, QStringLiteral("PICTURE")), (QStringList{"True", "True"}));
}

void TestLinkWindow::writingVarnelTracesRereadsEverySlot()
{
    const QByteArray record = VarnelRecord(2, 7, 3, QStringLiteral("Ввод 7"));
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Varnel-2 ver.5"),
                             {{QStringLiteral("BANK_NUM"), 7}, {QStringLiteral("PICTURE"), 1},
                              {QStringLiteral("POINTS"), record}});
    start(2);
    inLinkWindow([] { Form2->SpeedButton5Click(); });
    QCOMPARE(exchanges, (QList<int>{ok, ok}));
    const QStringList sent = commands();
    // One write and then the 100 slot reads, so slot 0 is read by command 1 and not command 0.
    QCOMPARE(sent.size(), 101);
    QCOMPARE(sent.first(), QStringLiteral("03010702"));
    QCOMPARE(sent.at(1), QStringLiteral("02040002"));
    QCOMPARE(sent.last(), QStringLiteral("02046302"));
    // Numbered by slot, not by the position the write command shifted.
    const Dataset &list = DataModule1->t_refl_list;
    QCOMPARE(column(list, QStringLiteral("BANK_NUM")), (QStringList{"0", "1", "2", "3", "4", "7"}));
    QCOMPARE(column(list, QStringLiteral("MEMO")).last(), QStringLiteral("Ввод 7"));

    emulator->quit();
    // The first 384 bytes and a fresh checksum: the record as it was.
    QCOMPARE(LoadMemory(emulator->memoryFile(), 2).records.at(7), record);
}

void TestLinkWindow::writingVelocityFactors()
{
    std::map<int, InstrumentMemory> memories = SampleMemories();
    // The instrument begins with two factors, given in thousandths: 1596 is shown as 1,596.
    memories[4].kuTable = KuEntry(1, QStringLiteral("АСБ"), 1500) + KuEntry(2, QStringLiteral("ААШв"), 1596);
    start(4, memories);
    TDataModule1 &dm = *DataModule1;
    Dataset &own = dm.t_ku_list;
    for (int row = 0; row < own.recordCount(); ++row) { // only the factor below is ticked
        own.gotoBookmark(own.bookmarkAt(row));
        own.edit();
        own.setValue(QStringLiteral("picture"), false);
        own.post();
    }
    own.append();
    own.setValue(QStringLiteral("name_ku"), QStringLiteral("АБ"));
    own.setValue(QStringLiteral("value_ku"), 1.5);
    own.setValue(QStringLiteral("picture"), true);
    // The new row must be accepted by the dataset, or the write below would have nothing ticked to
    // send.
    QVERIFY(own.post());
    QByteArray image;
    inLinkWindow([&] {
        Form2->SpeedButton9Click();
        // Command 0 is the write; its bytes are the whole table, not just the added factor.
        image = Form2->job.commands.object(0)->bytes;
    });
    QCOMPARE(exchanges, (QList<int>{ok, ok}));
    QCOMPARE(commands(), (QStringList{"03020004", "02020004"}));
    // Three entries of 20 bytes: the two read from the instrument, then the ticked one, which
    // therefore starts at byte 40.
    QCOMPARE(image.size(), 60);
    // The entry ends in dc 05, which is 0x05DC with the low byte first: 1500, from 1.5 times 1000.
    QCOMPARE(image.mid(40).toHex(' '), QByteArray("02 03 c0 c1 20 20 20 20 20 20 20 20 20 20 00 00 00 00 dc 05"));
    QCOMPARE(image.mid(38, 2).toHex(), QByteArray("3c06")); // 1,596 read back is written as 1596
    QVERIFY(!column(own, QStringLiteral("picture")).contains(QStringLiteral("True")));
    QCOMPARE(column(dm.t_ku_list_temp, QStringLiteral("value_ku")), (QStringList{"1,500", "1,596", "1,500"}));
    // The name is padded with spaces inside its entry, so it is trimmed before it is compared.
    QCOMPARE(column(dm.t_ku_list_temp, QStringLiteral("name_ku")).last().trimmed(), QStringLiteral("АБ"));
    emulator->quit();
    QCOMPARE(LoadMemory(emulator->memoryFile(), 4).kuTable, image);
}

void TestLinkWindow::nothingTickedQueuesNothing()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Varnel ver.4"));
    start(1);
    QList<int> queued;
    inLinkWindow([&] {
        Form2->SpeedButton2Click(); // the list has rows, none ticked
        // The window's opening read had queued 100 commands, so 0 here shows that the click
        // emptied the queue even though it found nothing to send.
        queued << Form2->job.commands.count();
        Form2->SpeedButton5Click();
        queued << Form2->job.commands.count();
        Form2->SpeedButton9Click(); // no instrument table and no tick
        queued << Form2->job.commands.count();
    });
    QCOMPARE(queued, (QList<int>{0, 0, 0}));
    QCOMPARE(exchanges.size(), 1); // only the window's own reading of the list
    QVERIFY(p->responder.shown.isEmpty());
}

// The instrument falls silent: each exchange ends with the message and Cancel; the
// traces not written keep their ticks, and the instrument list emptied before the
// write stays so.
void TestLinkWindow::exchangeWithoutOkStoresNothing()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"),
                             {{QStringLiteral("PICTURE"), 1}, {QStringLiteral("POINTS"), KostraRecord(4, 1, 0, "x")}});
    start(4, SampleMemories(), {QStringLiteral("--silent")});
    TDataModule1 &dm = *DataModule1;
    QList<int> listRows;
    inLinkWindow([&] {
        // A silent instrument leaves the list empty, so two ticked rows are added by hand to give
        // the reading button something to ask for.
        Dataset &list = dm.t_refl_list;
        for (int bank : {1, 2}) {
            list.append();
            list.setValue(QStringLiteral("REC_ID_LIST"), bank);
            list.setValue(QStringLiteral("BANK_NUM"), bank);
            list.setValue(QStringLiteral("PICTURE"), true);
            list.post();
        }
        Form2->SpeedButton2Click();
        // A failed reading leaves both rows in the list, while the write empties it before
        // sending; that is why listRows ends as 2 and 0.
        listRows << list.recordCount();
        Form2->SpeedButton5Click();
        listRows << list.recordCount();
    });
    // The window's own reading, the reading of traces and the write each time out, with one
    // message apiece.
    QCOMPARE(exchanges, (QList<int>{cancel, cancel, cancel}));
    QCOMPARE(p->responder.shown.size(), 3);
    QCOMPARE(p->responder.shown.last().text, QStringLiteral("Устройство не отвечает! Операция прервана."));
    QCOMPARE(listRows, (QList<int>{2, 0}));
    // No trace was added by the failed reading, and the one waiting to be written is still ticked.
    QCOMPARE(dm.MasterCount, 1);
    QCOMPARE(column(dm.t_master, QStringLiteral("PICTURE")), QStringList{"True"});
}

// As the class with Q_OBJECT is defined in this source file, moc's output is included after it.
VELMAR_TEST_MAIN(TestLinkWindow)
#include "tst_linkwindow.moc"
