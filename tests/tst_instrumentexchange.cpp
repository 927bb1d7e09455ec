#include "CommandList.h"
#include "EmulatorLink.h"
#include "ExchangeTestSupport.h"
#include "ExchangeText.h"
#include "FamilyTables.h"
#include "InstrumentExchange.h"
#include "RecordDecoders.h"
#include "SerialPort.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <optional>

// The exchange object alone, without a window: the whole protocol over a real
// pseudo-terminal, the emulator at its far end and the timers running.
class TestInstrumentExchange : public QObject
{
    Q_OBJECT

private slots:
    void readsComplete_data();
    void readsComplete();
    void packetListRead();
    void packetWriteReadBack_data();
    void packetWriteReadBack();
    void frameWriteImage();
    void emptyBank_data();
    void emptyBank();
    void packetTimers();
    void stop_data();
    void stop();
    void noAnswer_data();
    void noAnswer();
    void incompleteReply_data();
    void incompleteReply();
    void endlessReply_data();
    void endlessReply();
    void refusedWrite_data();
    void refusedWrite();
    void wholePacketAcknowledgement();
    void startOfExchange_data();
    void startOfExchange();
    void firstCommandCannotStart_data();
    void firstCommandCannotStart();
    void laterCommandCannotStart_data();
    void laterCommandCannotStart();
};

namespace {

using namespace ExchangeTest;

using Family::Kostra2V2;
using Family::KostraV1;
using Family::Varnel2V5;
using Family::VarnelV3;
using Family::VarnelV4;

// The emulator's memory for `type` with records of `size` bytes in banks 1 to 3, or its
// sample memory when `size` is 0.
std::map<int, InstrumentMemory> memoryOf(int type, int size)
{
    std::map<int, InstrumentMemory> memory;
    if (size > 0)
        for (int bank = 1; bank <= 3; ++bank)
            memory[type].records[bank] = pattern(size, bank);
    return memory;
}

// Write commands carry `data`, reads nothing.
CommandList listOf(const QStringList &commands, const QByteArray &data = {})
{
    CommandList list;
    for (const QString &c : commands)
        add(list, c, ParseCommand(c).codeCmd == 3 ? data : QByteArray());
    return list;
}

QString readFailed(const QString &command, const QString &what)
{
    return command + QStringLiteral(": ") + what + QStringLiteral(". Ответ не сохранён, повторите чтение.");
}

QString writeFailed(const QString &command, const QString &what)
{
    return command + QStringLiteral(": ") + what + QStringLiteral(". Повторите запись.");
}

// One exchange object on the emulator's line, with what it reported.
struct Exchange
{
    InstrumentExchange exchange;
    int ends = 0;
    InstrumentExchange::End end = InstrumentExchange::End::Completed;
    QString text;
    ExchangeProgress last;
    // Each frame or packet shown, as "2/3", in the order they were taken.
    QStringList shown;
    bool portOpenAtEnd = false;
    bool timerActiveAtEnd = false;
    qint64 elapsedMs = 0;

    explicit Exchange(const EmulatorLink &link, const ExchangeTimings &timings = {})
    {
        exchange.setTimings(timings);
        exchange.port()->setDevicePath(link.device());
        QObject::connect(&exchange, &InstrumentExchange::progressed, [this](const ExchangeProgress &p) {
            const bool newPacket = p.shownPacket >= 0
                && (p.shownPacket != last.shownPacket || p.shownPacketCount != last.shownPacketCount
                    || p.packetsDone != last.packetsDone);
            if (newPacket)
                shown << QStringLiteral("%1/%2").arg(p.shownPacket + 1).arg(p.shownPacketCount);
            last = p;
        });
        QObject::connect(&exchange, &InstrumentExchange::ended, [this](InstrumentExchange::End e, const QString &t) {
            ++ends;
            end = e;
            text = t;
            portOpenAtEnd = exchange.port()->isOpen();
            timerActiveAtEnd = anyTimerActive();
        });
    }

    bool anyTimerActive() const
    {
        return exchange.commandTimer()->isActive() || exchange.ackTimer()->isActive() || exchange.idleTimer()->isActive();
    }

