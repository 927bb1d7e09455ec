#include "CommandList.h"
#include "EmulatorLink.h"
#include "ExchangeTestSupport.h"
#include "Frm_comm.h"
#include "ScratchProgram.h"
#include "SerialPort.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

// The exchange dialog over a real pseudo-terminal, with the emulator at the other end
// and the timers running: what it shows of the exchange (its lines and bars, the
// messages, its result, the stop button). The protocol itself is tested on the
// exchange object alone (tst_instrumentexchange).
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void frameRead_data();
    void frameRead();
    void packetRead();
    void stopButton_data();
    void stopButton();
    void noAnswerShownOnce_data();
    void noAnswerShownOnce();
    void heldUpProgram_data();
    void heldUpProgram();
    void instrumentGone();
    void activationErrors_data();
    void activationErrors();

private:
    // Builds the program with COM1 on the emulator and runs the dialog over `list`;
    // `during` runs from the dialog's event loop once it is up.
    int exchange(EmulatorLink &link, CommandList &list, const ExchangeTimings &timings = {},
                 const std::function<void()> &during = {});
    QStringList shownTexts() const;

    std::unique_ptr<ScratchProgram> p;
};

namespace {

using namespace ExchangeTest;

const QString noAnswerText = QStringLiteral("Устройство не отвечает! Операция прервана.");
const QString stoppedText = QStringLiteral("Обмен остановлен кнопкой «Стоп». Операция прервана.");

} // namespace

// QtTest calls this after a failed row as well, so a QCOMPARE that returns early leaves no program
// behind for the next one.
void TestExchange::cleanup()
{
    p.reset();
}

int TestExchange::exchange(EmulatorLink &link, CommandList &list, const ExchangeTimings &timings,
                           const std::function<void()> &during)
{
    p = std::make_unique<ScratchProgram>();
    p->writeSettings(link.settings());
    p->start();
    frmComm->cmdList = &list;
    frmComm->setTimings(timings);
    if (during)
        QTimer::singleShot(0, frmComm, during);
    // A dialog that waits to be closed (an error at its start) must not hang the test.
    QTimer::singleShot(60000, frmComm, [] { frmComm->reject(); });
    return frmComm->exec();
}

// Kept in the order they were recorded, so comparing the whole list also proves that nothing
// further was shown.
QStringList TestExchange::shownTexts() const
{
    QStringList texts;
    for (const Messages::Shown &s : p->responder.shown)
        texts << s.text;
    return texts;
}

void TestExchange::frameRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("length");
    // Pieces of 40 bytes make six full ones and a rest of 17, so one reply has to be gathered over
    // several arrivals.
    QTest::newRow("257 bytes in pieces") << 0 << QStringList{"--pieces", "40", "--gap", "30"} << 257;
    QTest::newRow("type 2 needs 385") << 2 << QStringList{} << 385;
    // The pieces are 100, 100, 100 and 85 bytes. Byte 257 lies inside the third, where a reply of
    // this type must not yet count as complete.
    QTest::newRow("385 bytes in pieces") << 2 << QStringList{"--pieces", "100", "--gap", "30"} << 385;
}

void TestExchange::frameRead()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(int, length);
    EmulatorLink link(type, switches);
    CommandList list;
    // The last pair of digits is the type, padded to two places: type 2 gives 02040002. The pair
    // before it is the record number, here 00 and then 01.
    add(list, QStringLiteral("020400%1").arg(type, 2, 10, QLatin1Char('0')));
    add(list, QStringLiteral("020401%1").arg(type, 2, 10, QLatin1Char('0')));
    QCOMPARE(exchange(link, list), int(QDialog::Accepted));
    const auto sample = SampleMemories()[type];
    QCOMPARE(bytesOf(list, 0).size(), length);
    QCOMPARE(bytesOf(list, 0), sample.records.at(0));
    QCOMPARE(bytesOf(list, 1), sample.records.at(1));
    // Each reply taken once: one request per command, both counted.
    QCOMPARE(link.fromProgram(), QByteArray::fromHex("55005501"));
    QCOMPARE(frmComm->pbTotal->value(), 2);
    QCOMPARE(frmComm->lbFileNum->text(), QStringLiteral("Чтение списка рефлектограмм 1 - успешно"));
    QVERIFY(!frmComm->port->isOpen());
}

