#include "CommandList.h"
#include "EmulatorLink.h"
#include "Frm_comm.h"
#include "ScratchProgram.h"
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

// The exchange dialog over a real pseudo-terminal, with the emulator at the other end
// and the timers running.
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void frameRead_data();
    void frameRead();
    void packetRead();
    void packetWriteReadBack_data();
    void packetWriteReadBack();
    void frameWriteImage();
    void emptyBank_data();
    void emptyBank();
    void packetTimers();
    void stopButton_data();
    void stopButton();
    void noAnswer_data();
    void noAnswer();
    void noAnswerShownOnce_data();
    void noAnswerShownOnce();
    void heldUpProgram_data();
    void heldUpProgram();
    void instrumentGone();
    void incompleteReply_data();
    void incompleteReply();
    void endlessReply_data();
    void endlessReply();
    void refusedWrite_data();
    void refusedWrite();
    void wholePacketAcknowledgement();
    void startOfExchange_data();
    void startOfExchange();
    void activationErrors_data();
    void activationErrors();
    void laterCommandCannotStart_data();
    void laterCommandCannotStart();

private:
    // Builds the program with COM1 on the emulator and runs the dialog over `list`;
    // `during` runs from the dialog's event loop once it is up.
    int exchange(EmulatorLink &link, CommandList &list, const ExchangeTimings &timings = {},
                 const std::function<void()> &during = {});
    QStringList shownTexts() const;

    std::unique_ptr<ScratchProgram> p;
    qint64 elapsedMs = 0;
};

namespace {

const QString noAnswerText = QStringLiteral("Устройство не отвечает! Операция прервана.");
const QString stoppedText = QStringLiteral("Обмен остановлен кнопкой «Стоп». Операция прервана.");

QString readFailed(const QString &command, const QString &what)
{
    return command + QStringLiteral(": ") + what + QStringLiteral(". Ответ не сохранён, повторите чтение.");
}

QString writeFailed(const QString &command, const QString &what)
{
    return command + QStringLiteral(": ") + what + QStringLiteral(". Повторите запись.");
}

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) & 0xFF);
    return b;
}

void add(CommandList &list, const QString &command, const QByteArray &data = {})
{
    std::unique_ptr<dynamicArr> object;
    if (!data.isNull()) {
        object = std::make_unique<dynamicArr>();
        object->bytes = data;
    }
    list.append(command, std::move(object));
}

QByteArray bytesOf(const CommandList &list, int i)
{
    return list.object(i) ? list.object(i)->bytes : QByteArray();
}

const QByteArray ack = QByteArray::fromHex("01010100ff");

} // namespace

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
    QElapsedTimer clock;
    clock.start();
    const int result = frmComm->exec();
    elapsedMs = clock.elapsed();
    return result;
}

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
    QTest::newRow("257 bytes in pieces") << 0 << QStringList{"--pieces", "40", "--gap", "30"} << 257;
    QTest::newRow("type 2 needs 385") << 2 << QStringList{} << 385;
    QTest::newRow("385 bytes in pieces") << 2 << QStringList{"--pieces", "100", "--gap", "30"} << 385;
}

void TestExchange::frameRead()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(int, length);
    EmulatorLink link(type, switches);
    CommandList list;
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
    const QByteArray record = pattern(2500, 3);
    std::map<int, InstrumentMemory> memory;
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

void TestExchange::packetWriteReadBack_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("packetSizes");
    QTest::newRow("1015 bytes, one full packet") << 1015 << QList<int>{1024};
    QTest::newRow("1016 bytes, two packets") << 1016 << QList<int>{1024, 10};
    QTest::newRow("no data, one short packet") << 0 << QList<int>{9};
}

void TestExchange::packetWriteReadBack()
{
    QFETCH(int, size);
    QFETCH(QList<int>, packetSizes);
    EmulatorLink link(3);
    CommandList list;
    const QByteArray data = pattern(size, 1);
    add(list, QStringLiteral("03010903"), data);
    add(list, QStringLiteral("02010903"));
    QCOMPARE(exchange(link, list), int(QDialog::Accepted));
    // Read back as written; nothing written reads back as 0xFE, which ends the list.
    QCOMPARE(bytesOf(list, 1), data);

    const QByteArray sent = link.fromProgram();
    int at = 0;
    for (int i = 0; i < packetSizes.size(); ++i) {
        const QByteArray packet = sent.mid(at, packetSizes[i]);
        const int content = packetSizes[i] - 6;
        QCOMPARE(quint8(packet[0]), quint8(packetSizes.size()));
        QCOMPARE(quint8(packet[1]), quint8(i));
        QCOMPARE(quint8(packet[2]), quint8(content >> 8));
        QCOMPARE(quint8(packet[3]), quint8(content & 0xFF));
        QCOMPARE(packet.mid(4, 3), QByteArray::fromHex("030109"));
        QCOMPARE(packet.right(2), QByteArray(2, '\0'));
        at += packetSizes[i];
    }
    // The read-back, acknowledged packet by packet but for the last.
    QCOMPARE(sent.mid(at), QByteArray::fromHex("010000030201090000") + (size > 1015 ? ack : QByteArray()));
}

