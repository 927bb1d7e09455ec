#include "CommandList.h"
#include "EmulatorLink.h"
#include "ExchangeText.h"
#include "FamilyTables.h"
#include "InstrumentExchange.h"
#include "RecordDecoders.h"
#include "SerialPort.h"
#include "Wire.h"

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
    void completes_data();
    void completes();
    void packetListRead();
    void stop_data();
    void stop();
    void silentInstrument_data();
    void silentInstrument();
    void wrongReply_data();
    void wrongReply();
    void firstCommandCannotStart_data();
    void firstCommandCannotStart();
};

namespace {

using Family::Kostra2V2;
using Family::KostraV1;
using Family::Varnel2V5;
using Family::VarnelV3;
using Family::VarnelV4;

// What one exchange reported.
struct Outcome
{
    int ends = 0;
    InstrumentExchange::End end = InstrumentExchange::End::Completed;
    QString text;
    ExchangeProgress last;
    // Each frame or packet shown, as "2/3", in the order they were taken.
    QStringList shown;
    bool portOpenAtEnd = false;
    bool timerActiveAtEnd = false;
};

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) & 0xFF);
    return b;
}

// A frame-mode write image whose last byte is the checksum of the others, as it reads back.
QByteArray frameImage(int size, int seed)
{
    QByteArray b = pattern(size, seed);
    b[size - 1] = char(Wire::Checksum(b, size - 1));
    return b;
}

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

// Write commands carry `data`; reads carry nothing.
CommandList listOf(const QStringList &commands, const QByteArray &data)
{
    CommandList list;
    for (const QString &c : commands) {
        std::unique_ptr<dynamicArr> object;
        if (ParseCommand(c).codeCmd == 3) {
            object = std::make_unique<dynamicArr>();
            object->bytes = data;
        }
        list.append(c, std::move(object));
    }
    return list;
}

QByteArray bytesOf(const CommandList &list, int i)
{
    return list.object(i) ? list.object(i)->bytes : QByteArray();
}

bool anyTimerActive(const InstrumentExchange &exchange)
{
    return exchange.commandTimer()->isActive() || exchange.ackTimer()->isActive() || exchange.idleTimer()->isActive();
}

// Runs `list` to its end over the emulator's line; `during` is handed the exchange
// once it has started.
Outcome run(EmulatorLink &link, CommandList &list, const ExchangeTimings &timings = {},
            const std::function<void(InstrumentExchange &)> &during = {})
{
    InstrumentExchange exchange;
    exchange.setTimings(timings);
    exchange.port()->setDevicePath(link.device());
    Outcome o;
    QEventLoop loop;
    QObject::connect(&exchange, &InstrumentExchange::progressed, [&](const ExchangeProgress &p) {
        const bool newPacket = p.shownPacket >= 0
            && (p.shownPacket != o.last.shownPacket || p.shownPacketCount != o.last.shownPacketCount
                || p.packetsDone != o.last.packetsDone);
        if (newPacket)
            o.shown << QStringLiteral("%1/%2").arg(p.shownPacket + 1).arg(p.shownPacketCount);
        o.last = p;
    });
    QObject::connect(&exchange, &InstrumentExchange::ended, [&](InstrumentExchange::End end, const QString &text) {
        ++o.ends;
        o.end = end;
        o.text = text;
        o.portOpenAtEnd = exchange.port()->isOpen();
        o.timerActiveAtEnd = anyTimerActive(exchange);
        loop.quit();
    });
    exchange.start(&list);
    if (during)
        during(exchange);
    QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
    if (loop.exec() != 0)
        QTest::qFail("the exchange did not end", __FILE__, __LINE__);
    // Whatever still comes after the end is not a second end.
    QTest::qWait(100);
    return o;
}

QString readFailed(const QString &command, const QString &what)
{
    return command + QStringLiteral(": ") + what + QStringLiteral(". Ответ не сохранён, повторите чтение.");
}

QString writeFailed(const QString &command, const QString &what)
{
    return command + QStringLiteral(": ") + what + QStringLiteral(". Повторите запись.");
}

} // namespace