    // Runs `list` to its end; `during` runs once the exchange has started.
    void run(CommandList &list, const std::function<void()> &during = {})
    {
        QEventLoop loop;
        const QMetaObject::Connection quit = QObject::connect(&exchange, &InstrumentExchange::ended, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
        QElapsedTimer clock;
        clock.start();
        exchange.start(&list);
        if (during)
            during();
        const int result = ends > 0 ? 0 : loop.exec();
        elapsedMs = clock.elapsed();
        QObject::disconnect(quit);
        if (result != 0)
            QTest::qFail("the exchange did not end", __FILE__, __LINE__);
        // Whatever still comes after the end is not a second end.
        QTest::qWait(100);
    }
};

} // namespace

void TestInstrumentExchange::readsComplete_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("recordSize"); // of the records the emulator holds, 0 for its sample
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("shown");
    const auto varnel = SampleMemories()[VarnelV3].records;
    const auto varnel2 = SampleMemories()[Varnel2V5].records;
    QTest::newRow("frame mode, list read slot by slot")
        << int(VarnelV3) << 0 << QStringList{"02040000", "02040100", "02040200"}
        << QList<QByteArray>{varnel.at(0), varnel.at(1), varnel.at(2)} << QByteArray::fromHex("550055015502")
        << QStringList{"1/1", "1/1", "1/1"};
    QTest::newRow("frame mode, record read of 385 bytes")
        << int(Varnel2V5) << 0 << QStringList{"02010102"} << QList<QByteArray>{varnel2.at(1)} << QByteArray::fromHex("5501")
        << QStringList{"1/1"};
    // The request, then an acknowledgement after each packet but the last.
    QTest::newRow("packet mode, record read in three packets")
        << int(KostraV1) << 2500 << QStringList{"02010203"} << QList<QByteArray>{pattern(2500, 2)}
        << QByteArray::fromHex("010000030201020000") + ack + ack << QStringList{"1/3", "2/3", "3/3"};
    QTest::newRow("no commands") << int(VarnelV3) << 0 << QStringList{} << QList<QByteArray>{} << QByteArray()
                                 << QStringList{};
}

// Every read carried out: each reply attached to its command, each request sent once,
// each frame or packet reported as it was taken, every command counted, the port
// closed and the timers stopped when the end is reported, once.
void TestInstrumentExchange::readsComplete()
{
    QFETCH(int, type);
    QFETCH(int, recordSize);
    QFETCH(QStringList, commands);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, shown);
    EmulatorLink link(type, {}, memoryOf(type, recordSize));
    CommandList list = listOf(commands);
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.ends, 1);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    QVERIFY(x.text.isEmpty());
    QVERIFY(!x.portOpenAtEnd);
    QVERIFY(!x.timerActiveAtEnd);
    for (int i = 0; i < replies.size(); ++i)
        QCOMPARE(bytesOf(list, i), replies[i]);
    QCOMPARE(link.fromProgram(), sent);
    QCOMPARE(x.shown, shown);
    QCOMPARE(x.last.commandsDone, int(commands.size()));
    QCOMPARE(x.last.commandCount, int(commands.size()));
}

// A packet-mode list read: the reply is the list the instrument holds, entry by entry.
void TestInstrumentExchange::packetListRead()
{
    EmulatorLink link(Kostra2V2);
    CommandList list = listOf({QStringLiteral("02040004")});
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    QList<int> banks;
    for (const InstrumentListRow &row : RecordDecoders::DecodeKostraList(bytesOf(list, 0), Kostra2V2))
        banks << row.bankNum;
    QList<int> held;
    const std::map<int, InstrumentMemory> sample = SampleMemories();
    for (const auto &[bank, record] : sample.at(Kostra2V2).records)
        held << bank;
    QVERIFY(!held.isEmpty());
    QCOMPARE(banks, held);
    QCOMPARE(x.last.command, ExchangeProgress::Command::Done);
}

void TestInstrumentExchange::packetWriteReadBack_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("packetSizes");
    QTest::newRow("1015 bytes, one full packet") << 1015 << QList<int>{1024};
    QTest::newRow("1016 bytes, two packets") << 1016 << QList<int>{1024, 10};
    QTest::newRow("no data, one short packet") << 0 << QList<int>{9};
}

