/*
 * Drives the link settings dialog frmChkDev as a user would and compares its boxes, buttons and
 * port, the recorded messages and the settings file with what is expected. A test that needs a
 * device first makes the other end of the line, an EmulatorLink or a PseudoTerminal, because
 * startWith has to write that device's path into the settings before the program starts. Detection
 * tests then click btType and let the event loop run the probes. The reply rule and the port error
 * texts are checked as plain functions, with no program started.
 */
#include "Detection.h"
#include "Dmodule.h"
#include "EmulatorLink.h"
#include "Frm_chkdev.h"
#include "InstrumentMemory.h"
#include "IniFile.h"
#include "MainWindow.h"
#include "PseudoTerminal.h"
#include "ScratchProgram.h"
#include "SerialPort.h"
#include "Velmar21.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

// The link settings dialog: port and type settings, the open test of a chosen port,
// and the detection of the instrument's type against the emulator, timers running.
class TestLinkSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and around each row of its data, so
    // no row sees the settings or database of the row before.
    void init();
    void cleanup();
    void replyRule_data();
    void replyRule();
    void detection_data();
    void detection();
    void silenceNeedsAChoice();
    void portLostBetweenProbes();
    void cancelLeavesDetectionRunning();
    void settingsRead_data();
    void settingsRead();
    void portEntriesNameDevices();
    void portOpenTest_data();
    void portOpenTest();
    void openMessage_data();
    void openMessage();
    void okStoresAndSetsType();
    void failedSetUpKeepsTheDialog();
    void cancelRestores();

private:
    // Starts the program with `com` as section COM of its settings file and shows
    // the dialog in its settings role.
    void startWith(const QString &com, const QString &form1 = QString());
    // Picks an entry as the user does.
    static void pick(QComboBox *box, int index);
    // Returns once the type box is enabled again, the sign that detection has ended. After a lost
    // port the box stays disabled, so portLostBetweenProbes waits for the message instead.
    void waitForDetection();

    std::unique_ptr<ScratchProgram> p;
};

namespace {

// Both this text and the next appear in entry 5 of the type box, so the index alone does not tell
// a running detection from a failed one; the tests compare the text too.
const QString detecting = QStringLiteral("определяется, пожалуйста подождите...");
const QString undetermined = QStringLiteral("!!!не определен!!!");
const QString noAnswer = QStringLiteral("Устройство не отвечает! Операция прервана.");

// Works on its own copy, so one base record can serve several rows. The index must lie inside the
// array.
QByteArray withByte(QByteArray bytes, int at, int value)
{
    bytes[at] = char(value);
    return bytes;
}

// The emulator's sample memories with slot 0 of `type` holding `record0`, or none
// (the emulator's own sample) when no record is given.
std::map<int, InstrumentMemory> memoriesWith(int type, const QByteArray &record0)
{
    std::map<int, InstrumentMemory> memories;
    if (!record0.isEmpty()) {
        // Starting from the samples keeps the other slots and types filled; only slot 0 of this
        // type is replaced.
        memories = SampleMemories();
        memories[type].records[0] = record0;
    }
    return memories;
}

QStringList messagesShown(const RecordingResponder &r)
{
    QStringList texts;
    for (const Messages::Shown &s : r.shown)
        texts << s.text;
    return texts;
}

} // namespace

void TestLinkSettings::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestLinkSettings::cleanup()
{
    // Tests such as replyRule do not start the program, so there may be no dialog to hide.
    if (frmChkDev)
        frmChkDev->hide();
    p.reset();
}

void TestLinkSettings::startWith(const QString &com, const QString &form1)
{
    // The settings go to the file before start, so that the program finds them there. form1 must
    // end with a line break, as "[COM]" is joined straight to it. An empty com leaves out the
    // section header as well, which is how settingsRead gets its case without the section.
    p->writeSettings(form1 + (com.isEmpty() ? QString() : QStringLiteral("[COM]\n") + com));
    p->start();
    frmChkDev->btOK->setVisible(true);
    frmChkDev->btConnect->setVisible(false);
    frmChkDev->show();
}