void TestInstrumentExchange::completes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("recordSize"); // of the records the emulator holds, 0 for its sample
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QByteArray>("written"); // what each write command carries
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QStringList>("shown");
    const auto varnel = SampleMemories()[VarnelV3].records;
    const auto varnel2 = SampleMemories()[Varnel2V5].records;
    QTest::newRow("frame mode, list read slot by slot")
        << int(VarnelV3) << 0 << QStringList{"02040000", "02040100", "02040200"} << QByteArray()
        << QList<QByteArray>{varnel.at(0), varnel.at(1), varnel.at(2)} << QStringList{"1/1", "1/1", "1/1"};
    QTest::newRow("frame mode, record read of 385 bytes")
        << int(Varnel2V5) << 0 << QStringList{"02010102"} << QByteArray() << QList<QByteArray>{varnel2.at(1)}
        << QStringList{"1/1"};
    const QByteArray image = frameImage(257, 5);
    QTest::newRow("frame mode, write and read back")
        << int(VarnelV4) << 0 << QStringList{"03010201", "02040201"} << image << QList<QByteArray>{image, image}
        << QStringList{"1/1", "1/1"};
    QTest::newRow("packet mode, record read in three packets")
        << int(KostraV1) << 2500 << QStringList{"02010203"} << QByteArray() << QList<QByteArray>{pattern(2500, 2)}
        << QStringList{"1/3", "2/3", "3/3"};
    const QByteArray twoPackets = pattern(1500, 9);
    QTest::newRow("packet mode, write and read back")
        << int(Kostra2V2) << 0 << QStringList{"03010904", "02010904"} << twoPackets
        << QList<QByteArray>{twoPackets, twoPackets} << QStringList{"1/2", "2/2", "1/2", "2/2"};
    QTest::newRow("no commands") << int(VarnelV3) << 0 << QStringList{} << QByteArray() << QList<QByteArray>{}
                                 << QStringList{};
}

// Every command carried out: each reply attached to its command, each frame or packet
// reported as it was taken, every command counted, the port closed and the timers
// stopped when the end is reported, once.
void TestInstrumentExchange::completes()
{
    QFETCH(int, type);
    QFETCH(int, recordSize);
    QFETCH(QStringList, commands);
    QFETCH(QByteArray, written);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QStringList, shown);
    EmulatorLink link(type, {}, memoryOf(type, recordSize));
    CommandList list = listOf(commands, written);
    const Outcome o = run(link, list);
    QCOMPARE(o.ends, 1);
    QCOMPARE(o.end, InstrumentExchange::End::Completed);
    QVERIFY(o.text.isEmpty());
    QVERIFY(!o.portOpenAtEnd);
    QVERIFY(!o.timerActiveAtEnd);
    for (int i = 0; i < replies.size(); ++i)
        QCOMPARE(bytesOf(list, i), replies[i]);
    QCOMPARE(o.shown, shown);
    QCOMPARE(o.last.commandsDone, int(commands.size()));
    QCOMPARE(o.last.commandCount, int(commands.size()));
    if (commands.isEmpty())
        QVERIFY(link.fromProgram().isEmpty());
}

// A packet-mode list read: the reply is the list the instrument holds, entry by entry.
void TestInstrumentExchange::packetListRead()
{
    EmulatorLink link(Kostra2V2);
    CommandList list = listOf({QStringLiteral("02040004")}, {});
    const Outcome o = run(link, list);
    QCOMPARE(o.end, InstrumentExchange::End::Completed);
    QList<int> banks;
    for (const RecordDecoders::ListRow &row : RecordDecoders::DecodeKostraList(bytesOf(list, 0), Kostra2V2))
        banks << row.bankNum;
    QList<int> held;
    const std::map<int, InstrumentMemory> sample = SampleMemories();
    for (const auto &[bank, record] : sample.at(Kostra2V2).records)
        held << bank;
    QVERIFY(!held.isEmpty());
    QCOMPARE(banks, held);
    QCOMPARE(o.last.command, ExchangeProgress::Command::Done);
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
    CommandList list = listOf(commands, {});
    QMetaObject::Connection firstByte;
    const Outcome o = run(link, list, {}, [&](InstrumentExchange &exchange) {
        firstByte = connect(exchange.port(), &SerialPort::rxChar, &exchange, [&] {
            disconnect(firstByte);
            QTimer::singleShot(0, &exchange, [&] { exchange.stop(); });
        });
    });
    QCOMPARE(o.ends, 1);
    QCOMPARE(o.end, InstrumentExchange::End::Stopped);
    QCOMPARE(o.text, StoppedText);
    QVERIFY(!o.portOpenAtEnd);
    QVERIFY(!o.timerActiveAtEnd);
    QTest::qWait(300);
    QCOMPARE(link.fromProgram(), request);
    QCOMPARE(o.last.commandsDone, 0);
    for (int i = 0; i < list.count(); ++i)
        QVERIFY(bytesOf(list, i).isEmpty());
}

void TestInstrumentExchange::silentInstrument_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("command");
    QTest::newRow("frame mode, silence") << int(VarnelV3) << QStringList{"--silent"} << "02040000";
    QTest::newRow("frame mode, reply cut short") << int(VarnelV3) << QStringList{"--cut", "200"} << "02040000";
    QTest::newRow("packet mode, silence") << int(Kostra2V2) << QStringList{"--silent"} << "02040004";
    QTest::newRow("packet mode, last packet missing") << int(KostraV1) << QStringList{"--drop-packet", "2"} << "02010103";
}