void TestExchange::frameWriteImage()
{
    EmulatorLink link(1);
    QByteArray image = pattern(257, 5);
    quint8 sum = 0;
    for (int i = 0; i < 256; ++i)
        sum = quint8(sum + quint8(image[i]));
    image[256] = char(sum + 7); // a stale checksum, as a stored reply may carry
    CommandList list;
    add(list, QStringLiteral("03010201"), image);
    add(list, QStringLiteral("02040201"));
    QCOMPARE(exchange(link, list), int(QDialog::Accepted));
    const QByteArray expected = image.left(256) + char(sum);
    QCOMPARE(link.fromProgram(), QByteArray::fromHex("5602") + expected + QByteArray::fromHex("5502"));
    QCOMPARE(bytesOf(list, 1), expected);
}

void TestExchange::emptyBank_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("emptyAt");
    QTest::addColumn<int>("total");
    QTest::newRow("not the last command") << QStringList{"02010304", "02010104"} << 0 << 1;
    QTest::newRow("the last command") << QStringList{"02010104", "02010304"} << 1 << 2;
}

void TestExchange::emptyBank()
{
    QFETCH(QStringList, commands);
    QFETCH(int, emptyAt);
    QFETCH(int, total);
    EmulatorLink link(4, {"--empty-bank", "3"});
    CommandList list;
    for (const QString &c : commands)
        add(list, c);
    QCOMPARE(exchange(link, list), int(QDialog::Accepted));
    QVERIFY(shownTexts().isEmpty());
    QVERIFY(bytesOf(list, emptyAt).isEmpty());
    QCOMPARE(bytesOf(list, 1 - emptyAt), SampleMemories()[4].records.at(1));
    QCOMPARE(frmComm->pbTotal->maximum(), 2);
    QCOMPARE(frmComm->pbTotal->value(), total);
}

void TestExchange::packetTimers()
{
    std::map<int, InstrumentMemory> memory;
    memory[3].records[1] = pattern(1500, 1); // two packets
    memory[3].records[2] = pattern(100, 2);
    EmulatorLink link(3, {}, memory);
    CommandList list;
    add(list, QStringLiteral("02010103"));
    add(list, QStringLiteral("02010203"));
    QCOMPARE(exchange(link, list), int(QDialog::Accepted));
    QCOMPARE(bytesOf(list, 0), memory[3].records[1]);
    QCOMPARE(bytesOf(list, 1), memory[3].records[2]);

    const QByteArray request1 = QByteArray::fromHex("010000030201010000");
    const QByteArray request2 = QByteArray::fromHex("010000030201020000");
    // No acknowledgement follows the very last packet.
    QTest::qWait(300);
    QCOMPARE(link.fromProgram(), request1 + ack + request2 + ack);

    // After the last packet of the first command: the next request after 50 ms, the
    // acknowledgement after 100 ms.
    const QList<EmulatorLink::Traffic> traffic = link.traffic();
    double lastOfFirst = -1, requestAt = -1, ackAt = -1;
    int acks = 0;
    for (const EmulatorLink::Traffic &t : traffic) {
        if (!t.fromProgram && requestAt < 0)
            lastOfFirst = t.ms;
        if (t.fromProgram && t.bytes == request2)
            requestAt = t.ms;
        if (t.fromProgram && t.bytes == ack && ++acks == 2)
            ackAt = t.ms;
    }
    QVERIFY(lastOfFirst > 0 && requestAt > 0 && ackAt > 0);
    QVERIFY2(requestAt - lastOfFirst >= 48 && requestAt - lastOfFirst < 95, qPrintable(QString::number(requestAt - lastOfFirst)));
    QVERIFY2(ackAt - lastOfFirst >= 98 && ackAt - lastOfFirst < 150, qPrintable(QString::number(ackAt - lastOfFirst)));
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

void TestExchange::noAnswer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("writeIdle");  // shortened where the 30000 ms is not under test
    QTest::addColumn<int>("minimumMs");
    QTest::addColumn<QString>("errorBox"); // start of the exception box text, if one is shown
    const QStringList read0{"02040000"};
    QTest::newRow("silence") << 0 << QStringList{"--silent"} << read0 << 30000 << 2000 << QString();
    QTest::newRow("reply cut short") << 0 << QStringList{"--cut", "200"} << read0 << 30000 << 2000 + 208 << QString();
    QTest::newRow("silence, packet mode") << 4 << QStringList{"--silent"} << QStringList{"02040004"} << 30000 << 2000
                                          << QString();
}