void TestLinkSettings::pick(QComboBox *box, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void TestLinkSettings::waitForDetection()
{
    // Two probes with their waits take about 4.2 s.
    QTRY_VERIFY_WITH_TIMEOUT(frmChkDev->cbDevType->isEnabled(), 8000);
}

void TestLinkSettings::replyRule_data()
{
    // The bytes kept and the number of bytes that came are separate columns because they can
    // differ: the buffer may hold old bytes past the count, or fewer bytes than were counted.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("type"); // -1: no type named
    const QByteArray record(257, '\0');
    // Byte 239 decides between types 0 and 1 in a 257-byte reply: 0xFF has eight bits set and
    // gives 0, while 64 has a single bit set and gives 1.
    QTest::newRow("averaging with every bit set") << withByte(record, 239, 0xFF) << 257 << 0;
    QTest::newRow("averaging a power of two") << withByte(record, 239, 64) << 257 << 1;
    // The marker 0xFE at byte 4 outranks the length: 385 bytes would otherwise pass for a Varnel-2
    // record.
    QTest::newRow("Varnel-2 record with 0xFE at byte 4") << withByte(QByteArray(385, '\0'), 4, 0xFE) << 385 << 4;
    // With a count of 4 the valid bytes are 0 to 3, so the marker at byte 4 is left over and must
    // not be read. The next row has the smallest count that takes it in.
    QTest::newRow("0xFE left in the buffer, four bytes came")
        << withByte(QByteArray(Detection::replyCapacity, '\0'), 4, 0xFE) << 4 << -1;
    QTest::newRow("five bytes, 0xFE at byte 4") << withByte(QByteArray(5, '\0'), 4, 0xFE) << 5 << 4;
    // No marker here: a length above 385 is enough for type 4.
    QTest::newRow("one byte past a Varnel-2 record") << QByteArray(386, '\0') << 386 << 4;
    QTest::newRow("more than the buffer kept") << QByteArray(Detection::replyCapacity, '\0') << 3000 << 4;
    // One byte short of a 257-byte record, and no marker, so no type is named.
    QTest::newRow("256 bytes") << QByteArray(256, '\0') << 256 << -1;
    // The count promises byte 239 but the array ends at 10 bytes; the rule has to check the
    // array's size as well before it reads.
    QTest::newRow("257 counted, byte 239 not kept") << QByteArray(10, '\0') << 257 << -1;
}

void TestLinkSettings::replyRule()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);
    QFETCH(int, type);
    // An empty result becomes -1, which no real type uses.
    QCOMPARE(Detection::DeviceTypeOfReply(reply, count).value_or(-1), type);
}

void TestLinkSettings::detection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QByteArray>("record0");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("secondProbe");
    const QByteArray v4 = VarnelRecord(1, 1, 2, QString());
    QTest::newRow("ver.4, averaging 8") << 1 << QStringList() << withByte(v4, 239, 8) << 1 << "Varnel ver.4" << false;
    // 128 is a single bit too, but the top one, so it is negative where char is signed; the power
    // of two test must still accept it.
    QTest::newRow("ver.4, averaging 128") << 1 << QStringList() << withByte(v4, 239, 128) << 1 << "Varnel ver.4" << false;
    // Zero has no bit set and 3 has two (1 + 2), so neither is a power of two and both give type
    // 0, although the emulator plays type 1.
    QTest::newRow("averaging 0") << 1 << QStringList() << withByte(v4, 239, 0) << 0 << "Varnel ver.3" << false;
    QTest::newRow("averaging 3") << 1 << QStringList() << withByte(v4, 239, 3) << 0 << "Varnel ver.3" << false;
    // The same marker rule as in replyRule, here over the line: the emulator runs as type 1, yet
    // the marker selects entry 4.
    QTest::newRow("257 bytes, 0xFE at byte 4") << 1 << QStringList() << withByte(v4, 4, 0xFE) << 4 << "Kostra-2 ver.2" << false;
    QTest::newRow("Varnel-2") << 2 << QStringList() << QByteArray() << 2 << "Varnel-2 ver.5" << false;
    // Kostra-2 is found by the second probe, so both probes are expected at the emulator and the
    // port ends at the second one's speed.
    QTest::newRow("Kostra-2, full packet") << 4 << QStringList() << QByteArray() << 4 << "Kostra-2 ver.2"
                                           << true;
    QTest::newRow("Kostra-2, nothing to send") << 4 << QStringList{"--empty-bank", "1"} << QByteArray() << 4
                                               << "Kostra-2 ver.2" << true;
    // A cut answer is still an answer: no second probe follows and no message is shown, but no
    // type is named either, so entry 5 keeps its "detecting" text and OK stays disabled.
    QTest::newRow("partial answer") << 1 << QStringList{"--cut", "100"} << QByteArray() << 5 << detecting
                                    << false;
}