// An instrument that sends nothing for the inactivity interval ends the exchange with
// "no answer"; what came of the reply is not kept.
void TestInstrumentExchange::silentInstrument()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QString, command);
    EmulatorLink link(type, switches, memoryOf(type, type == KostraV1 ? 2500 : 0));
    CommandList list = listOf({command}, {});
    ExchangeTimings timings;
    timings.readIdle = 700;
    const Outcome o = run(link, list, timings);
    QCOMPARE(o.ends, 1);
    QCOMPARE(o.end, InstrumentExchange::End::Silent);
    QCOMPARE(o.text, NoAnswerText);
    QVERIFY(!o.portOpenAtEnd);
    QVERIFY(!o.timerActiveAtEnd);
    QVERIFY(bytesOf(list, 0).isEmpty());
}

void TestInstrumentExchange::wrongReply_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("failing"); // the command that fails; those before it completed
    const QString trace1 = QStringLiteral("Чтение рефлектограммы № 1");
    QTest::newRow("frame mode, reply longer than its frame")
        << int(VarnelV3) << QStringList{"--endless", "ff"} << QStringList{"02040000"}
        << readFailed(QStringLiteral("Чтение списка рефлектограмм 0"), QStringLiteral("ответ прибора длиннее 257 байт")) << 0;
    QTest::newRow("frame mode, write refused")
        << int(VarnelV4) << QStringList{"--bad-checksum"} << QStringList{"02040001", "03010001"}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 0"), QStringLiteral("прибор не принял данные, контрольная сумма не совпала"))
        << 1;
    QTest::newRow("packet mode, middle packet missing")
        << int(KostraV1) << QStringList{"--drop-packet", "1"} << QStringList{"02010103"}
        << readFailed(trace1, QStringLiteral("ответ прибора неполон, нет пакета 2 из 3")) << 0;
    QTest::newRow("packet mode, last packet with the code of a write")
        << int(KostraV1) << QStringList{"--header-byte", "4=03"} << QStringList{"02010103"}
        << readFailed(trace1, QStringLiteral("неверный код ответа 03")) << 0;
    QTest::newRow("packet mode, write not acknowledged")
        << int(KostraV1) << QStringList{"--no-ack"} << QStringList{"03010503"}
        << writeFailed(QStringLiteral("Запись рефлектограммы № 5"), QStringLiteral("прибор не подтвердил приём пакета 1 из 2"))
        << 0;
}

// A reply that is wrong or incomplete fails its command with what was wrong, and ends
// the exchange there: the commands before it keep their replies, the failing read keeps
// nothing.
void TestInstrumentExchange::wrongReply()
{
    QFETCH(int, type);
    QFETCH(QStringList, switches);
    QFETCH(QStringList, commands);
    QFETCH(QString, error);
    QFETCH(int, failing);
    const std::map<int, InstrumentMemory> memory = memoryOf(type, type == KostraV1 ? 2500 : 0);
    EmulatorLink link(type, switches, memory);
    CommandList list = listOf(commands, pattern(1100, 4)); // two packets in packet mode
    ExchangeTimings timings;
    timings.writeIdle = 3000; // not reached: the reply ends the command
    const Outcome o = run(link, list, timings);
    QCOMPARE(o.ends, 1);
    QCOMPARE(o.end, InstrumentExchange::End::Failed);
    QCOMPARE(o.text, error);
    QVERIFY(!o.portOpenAtEnd);
    QVERIFY(!o.timerActiveAtEnd);
    QCOMPARE(o.last.commandsDone, failing);
    for (int i = 0; i < failing; ++i)
        QVERIFY(!bytesOf(list, i).isEmpty());
    if (ParseCommand(commands[failing]).codeCmd == 2)
        QVERIFY(bytesOf(list, failing).isEmpty());
}

void TestInstrumentExchange::firstCommandCannotStart_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a command") << "0201000" << -1 << "неверная строка команды \"0201000\"";
    QTest::newRow("unknown command code") << "05010001" << -1 << "неизвестный код команды CODE_CMD==5";
    QTest::newRow("type without a serial link") << "02010005" << -1 << "неизвестный тип прибора DEV_TYPE==05";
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
    std::unique_ptr<dynamicArr> data;
    if (dataSize >= 0) {
        data = std::make_unique<dynamicArr>();
        data->bytes = pattern(dataSize, 1);
    }
    list.append(command, std::move(data));
    InstrumentExchange exchange;
    exchange.port()->setDevicePath(link.device());
    int ends = 0;
    connect(&exchange, &InstrumentExchange::ended, this, [&] { ++ends; });
    std::optional<QString> thrown;
    try {
        exchange.start(&list);
    } catch (const std::exception &e) {
        thrown = QString::fromStdString(e.what());
    }
    QVERIFY(thrown);
    QCOMPARE(*thrown, error);
    QVERIFY(!anyTimerActive(exchange));
    QTest::qWait(200);
    QCOMPARE(ends, 0);
    QVERIFY(link.fromProgram().isEmpty());
    exchange.cancel();
    QVERIFY(!exchange.port()->isOpen());
    QCOMPARE(ends, 0);
}

QTEST_GUILESS_MAIN(TestInstrumentExchange)
#include "tst_instrumentexchange.moc"