void TestExchange::noAnswer()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QStringList, commands);
    QFETCH(int, writeIdle);
    QFETCH(int, minimumMs);
    QFETCH(QString, errorBox);
    EmulatorLink link(type, switches);
    CommandList list;
    for (const QString &c : commands)
        add(list, c, c.startsWith(QLatin1String("03")) ? pattern(300, 4) : QByteArray());
    ExchangeTimings timings;
    timings.writeIdle = writeIdle;
    QCOMPARE(exchange(link, list, timings), int(QDialog::Rejected));
    QStringList expected{noAnswerText};
    if (!errorBox.isEmpty())
        expected.prepend(errorBox);
    QCOMPARE(shownTexts(), expected);
    QVERIFY2(elapsedMs >= minimumMs, qPrintable(QString::number(elapsedMs)));
    QVERIFY(!frmComm->port->isOpen());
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

void TestExchange::incompleteReply_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("failing"); // the command that fails; those before it completed
    const QString trace1 = QStringLiteral("Чтение рефлектограммы № 1");
    const QString trace2 = QStringLiteral("Чтение рефлектограммы № 2");
    QTest::newRow("middle packet missing")
        << QStringList{"--drop-packet", "2"} << QStringList{"02010103"}
        << readFailed(trace1, QStringLiteral("ответ прибора неполон, нет пакета 3 из 5")) << 0;
    QTest::newRow("list, first packet missing")
        << QStringList{"--drop-packet", "0"} << QStringList{"02040003"}
        << readFailed(QStringLiteral("Чтение списка рефлектограмм 0"), QStringLiteral("ответ прибора неполон, нет пакета 1 из 2"))
        << 0;
    // The packets the command before left behind do not stand in for the lost one.
    QTest::newRow("first packet missing after a reply of the same count")
        << QStringList{"--drop-packet", "0", "--drop-bank", "2"} << QStringList{"02010303", "02010203"}
        << readFailed(trace2, QStringLiteral("ответ прибора неполон, нет пакета 1 из 2")) << 1;
    QTest::newRow("last packet missing") << QStringList{"--drop-packet", "4"} << QStringList{"02010103"} << noAnswerText
                                         << 0;
    QTest::newRow("packet index not below its count")
        << QStringList{"--bad-index"} << QStringList{"02010203"}
        << readFailed(trace2, QStringLiteral("неверный пакет ответа, номер 2 при 2 пакетах")) << 0;
    // A packet whose header answers another command is not this reply's.
    QTest::newRow("packet with the code of a write")
        << QStringList{"--header-byte", "4=03"} << QStringList{"02010203"}
        << readFailed(trace2, QStringLiteral("неверный код ответа 03")) << 0;
    QTest::newRow("nothing to send after the first packet")
        << QStringList{"--header-byte", "4=fe"} << QStringList{"02010203", "02010303"}
        << readFailed(trace2, QStringLiteral("неверный код ответа FE")) << 0;
    QTest::newRow("packet of another bank")
        << QStringList{"--header-byte", "6=09"} << QStringList{"02010203"}
        << readFailed(trace2, QStringLiteral("ответ относится к другому объекту (объект 1, номер 9)")) << 0;
    QTest::newRow("packet of another object")
        << QStringList{"--header-byte", "5=04"} << QStringList{"02010203"}
        << readFailed(trace2, QStringLiteral("ответ относится к другому объекту (объект 4, номер 2)")) << 0;
}

// A reply is whole only when every packet from the first to the last has come, in
// order, each answering the request; otherwise the command fails with its message and
// keeps no bytes.
void TestExchange::incompleteReply()
{
    QFETCH(QStringList, switches);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    QFETCH(int, failing);
    std::map<int, InstrumentMemory> memory;
    memory[3].records[1] = pattern(5000, 1); // five packets
    memory[3].records[2] = pattern(1500, 2); // two
    memory[3].records[3] = pattern(1600, 3); // two
    for (int bank = 4; bank < 24; ++bank)    // a list of 20 entries of 54 bytes: two packets
        memory[3].records[bank] = pattern(200, bank);
    EmulatorLink link(3, switches, memory);
    CommandList list;
    for (const QString &c : commands)
        add(list, c);
    QCOMPARE(exchange(link, list), int(QDialog::Rejected));
    QCOMPARE(shownTexts(), QStringList{error});
    for (int i = 0; i < failing; ++i)
        QCOMPARE(bytesOf(list, i), memory[3].records[ParseCommand(commands[i]).bankNum]);
    QVERIFY(bytesOf(list, failing).isEmpty());
    QVERIFY(!frmComm->port->isOpen());
}