void TestInstrumentExchange::packetWriteReadBack()
{
    QFETCH(int, size);
    QFETCH(QList<int>, packetSizes);
    EmulatorLink link(KostraV1);
    const QByteArray data = pattern(size, 1);
    CommandList list = listOf({QStringLiteral("03010903"), QStringLiteral("02010903")}, data);
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    // Read back as written; nothing written reads back as 0xFE, which ends the list.
    QCOMPARE(bytesOf(list, 1), data);

    const QByteArray sent = link.fromProgram();
    int at = 0;
    QStringList shown;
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
        shown << QStringLiteral("%1/%2").arg(i + 1).arg(packetSizes.size());
    }
    // The read-back, acknowledged packet by packet but for the last.
    QCOMPARE(sent.mid(at), QByteArray::fromHex("010000030201090000") + (size > 1015 ? ack : QByteArray()));
    // Each packet of the write reported as it was acknowledged, then those of the
    // read-back; nothing to send shows none.
    if (size > 0)
        shown += shown;
    QCOMPARE(x.shown, shown);
}

void TestInstrumentExchange::frameWriteImage()
{
    EmulatorLink link(VarnelV4);
    QByteArray image = pattern(257, 5);
    quint8 sum = 0;
    for (int i = 0; i < 256; ++i)
        sum = quint8(sum + quint8(image[i]));
    image[256] = char(sum + 7); // a stale checksum, as a stored reply may carry
    CommandList list = listOf({QStringLiteral("03010201"), QStringLiteral("02040201")}, image);
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    const QByteArray expected = image.left(256) + char(sum);
    QCOMPARE(link.fromProgram(), QByteArray::fromHex("5602") + expected + QByteArray::fromHex("5502"));
    QCOMPARE(bytesOf(list, 1), expected);
}

void TestInstrumentExchange::emptyBank_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("emptyAt");
    QTest::addColumn<int>("total");
    QTest::newRow("not the last command") << QStringList{"02010304", "02010104"} << 0 << 1;
    QTest::newRow("the last command") << QStringList{"02010104", "02010304"} << 1 << 2;
}

// "Nothing to send" completes its command with no bytes; it is counted only as the last.
void TestInstrumentExchange::emptyBank()
{
    QFETCH(QStringList, commands);
    QFETCH(int, emptyAt);
    QFETCH(int, total);
    EmulatorLink link(Kostra2V2, {"--empty-bank", "3"});
    CommandList list = listOf(commands);
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    QVERIFY(x.text.isEmpty());
    QVERIFY(bytesOf(list, emptyAt).isEmpty());
    QCOMPARE(bytesOf(list, 1 - emptyAt), SampleMemories()[Kostra2V2].records.at(1));
    QCOMPARE(x.last.commandCount, 2);
    QCOMPARE(x.last.commandsDone, total);
}

void TestInstrumentExchange::packetTimers()
{
    std::map<int, InstrumentMemory> memory;
    memory[KostraV1].records[1] = pattern(1500, 1); // two packets
    memory[KostraV1].records[2] = pattern(100, 2);
    EmulatorLink link(KostraV1, {}, memory);
    CommandList list = listOf({QStringLiteral("02010103"), QStringLiteral("02010203")});
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    QCOMPARE(bytesOf(list, 0), memory[KostraV1].records[1]);
    QCOMPARE(bytesOf(list, 1), memory[KostraV1].records[2]);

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

void TestInstrumentExchange::stop_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QByteArray>("request");
    // The 257 bytes take 268 ms at 9600 baud: a stop at the first bytes comes in the middle of the reply.
    QTest::newRow("frame mode, reply in progress") << int(VarnelV3) << QStringList{} << QStringList{"02040000", "02040100"}
                                                   << QByteArray::fromHex("5500");
    QTest::newRow("packet mode, before nothing to send")
        << int(Kostra2V2) << QStringList{"--empty-bank", "3", "--pieces", "3", "--gap", "150"}
        << QStringList{"02010304", "02010104"} << QByteArray::fromHex("010000030201030000");
}