void TestLinkSettings::detection()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QByteArray, record0);
    QFETCH(int, selected);
    QFETCH(QString, text);
    QFETCH(bool, secondProbe);
    EmulatorLink emulator(type, switches, memoriesWith(type, record0));
    QVERIFY(!emulator.device().isEmpty());
    startWith(QStringLiteral("PortNum=1\nDevice1=%1\n").arg(emulator.device()));

    frmChkDev->btType->click();
    // These checks run before control returns to the test's event loop, so they see the dialog as
    // the click left it, with the port open and detection still under way.
    QCOMPARE(frmChkDev->cbDevType->currentIndex(), 5);
    QCOMPARE(frmChkDev->cbDevType->currentText(), detecting);
    QVERIFY(!frmChkDev->cbDevType->isEnabled());
    QVERIFY(!frmChkDev->btOK->isEnabled());
    QVERIFY(!frmChkDev->btConnect->isEnabled());
    QVERIFY(frmChkDev->port->isOpen());
    waitForDetection();

    QCOMPARE(frmChkDev->cbDevType->currentIndex(), selected);
    QCOMPARE(frmChkDev->cbDevType->currentText(), text);
    QCOMPARE(frmChkDev->btOK->isEnabled(), selected < 5);
    QCOMPARE(frmChkDev->btConnect->isEnabled(), selected < 5);
    QVERIFY(!frmChkDev->port->isOpen());
    QVERIFY(frmChkDev->btType->isEnabled());
    // The closed port keeps its last speed, which tells which probe ran last: 9600 after the frame
    // probe, 56000 after the packet probe.
    QCOMPARE(frmChkDev->port->baudRate(), secondProbe ? 56000 : 9600);
    // The emulator must have received exactly these bytes, the frame probe first. Hex text keeps a
    // mismatch readable in the test log.
    const QByteArray probes = Detection::FrameModeProbe() + (secondProbe ? Detection::PacketModeProbe() : QByteArray());
    QCOMPARE(emulator.fromProgram().toHex(' '), probes.toHex(' '));
    QVERIFY(p->responder.shown.isEmpty());
}

void TestLinkSettings::silenceNeedsAChoice()
{
    EmulatorLink emulator(1, {QStringLiteral("--silent")});
    QVERIFY(!emulator.device().isEmpty());
    startWith(QStringLiteral("Device1=%1\n").arg(emulator.device()));
    frmChkDev->btType->click();
    waitForDetection();
    // One message for the whole detection, not one for each probe; the line below on fromProgram
    // shows that both probes had gone out.
    QCOMPARE(messagesShown(p->responder), QStringList{noAnswer});
    QCOMPARE(frmChkDev->cbDevType->currentIndex(), 5);
    QCOMPARE(frmChkDev->cbDevType->currentText(), undetermined);
    QVERIFY(!frmChkDev->btOK->isEnabled());
    QCOMPARE(emulator.fromProgram(), Detection::FrameModeProbe() + Detection::PacketModeProbe());

    // After a failed detection the user may name the type by hand: a real type enables OK, and
    // going back to entry 5 disables it again.
    pick(frmChkDev->cbDevType, 1);
    QVERIFY(frmChkDev->btOK->isEnabled());
    pick(frmChkDev->cbDevType, 5);
    QVERIFY(!frmChkDev->btOK->isEnabled());
}