void TestExchange::endlessReply_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("byte");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("more"); // further switches
    QTest::addColumn<QString>("error");
    const QString list0 = QStringLiteral("Чтение списка рефлектограмм 0");
    QTest::newRow("frame-mode read, 0xFF") << 0 << "ff" << "02040000" << QStringList{}
                                           << readFailed(list0, QStringLiteral("ответ прибора длиннее 257 байт"));
    QTest::newRow("Varnel-2 read, 0x00") << 2 << "00" << "02040002" << QStringList{}
                                         << readFailed(list0, QStringLiteral("ответ прибора длиннее 385 байт"));
    QTest::newRow("frame-mode write, 0x00")
        << 1 << "00" << "03010301" << QStringList{}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 3"), QStringLiteral("прибор не принял данные, контрольная сумма не совпала"));
    QTest::newRow("packet-mode read, 0xFF") << 3 << "ff" << "02040003" << QStringList{}
                                            << readFailed(list0, QStringLiteral("пакет ответа длиннее 1024 байт"));
    QTest::newRow("packet-mode read, 0x00") << 4 << "00" << "02010104" << QStringList{}
                                            << readFailed(QStringLiteral("Чтение рефлектограммы № 1"),
                                                          QStringLiteral("неверный пакет ответа, номер 0 при 0 пакетах"));
    // Each read of the port ends exactly at a frame: the bytes after it still overflow the reply.
    QTest::newRow("frame-mode read, 0xFF in whole frames")
        << 0 << "ff" << "02040000" << QStringList{"--frame-groups", "--unpaced", "--gap", "10"}
        << readFailed(list0, QStringLiteral("ответ прибора длиннее 257 байт"));
    QTest::newRow("packet-mode write, 0xFF")
        << 4 << "ff" << "03010104" << QStringList{}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 1"), QStringLiteral("неверный ответ прибора на пакет 1 из 1"));
}

// A stream of bytes that never ends is cut where the reply can be no longer, and the
// command fails with its message; nothing of it is kept.
void TestExchange::endlessReply()
{
    QFETCH(int, type);
    QFETCH(QString, byte);
    QFETCH(QString, command);
    QFETCH(QStringList, more);
    QFETCH(QString, error);
    EmulatorLink link(type, QStringList{"--endless", byte} + more);
    CommandList list;
    add(list, command, command.startsWith(QLatin1String("03")) ? pattern(400, 4) : QByteArray());
    ExchangeTimings timings;
    timings.writeIdle = 3000; // not reached: the reply ends the command
    QCOMPARE(exchange(link, list, timings), int(QDialog::Rejected));
    QCOMPARE(shownTexts(), QStringList{error});
    if (command.startsWith(QLatin1String("02")))
        QVERIFY(bytesOf(list, 0).isEmpty());
    QVERIFY(!frmComm->port->isOpen());
}

void TestExchange::refusedWrite_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("switch_");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");
    QTest::newRow("frame mode, wrong checksum")
        << 1 << "--bad-checksum" << "03010001"
        << writeFailed(QStringLiteral("Запись рефлектограммы № 0"), QStringLiteral("прибор не принял данные, контрольная сумма не совпала"));
    QTest::newRow("packet mode, no 0xFF") << 3 << "--no-ack" << "03010503"
                                          << writeFailed(QStringLiteral("Запись рефлектограммы № 5"),
                                                         QStringLiteral("прибор не подтвердил приём пакета 1 из 2"));
}

// A write the instrument refuses ends with what the reply says, not 30 s later with
// "no answer".
void TestExchange::refusedWrite()
{
    QFETCH(int, type);
    QFETCH(QString, switch_);
    QFETCH(QString, command);
    QFETCH(QString, error);
    EmulatorLink link(type, {switch_});
    CommandList list;
    add(list, command, pattern(1100, 4)); // two packets in packet mode: the refusal comes at the first
    QCOMPARE(exchange(link, list), int(QDialog::Rejected));
    QCOMPARE(shownTexts(), QStringList{error});
    QVERIFY(!frmComm->port->isOpen());
}