void TestExchange::packetRead()
{
    // A packet carries up to 1015 data bytes, so 2500 arrive as 1015, 1015 and 470: three packets,
    // hence the progress maximum of 3 and the two acknowledgements.
    const QByteArray record = pattern(2500, 3);
    std::map<int, InstrumentMemory> memory;
    // The outer key is the instrument type and must match the one given to the link; the inner key
    // is the record number, the 07 in the command.
    memory[3].records[7] = record;
    EmulatorLink link(3, {}, memory);
    CommandList list;
    add(list, QStringLiteral("02010703"));
    QCOMPARE(exchange(link, list), int(QDialog::Accepted));
    QCOMPARE(bytesOf(list, 0), record);
    QCOMPARE(frmComm->pbFile->maximum(), 3);
    QCOMPARE(frmComm->pbFile->value(), 3);
    QCOMPARE(frmComm->lbFileNum->text(), QStringLiteral("Чтение рефлектограммы № 7 - успешно"));
    // The request, then an acknowledgement after each packet but the last.
    QCOMPARE(link.fromProgram(), QByteArray::fromHex("010000030201070000") + ack + ack);
}

void TestExchange::stopButton_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QByteArray>("request");
    // The 257 bytes take 268 ms at 9600 baud: a stop at the first bytes comes in the middle of the reply.
    QTest::newRow("frame-mode reply in progress") << 0 << QStringList{} << QStringList{"02040000", "02040100"}
                                                  << QByteArray::fromHex("5500");
    QTest::newRow("an endless stream") << 0 << QStringList{"--endless", "00"} << QStringList{"02040000"}
                                       << QByteArray::fromHex("5500");
    // "Nothing to send", in pieces: the stop comes before the reply is whole.
    QTest::newRow("packet mode, before nothing to send")
        << 4 << QStringList{"--empty-bank", "3", "--pieces", "3", "--gap", "150"} << QStringList{"02010304", "02010104"}
        << QByteArray::fromHex("010000030201030000");
}

// "Стоп" ends the exchange at once, whatever is arriving: the port is closed in the
// click, no further request or acknowledgement goes out.
void TestExchange::stopButton()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QStringList, commands);
    QFETCH(QByteArray, request);
    EmulatorLink link(type, switches);
    CommandList list;
    for (const QString &c : commands)
        add(list, c);
    bool openBefore = false, closedAtOnce = false;
    QMetaObject::Connection firstByte;
    const int result = exchange(link, list, {}, [&] {
        // The stop comes with the first bytes of the reply, from the event loop as a click does.
        firstByte = connect(frmComm->port, &SerialPort::rxChar, frmComm, [&] {
            disconnect(firstByte);
            QTimer::singleShot(0, frmComm, [&] {
                openBefore = frmComm->port->isOpen() && frmComm->btStop->isEnabled();
                frmComm->btStop->click();
                closedAtOnce = !frmComm->port->isOpen() && !frmComm->btStop->isEnabled() && !frmComm->isVisible();
            });
        });
    });
    disconnect(firstByte);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(openBefore);
    QVERIFY(closedAtOnce);
    QCOMPARE(shownTexts(), QStringList{stoppedText});
    QVERIFY(!frmComm->CMD_Timer->isActive() && !frmComm->ACK_Timer->isActive() && !frmComm->ERR_Timer->isActive());
    QTest::qWait(300);
    QCOMPARE(link.fromProgram(), request);
    QCOMPARE(frmComm->pbTotal->value(), 0);
    for (int i = 0; i < list.count(); ++i)
        QVERIFY(bytesOf(list, i).isEmpty());
}

void TestExchange::noAnswerShownOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("command");
    QTest::newRow("frame mode") << 0 << "02040000";
    QTest::newRow("packet mode") << 3 << "02010103";
}