// A stop ends the exchange at once, whatever is arriving: nothing more goes out,
// nothing is kept.
void TestInstrumentExchange::stop()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QStringList, commands);
    QFETCH(QByteArray, request);
    EmulatorLink link(type, switches);
    CommandList list = listOf(commands);
    Exchange x(link);
    QMetaObject::Connection firstByte;
    x.run(list, [&] {
        firstByte = connect(x.exchange.port(), &SerialPort::rxChar, &x.exchange, [&] {
            disconnect(firstByte);
            QTimer::singleShot(0, &x.exchange, [&] { x.exchange.stop(); });
        });
    });
    QCOMPARE(x.ends, 1);
    QCOMPARE(x.end, InstrumentExchange::End::Stopped);
    QCOMPARE(x.text, StoppedText);
    QVERIFY(!x.portOpenAtEnd);
    QVERIFY(!x.timerActiveAtEnd);
    QTest::qWait(300);
    QCOMPARE(link.fromProgram(), request);
    QCOMPARE(x.last.commandsDone, 0);
    for (int i = 0; i < list.count(); ++i)
        QVERIFY(bytesOf(list, i).isEmpty());
}

void TestInstrumentExchange::noAnswer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("minimumMs");
    QTest::newRow("silence") << int(VarnelV3) << QStringList{"--silent"} << "02040000" << 2000;
    QTest::newRow("reply cut short") << int(VarnelV3) << QStringList{"--cut", "200"} << "02040000" << 2000 + 208;
    QTest::newRow("silence, packet mode") << int(Kostra2V2) << QStringList{"--silent"} << "02040004" << 2000;
}

// An instrument that sends nothing for the inactivity interval ends the exchange with
// "no answer", once, and no sooner; what came of the reply is not kept.
void TestInstrumentExchange::noAnswer()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QString, command);
    QFETCH(int, minimumMs);
    EmulatorLink link(type, switches);
    CommandList list = listOf({command});
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.ends, 1);
    QCOMPARE(x.end, InstrumentExchange::End::Silent);
    QCOMPARE(x.text, NoAnswerText);
    QVERIFY2(x.elapsedMs >= minimumMs, qPrintable(QString::number(x.elapsedMs)));
    QVERIFY(!x.portOpenAtEnd);
    QVERIFY(!x.timerActiveAtEnd);
    QVERIFY(bytesOf(list, 0).isEmpty());
}

void TestInstrumentExchange::incompleteReply_data()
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
    QTest::newRow("last packet missing") << QStringList{"--drop-packet", "4"} << QStringList{"02010103"} << NoAnswerText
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
void TestInstrumentExchange::incompleteReply()
{
    QFETCH(QStringList, switches);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    QFETCH(int, failing);
    std::map<int, InstrumentMemory> memory;
    memory[KostraV1].records[1] = pattern(5000, 1); // five packets
    memory[KostraV1].records[2] = pattern(1500, 2); // two
    memory[KostraV1].records[3] = pattern(1600, 3); // two
    for (int bank = 4; bank < 24; ++bank)           // a list of 20 entries of 54 bytes: two packets
        memory[KostraV1].records[bank] = pattern(200, bank);
    EmulatorLink link(KostraV1, switches, memory);
    CommandList list = listOf(commands);
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.ends, 1);
    QVERIFY(x.end != InstrumentExchange::End::Completed);
    QCOMPARE(x.text, error);
    for (int i = 0; i < failing; ++i)
        QCOMPARE(bytesOf(list, i), memory[KostraV1].records[ParseCommand(commands[i]).bankNum]);
    QVERIFY(bytesOf(list, failing).isEmpty());
    QVERIFY(!x.portOpenAtEnd);
}

void TestInstrumentExchange::endlessReply_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("byte");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("more"); // further switches
    QTest::addColumn<QString>("error");
    const QString list0 = QStringLiteral("Чтение списка рефлектограмм 0");
    QTest::newRow("frame-mode read, 0xFF") << int(VarnelV3) << "ff" << "02040000" << QStringList{}
                                           << readFailed(list0, QStringLiteral("ответ прибора длиннее 257 байт"));
    QTest::newRow("Varnel-2 read, 0x00") << int(Varnel2V5) << "00" << "02040002" << QStringList{}
                                         << readFailed(list0, QStringLiteral("ответ прибора длиннее 385 байт"));
    QTest::newRow("frame-mode write, 0x00")
        << int(VarnelV4) << "00" << "03010301" << QStringList{}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 3"), QStringLiteral("прибор не принял данные, контрольная сумма не совпала"));
    QTest::newRow("packet-mode read, 0xFF") << int(KostraV1) << "ff" << "02040003" << QStringList{}
                                            << readFailed(list0, QStringLiteral("пакет ответа длиннее 1024 байт"));
    QTest::newRow("packet-mode read, 0x00") << int(Kostra2V2) << "00" << "02010104" << QStringList{}
                                            << readFailed(QStringLiteral("Чтение рефлектограммы № 1"),
                                                          QStringLiteral("неверный пакет ответа, номер 0 при 0 пакетах"));
    // Each read of the port ends exactly at a frame: the bytes after it still overflow the reply.
    QTest::newRow("frame-mode read, 0xFF in whole frames")
        << int(VarnelV3) << "ff" << "02040000" << QStringList{"--frame-groups", "--unpaced", "--gap", "10"}
        << readFailed(list0, QStringLiteral("ответ прибора длиннее 257 байт"));
    QTest::newRow("packet-mode write, 0xFF")
        << int(Kostra2V2) << "ff" << "03010104" << QStringList{}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 1"), QStringLiteral("неверный ответ прибора на пакет 1 из 1"));
}