// An acknowledgement sent as a whole packet, its last four bytes late, is taken
// whole: they do not spoil the acknowledgement of the next packet.
void TestExchange::wholePacketAcknowledgement()
{
    EmulatorLink link(3, {"--whole-ack"});
    CommandList list;
    const QByteArray data = pattern(2100, 6); // three packets
    add(list, QStringLiteral("03010903"), data);
    add(list, QStringLiteral("03010A03"), pattern(10, 7));
    add(list, QStringLiteral("02010903"));
    ExchangeTimings timings;
    timings.writeIdle = 3000; // a spoiled acknowledgement ends here
    QCOMPARE(exchange(link, list, timings), int(QDialog::Accepted));
    QVERIFY(shownTexts().isEmpty());
    QCOMPARE(bytesOf(list, 2), data);
}

void TestExchange::startOfExchange_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("idle");
    QTest::newRow("frame-mode read") << QStringList{"02040001"} << 9600 << 2000;
    QTest::newRow("packet-mode read") << QStringList{"02040003"} << 56000 << 2000;
    QTest::newRow("packet-mode write") << QStringList{"03020004"} << 56000 << 30000;
    QTest::newRow("the first command decides") << QStringList{"02040004", "02040000"} << 56000 << 2000;
}

void TestExchange::startOfExchange()
{
    QFETCH(QStringList, commands);
    QFETCH(int, baud);
    QFETCH(int, idle);
    EmulatorLink link(ParseCommand(commands.first()).devType, {"--silent"});
    CommandList list;
    for (const QString &c : commands)
        add(list, c, c.startsWith(QLatin1String("03")) ? pattern(40, 1) : QByteArray());
    int seenBaud = 0, seenIdle = 0;
    bool idleRunning = false;
    exchange(link, list, {}, [&] {
        seenBaud = frmComm->port->baudRate();
        seenIdle = frmComm->ERR_Timer->interval();
        idleRunning = frmComm->ERR_Timer->isActive();
        frmComm->reject();
    });
    QCOMPARE(seenBaud, baud);
    QCOMPARE(seenIdle, idle);
    QVERIFY(idleRunning);
}

void TestExchange::activationErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown CODE_CMD") << "05010001" << -1 << "неизвестный код команды CODE_CMD==5";
    QTest::newRow("unknown DEV_TYPE") << "02010007" << -1 << "неизвестный тип прибора DEV_TYPE==07";
    QTest::newRow("DEV_TYPE read as hexadecimal") << "02010010" << -1 << "неизвестный тип прибора DEV_TYPE==10";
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
        QTimer::singleShot(2500, frmComm, [&] {
            stillOpen = frmComm->isVisible();
            frmComm->reject();
        });
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(stillOpen); // no inactivity timer runs: the dialog waits to be closed
    QCOMPARE(shownTexts(), QStringList{error});
    QVERIFY(link.fromProgram().isEmpty());
}

void TestExchange::laterCommandCannotStart_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    const QString unknownCode = QStringLiteral("неизвестный код команды CODE_CMD==9");
    QTest::newRow("after a read") << 0 << QStringList{"02040000", "09040000"} << unknownCode;
    QTest::newRow("after a frame-mode write") << 1 << QStringList{"03010301", "09010001"} << unknownCode;
    QTest::newRow("after a packet-mode write") << 4 << QStringList{"03010104", "09010004"} << unknownCode;
    QTest::newRow("frame write data too short after a write")
        << 1 << QStringList{"03010301", "03010201"} << QStringLiteral("данных для записи 100 байт, а нужно 256");
}

// A later command that cannot start ends the exchange at once with what went wrong,
// shown once: no inactivity message follows it.
void TestExchange::laterCommandCannotStart()
{
    QFETCH(int, type);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    EmulatorLink link(type);
    CommandList list;
    for (int i = 0; i < commands.size(); ++i)
        add(list, commands[i], commands[i].startsWith(QLatin1String("03")) ? pattern(i == 0 ? 300 : 100, 4) : QByteArray());
    ExchangeTimings timings;
    timings.readIdle = timings.writeIdle = 1000;
    QCOMPARE(exchange(link, list, timings), int(QDialog::Rejected));
    QTest::qWait(1300);
    QCOMPARE(shownTexts(), QStringList{error});
    QCOMPARE(frmComm->pbTotal->value(), 1);
    QVERIFY(!frmComm->port->isOpen());
    QVERIFY(!frmComm->ERR_Timer->isActive());
}

VELMAR_TEST_MAIN(TestExchange)
#include "tst_exchange.moc"