// The rest of a reply that comes while the message is on screen does not bring the
// message back: the port is closed and the timers stopped before it is shown.
void TestExchange::noAnswerShownOnce()
{
    QFETCH(int, type);
    QFETCH(QString, command);
    // The pieces come well past the inactivity interval apart, however loaded the machine.
    EmulatorLink link(type, {"--pieces", "200", "--gap", "4000"});
    CommandList list;
    add(list, command);
    bool openWhileShown = true;
    const int result = exchange(link, list, {}, [&] {
        p->responder.whileShown = [&](const Messages::Shown &) {
            openWhileShown = frmComm->port->isOpen() || frmComm->ERR_Timer->isActive();
            QTest::qWait(3500); // as long as a user reads the box, past the next piece
        };
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(shownTexts(), QStringList{noAnswerText});
    QVERIFY(!openWhileShown);
    QVERIFY(bytesOf(list, 0).isEmpty());
}

void TestExchange::heldUpProgram_data()
{
    QTest::addColumn<bool>("asCommandCompletes");
    QTest::newRow("while the reply comes") << false;
    QTest::newRow("as a command completes") << true;
}

// The program itself held up past the inactivity interval (a repaint that waits for a
// busy display, a loaded machine) is not the instrument's silence: the reply that
// came meanwhile is taken, and the exchange goes on.
void TestExchange::heldUpProgram()
{
    QFETCH(bool, asCommandCompletes);
    EmulatorLink link(0);
    CommandList list;
    add(list, QStringLiteral("02040000"));
    add(list, QStringLiteral("02040100"));
    ExchangeTimings timings;
    timings.readIdle = 1000;
    bool heldUp = false;
    const auto holdUpOnce = [&] {
        if (!std::exchange(heldUp, true))
            QThread::msleep(1500);
    };
    QMetaObject::Connection hold;
    const int result = exchange(link, list, timings, [&] {
        if (asCommandCompletes)
            hold = connect(frmComm->pbTotal, &QProgressBar::valueChanged, frmComm, holdUpOnce);
        else
            hold = connect(frmComm->port, &SerialPort::rxChar, frmComm, holdUpOnce);
    });
    disconnect(hold);
    QVERIFY(heldUp);
    QCOMPARE(shownTexts(), QStringList{});
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(bytesOf(list, 1), SampleMemories()[0].records.at(1));
}

// A device gone mid-transfer: one message, what happened in Russian first and the
// system's text after it; the exchange ends at once.
void TestExchange::instrumentGone()
{
    EmulatorLink link(4);
    CommandList list;
    add(list, QStringLiteral("02010504"));
    const int result = exchange(link, list, {}, [&] { QTimer::singleShot(300, frmComm, [&] { link.quit(); }); });
    QCOMPARE(result, int(QDialog::Rejected));
    const QStringList texts = shownTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("Связь с прибором потеряна")), qPrintable(texts.first()));
    QVERIFY(texts.first().contains(link.device() + QStringLiteral(": ")));
    QVERIFY(!frmComm->port->isOpen());
}

void TestExchange::activationErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<QString>("error");
    // A size of -1 stands for a command without data, which add() turns into one without an
    // object.
    QTest::newRow("unknown CODE_CMD") << "05010001" << -1 << "неизвестный код команды CODE_CMD==5";
    QTest::newRow("unknown DEV_TYPE") << "02010007" << -1 << "неизвестный тип прибора DEV_TYPE==07";
    QTest::newRow("DEV_TYPE read as hexadecimal") << "02010010" << -1 << "неизвестный тип прибора DEV_TYPE==10";
    // 256 bytes are enough although a frame has 257, since the dialog works out the last one, the
    // checksum, itself.
    QTest::newRow("frame write data too short") << "03010001" << 100 << "данных для записи 100 байт, а нужно 256";
}

void TestExchange::activationErrors()
{
    QFETCH(QString, command);
    QFETCH(int, dataSize);
    QFETCH(QString, error);
    EmulatorLink link(0);
    CommandList list;
    add(list, command, dataSize >= 0 ? pattern(dataSize, 1) : QByteArray());
    bool stillOpen = false;
    const int result = exchange(link, list, {}, [&] {
        // 2500 ms is past the 2000 ms limit of a read, so a running inactivity timer would already
        // have closed the dialog.
        QTimer::singleShot(2500, frmComm, [&] {
            stillOpen = frmComm->isVisible();
            frmComm->reject();
        });
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(stillOpen); // no inactivity timer runs: the dialog waits to be closed
    QCOMPARE(shownTexts(), QStringList{error});
    // The command is refused before a single byte goes out.
    QVERIFY(link.fromProgram().isEmpty());
}

VELMAR_TEST_MAIN(TestExchange)
#include "tst_exchange.moc"