void TestLinkSettings::portLostBetweenProbes()
{
    EmulatorLink emulator(4, {QStringLiteral("--silent")});
    QVERIFY(!emulator.device().isEmpty());
    startWith(QStringLiteral("Device1=%1\n").arg(emulator.device()));
    frmChkDev->btType->click();
    // The device is gone by the time the second probe opens the port.
    IniFile(p->path(QStringLiteral("Velmar.v40"))).writeString(QStringLiteral("COM"), QStringLiteral("Device1"),
                                                               QStringLiteral("/nonexistent/ttyUSB9"));
    // The type box is not enabled again in this case, so the wait is for the error message.
    QTRY_VERIFY_WITH_TIMEOUT(!p->responder.shown.isEmpty(), 5000);
    // Long enough for a retry every 200 ms to show itself.
    QTest::qWait(700);
    // 700 ms covers three periods of 200 ms, so a repeated attempt would have added more messages
    // by now.
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown.first().kind, Messages::Kind::Error);
    QVERIFY2(p->responder.shown.first().text.contains(QStringLiteral("/nonexistent/ttyUSB9")),
             qPrintable(p->responder.shown.first().text));
    QCOMPARE(frmChkDev->cbDevType->currentText(), detecting);
    QVERIFY(!frmChkDev->cbDevType->isEnabled());
    QVERIFY(!frmChkDev->btOK->isEnabled());
    QVERIFY(!frmChkDev->port->isOpen());
    // The port box and the detection button are usable again, so the user can choose another port
    // and retry without reopening the dialog.
    QVERIFY(frmChkDev->btType->isEnabled());
    QVERIFY(frmChkDev->cb_PortNum->isEnabled());
}

void TestLinkSettings::cancelLeavesDetectionRunning()
{
    EmulatorLink emulator(1);
    QVERIFY(!emulator.device().isEmpty());
    startWith(QStringLiteral("Device1=%1\n").arg(emulator.device()));
    frmChkDev->btType->click();
    // BitBtn1 closes the dialog while the first probe is still waiting. Hiding the dialog must not
    // stop the detection or reset its state, as the checks below show.
    frmChkDev->BitBtn1->click();
    QVERIFY(!frmChkDev->isVisible());
    // Shown again while the probe runs, the dialog is still detecting.
    frmChkDev->show();
    QCOMPARE(frmChkDev->cbDevType->currentText(), detecting);
    QVERIFY(!frmChkDev->btOK->isEnabled());
    QVERIFY(!frmChkDev->btType->isEnabled());
    waitForDetection();
    QCOMPARE(frmChkDev->cbDevType->currentText(), QStringLiteral("Varnel ver.4"));
    QVERIFY(frmChkDev->btOK->isEnabled());
}

void TestLinkSettings::settingsRead_data()
{
    QTest::addColumn<QString>("com"); // empty: no section COM
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("show");
    // Port number n is entry n - 1, so 3 gives entry 2 and 256 the last entry, 255. Show holds 0,
    // 1 or 2 for clear, checked and grayed. A missing section and a number past 256 both fall back
    // to port 1.
    QTest::newRow("no section COM") << QString() << 0 << int(Qt::Checked);
    QTest::newRow("port 3, box clear") << "PortNum=3\nShow=0\n" << 2 << int(Qt::Unchecked);
    QTest::newRow("port 256, box grayed") << "PortNum=256\nShow=2\n" << 255 << int(Qt::PartiallyChecked);
    QTest::newRow("port past the list") << "PortNum=300\nShow=1\n" << 0 << int(Qt::Checked);
}

void TestLinkSettings::settingsRead()
{
    QFETCH(QString, com);
    QFETCH(int, entry);
    QFETCH(int, show);
    startWith(com);
    QCOMPARE(frmChkDev->cb_PortNum->count(), 256);
    QCOMPARE(frmChkDev->cb_PortNum->currentIndex(), entry);
    QCOMPARE(frmChkDev->port->portNumber(), entry + 1);
    QCOMPARE(int(frmChkDev->chbShow->checkState()), show);
    // Five types and the extra entry 5; the list shows five rows at a time.
    QCOMPARE(frmChkDev->cbDevType->count(), 6);
    QCOMPARE(frmChkDev->cbDevType->maxVisibleItems(), 5);
    // The main window's type, "Kostra-2 ver.2" on a first start.
    QCOMPARE(frmChkDev->cbDevType->currentIndex(), 4);
    QVERIFY(frmChkDev->btOK->isEnabled());
}