// A stream of bytes that never ends is cut where the reply can be no longer, and the
// command fails with its message; nothing of it is kept.
void TestInstrumentExchange::endlessReply()
{
    QFETCH(int, type);
    QFETCH(QString, byte);
    QFETCH(QString, command);
    QFETCH(QStringList, more);
    QFETCH(QString, error);
    EmulatorLink link(type, QStringList{"--endless", byte} + more);
    CommandList list = listOf({command}, pattern(400, 4));
    ExchangeTimings timings;
    timings.writeIdle = 3000; // not reached: the reply ends the command
    Exchange x(link, timings);
    x.run(list);
    QCOMPARE(x.ends, 1);
    QCOMPARE(x.end, InstrumentExchange::End::Failed);
    QCOMPARE(x.text, error);
    if (command.startsWith(QLatin1String("02")))
        QVERIFY(bytesOf(list, 0).isEmpty());
    QVERIFY(!x.portOpenAtEnd);
}

void TestInstrumentExchange::refusedWrite_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("switch_");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("failing"); // the command that fails; those before it completed
    QTest::newRow("frame mode, wrong checksum")
        << int(VarnelV4) << "--bad-checksum" << QStringList{"03010001"}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 0"), QStringLiteral("прибор не принял данные, контрольная сумма не совпала"))
        << 0;
    QTest::newRow("frame mode, wrong checksum after a read")
        << int(VarnelV4) << "--bad-checksum" << QStringList{"02040001", "03010001"}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 0"), QStringLiteral("прибор не принял данные, контрольная сумма не совпала"))
        << 1;
    QTest::newRow("packet mode, no 0xFF") << int(KostraV1) << "--no-ack" << QStringList{"03010503"}
                                          << writeFailed(QStringLiteral("Запись рефлектограммы № 5"),
                                                         QStringLiteral("прибор не подтвердил приём пакета 1 из 2"))
                                          << 0;
}

// A write the instrument refuses ends with what the reply says, not 30 s later with
// "no answer"; the commands before it keep their replies.
void TestInstrumentExchange::refusedWrite()
{
    QFETCH(int, type);
    QFETCH(QString, switch_);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    QFETCH(int, failing);
    EmulatorLink link(type, {switch_});
    CommandList list = listOf(commands, pattern(1100, 4)); // two packets in packet mode: the refusal comes at the first
    Exchange x(link);
    x.run(list);
    QCOMPARE(x.ends, 1);
    QCOMPARE(x.end, InstrumentExchange::End::Failed);
    QCOMPARE(x.text, error);
    QCOMPARE(x.last.commandsDone, failing);
    for (int i = 0; i < failing; ++i)
        QVERIFY(!bytesOf(list, i).isEmpty());
    QVERIFY(!x.portOpenAtEnd);
    QVERIFY(!x.timerActiveAtEnd);
}

// An acknowledgement sent as a whole packet, its last four bytes late, is taken
// whole: they do not spoil the acknowledgement of the next packet.
void TestInstrumentExchange::wholePacketAcknowledgement()
{
    EmulatorLink link(KostraV1, {"--whole-ack"});
    const QByteArray data = pattern(2100, 6); // three packets
    CommandList list;
    add(list, QStringLiteral("03010903"), data);
    add(list, QStringLiteral("03010A03"), pattern(10, 7));
    add(list, QStringLiteral("02010903"));
    ExchangeTimings timings;
    timings.writeIdle = 3000; // a spoiled acknowledgement ends here
    Exchange x(link, timings);
    x.run(list);
    QCOMPARE(x.end, InstrumentExchange::End::Completed);
    QVERIFY(x.text.isEmpty());
    QCOMPARE(bytesOf(list, 2), data);
}