void TestLinkSettings::portEntriesNameDevices()
{
    PseudoTerminal pty;
    startWith(QStringLiteral("Device2=%1\n").arg(pty.slavePath()));
    // Entry 1 is COM2, so it takes the path from Device2.
    QCOMPARE(frmChkDev->cb_PortNum->itemText(1), QStringLiteral("COM2 — %1").arg(pty.slavePath()));
    QCOMPARE(frmChkDev->cb_PortNum->itemText(255), QStringLiteral("COM256 — нет устройства"));
    // With no Device1 in the settings, COM1 stands for the first device present. The machine may
    // have none, so this check is conditional.
    const QStringList present = PresentSerialDevices();
    if (!present.isEmpty())
        QCOMPARE(frmChkDev->cb_PortNum->itemText(0), QStringLiteral("COM1 — %1").arg(present.first()));
}

void TestLinkSettings::portOpenTest_data()
{
    QTest::addColumn<QString>("device");  // what port 2 stands for; "held": a pty another port holds
    QTest::addColumn<int>("entry");       // the entry picked
    QTest::addColumn<QString>("message"); // empty: the port is taken
    QTest::newRow("free") << "free" << 1 << QString();
    QTest::newRow("held by another program") << "held" << 1 << "Порт уже используется";
    QTest::newRow("mapped device missing") << "/nonexistent/ttyUSB9" << 1 << "Порт не найден";
    QTest::newRow("no device for the number") << "free" << 255 << "Порт не найден";
}

void TestLinkSettings::portOpenTest()
{
    QFETCH(QString, device);
    QFETCH(int, entry);
    QFETCH(QString, message);
    PseudoTerminal pty;
    SerialPort holder;
    if (device == QLatin1String("held")) {
        // The holder has to be open before the pick, and stay open during it, for the dialog's own
        // attempt to be refused.
        holder.setDevicePath(pty.slavePath());
        holder.open();
    }
    startWith(QStringLiteral("PortNum=1\nDevice2=%1\n")
                  .arg(device == QLatin1String("free") || device == QLatin1String("held") ? pty.slavePath() : device));
    pick(frmChkDev->cb_PortNum, entry);
    QCOMPARE(messagesShown(p->responder), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused port puts the box and the port back to the one in force, port 1 from the settings,
    // which is entry 0. A good port stays chosen, but the open test closes it again.
    const int inForce = message.isEmpty() ? entry : 0;
    QCOMPARE(frmChkDev->cb_PortNum->currentIndex(), inForce);
    QCOMPARE(frmChkDev->port->portNumber(), inForce + 1);
    QVERIFY(!frmChkDev->port->isOpen());
}

void TestLinkSettings::openMessage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("parts");
    // The first part must begin the message and the others must occur in it. A row with a single
    // part gives the whole text.
    QTest::newRow("in use") << int(SerialPortError::Kind::InUse) << QStringList{"Порт уже используется"};
    // Starts with the same words as "in use", then adds the device and the group name.
    QTest::newRow("no right to open it")
        << int(SerialPortError::Kind::NoAccess) << QStringList{"Порт уже используется", "/dev/ttyUSB7", "dialout"};
    QTest::newRow("not found") << int(SerialPortError::Kind::NotFound) << QStringList{"Порт не найден"};
    QTest::newRow("another failure") << int(SerialPortError::Kind::Other)
                                     << QStringList{"Не удалось открыть порт /dev/ttyUSB7.", "/dev/ttyUSB7: Input/output error"};
}

void TestLinkSettings::openMessage()
{
    QFETCH(int, kind);
    QFETCH(QStringList, parts);
    const QString text = PortOpenMessage(SerialPortError::Kind(kind), QStringLiteral("/dev/ttyUSB7: Input/output error"),
                                         QStringLiteral("/dev/ttyUSB7"));
    QVERIFY(text.startsWith(parts.first()));
    for (const QString &part : parts)
        QVERIFY2(text.contains(part), qPrintable(text));
    if (parts.size() == 1)
        QCOMPARE(text, parts.first());
}

void TestLinkSettings::okStoresAndSetsType()
{
    // Two traces of one type and one of another, added before the start, let the record count show
    // which type the query selects: 1 for "Varnel ver.3", then 2 for "Kostra ver.1".
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    ScratchProgram::addTrace(p->defaultDb(), 2, QStringLiteral("Varnel ver.3"));
    ScratchProgram::addTrace(p->defaultDb(), 3, QStringLiteral("Kostra ver.1"));
    PseudoTerminal pty;
    startWith(QStringLiteral("Device3=%1\n").arg(pty.slavePath()), QStringLiteral("[Form1]\nType=Varnel ver.3\n"));
    QCOMPARE(DataModule1->t_master.recordCount(), 1);
    QCOMPARE(frmChkDev->cbDevType->currentIndex(), 0);
    // Entry 2 is port 3, mapped to the free pseudo-terminal, so the open test lets the choice
    // stand and "3" is stored.
    pick(frmChkDev->cb_PortNum, 2);
    // Show is missing from the settings, so the box starts checked and this click clears it, to be
    // stored as "0".
    frmChkDev->chbShow->click();
    pick(frmChkDev->cbDevType, 3);
    frmChkDev->btOK->click();

    QCOMPARE(frmChkDev->result(), int(QDialog::Accepted));
    const IniFile ini(p->path(QStringLiteral("Velmar.v40")));
    QCOMPARE(ini.readString(QStringLiteral("COM"), QStringLiteral("PortNum"), QString()), QStringLiteral("3"));
    QCOMPARE(ini.readString(QStringLiteral("COM"), QStringLiteral("Show"), QString()), QStringLiteral("0"));
    QCOMPARE(mainChild<QComboBox>("ComboBox_type")->currentIndex(), 3);
    // The trace query was rebuilt for the chosen type.
    QCOMPARE(DataModule1->t_master.recordCount(), 2);
    QCOMPARE(DataModule1->t_master.asString(QStringLiteral("DEVICE_TYPE")), QStringLiteral("Kostra ver.1"));
}

// The main window's set-up of the chosen type fails: its error is shown once and the
// dialog stays open, so that the link window does not open on a half-made set-up.
void TestLinkSettings::failedSetUpKeepsTheDialog()
{
    PseudoTerminal pty;
    startWith(QStringLiteral("Device1=%1\n").arg(pty.slavePath()));
    pick(frmChkDev->cbDevType, 3);
    // Connected after the start, so that the program's own start-up cannot run into the throw. The
    // exception leaves through the signal into the work that OK set off.
    connect(Form1, &TForm1::tracesRedrawn, this, [](int) { throw std::runtime_error("redraw failed"); });
    frmChkDev->btOK->click();

    QVERIFY(frmChkDev->isVisible());
    QVERIFY(frmChkDev->result() != QDialog::Accepted);
    QCOMPARE(messagesShown(p->responder).size(), 1);
    QVERIFY(messagesShown(p->responder)[0].contains(QStringLiteral("redraw failed")));
}

void TestLinkSettings::cancelRestores()
{
    PseudoTerminal pty;
    startWith(QStringLiteral("PortNum=1\nShow=1\nDevice2=%1\n").arg(pty.slavePath()));
    // Taken after the start, so anything written while starting is not mistaken for a change made
    // by the dialog.
    const QString before = p->readSettings();
    pick(frmChkDev->cb_PortNum, 1);
    // A picked port takes effect at once, before OK, so cancelling has to set it back.
    QCOMPARE(frmChkDev->port->portNumber(), 2);
    frmChkDev->chbShow->click();
    pick(frmChkDev->cbDevType, 0);
    frmChkDev->BitBtn1->click();

    QCOMPARE(frmChkDev->result(), int(QDialog::Rejected));
    QCOMPARE(frmChkDev->chbShow->checkState(), Qt::Checked);
    QCOMPARE(frmChkDev->port->portNumber(), 1);
    QCOMPARE(frmChkDev->cb_PortNum->currentIndex(), 0);
    // The selection from before this showing: none, the dialog had not been shown.
    QCOMPARE(frmChkDev->cbDevType->currentIndex(), -1);
    // The type picked in the dialog had not reached the main window, which still has its
    // first-start type.
    QCOMPARE(mainChild<QComboBox>("ComboBox_type")->currentIndex(), 4);
    QCOMPARE(p->readSettings(), before);
}

// The Q_OBJECT class is defined in this source file and not in a header, so moc's output is
// included below, where the class is complete.
VELMAR_TEST_MAIN(TestLinkSettings)
#include "tst_linksettings.moc"