void TestInstrumentExchange::startOfExchange_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("idle");
    QTest::newRow("frame-mode read") << QStringList{"02040001"} << 9600 << 2000;
    QTest::newRow("packet-mode read") << QStringList{"02040003"} << 56000 << 2000;
    QTest::newRow("packet-mode write") << QStringList{"03020004"} << 56000 << 30000;
    QTest::newRow("the first command decides") << QStringList{"02040004", "02040000"} << 56000 << 2000;
}

// The line rate is the first command's type's, the inactivity interval the first
// command's, counted from its request.
void TestInstrumentExchange::startOfExchange()
{
    QFETCH(QStringList, commands);
    QFETCH(int, baud);
    QFETCH(int, idle);
    EmulatorLink link(ParseCommand(commands.first()).devType, {"--silent"});
    CommandList list = listOf(commands, pattern(40, 1));
    Exchange x(link);
    x.exchange.start(&list);
    QCOMPARE(x.exchange.port()->baudRate(), baud);
    QCOMPARE(x.exchange.idleTimer()->interval(), idle);
    QVERIFY(x.exchange.idleTimer()->isActive());
    x.exchange.cancel();
}

void TestInstrumentExchange::firstCommandCannotStart_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<QString>("error");
    // Before the port opens, after it, and while the frame is built.
    QTest::newRow("not a command") << "0201000" << -1 << "неверная строка команды \"0201000\"";
    QTest::newRow("unknown command code") << "05010001" << -1 << "неизвестный код команды CODE_CMD==5";
    QTest::newRow("frame write data too short") << "03010001" << 100 << "данных для записи 100 байт, а нужно 256";
}

// A first command that cannot start is the starter's error: nothing is sent, no timer
// runs, no end is reported until the starter ends the exchange.
void TestInstrumentExchange::firstCommandCannotStart()
{
    QFETCH(QString, command);
    QFETCH(int, dataSize);
    QFETCH(QString, error);
    EmulatorLink link(VarnelV3);
    CommandList list;
    add(list, command, dataSize >= 0 ? pattern(dataSize, 1) : QByteArray());
    Exchange x(link);
    std::optional<QString> thrown;
    try {
        x.exchange.start(&list);
    } catch (const std::exception &e) {
        thrown = QString::fromStdString(e.what());
    }
    QVERIFY(thrown);
    QCOMPARE(*thrown, error);
    QVERIFY(!x.anyTimerActive());
    QTest::qWait(200);
    QVERIFY(link.fromProgram().isEmpty());
    x.exchange.cancel();
    QVERIFY(!x.exchange.port()->isOpen());
    QCOMPARE(x.ends, 0);
}

void TestInstrumentExchange::laterCommandCannotStart_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    const QString unknownCode = QStringLiteral("неизвестный код команды CODE_CMD==9");
    QTest::newRow("after a read") << int(VarnelV3) << QStringList{"02040000", "09040000"} << unknownCode;
    QTest::newRow("after a frame-mode write") << int(VarnelV4) << QStringList{"03010301", "09010001"} << unknownCode;
    QTest::newRow("after a packet-mode write") << int(Kostra2V2) << QStringList{"03010104", "09010004"} << unknownCode;
    QTest::newRow("frame write data too short after a write")
        << int(VarnelV4) << QStringList{"03010301", "03010201"} << QStringLiteral("данных для записи 100 байт, а нужно 256");
}

// A later command that cannot start ends the exchange at once with what went wrong,
// reported once: no inactivity end follows it.
void TestInstrumentExchange::laterCommandCannotStart()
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
    Exchange x(link, timings);
    x.run(list);
    QTest::qWait(1300);
    QCOMPARE(x.ends, 1);
    QCOMPARE(x.end, InstrumentExchange::End::Failed);
    QCOMPARE(x.text, error);
    QCOMPARE(x.last.commandsDone, 1);
    QVERIFY(!x.exchange.port()->isOpen());
    QVERIFY(!x.exchange.idleTimer()->isActive());
}

QTEST_GUILESS_MAIN(TestInstrumentExchange)
#include "tst_instrumentexchange.moc"
