#include "EmulatorLink.h"
#include "Instrument.h"
#include "SerialPort.h"

#include <QtTest>

// The emulator answers the two detection probes as the instruments do.
class TestEmulator : public QObject
{
    Q_OBJECT

private slots:
    void probes_data();
    void probes();
    void splitRequestThenHeldRequest();
};

void TestEmulator::probes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("packetProbe");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("size");   // of the answer, 0 for none
    QTest::addColumn<int>("at");     // a byte of the answer to check ...
    QTest::addColumn<int>("value");  // ... and its value
    // Byte 239 of slot 0 is the averaging setting: one bit set on a ver.4.
    QTest::newRow("Varnel ver.3, frame probe") << 0 << false << QStringList{} << 257 << 239 << 0;
    QTest::newRow("Varnel ver.4, frame probe") << 1 << false << QStringList{} << 257 << 239 << 2;
    QTest::newRow("Varnel-2, frame probe") << 2 << false << QStringList{} << 385 << 259 << 2;
    QTest::newRow("Varnel, packet probe") << 1 << true << QStringList{} << 0 << 0 << 0;
    QTest::newRow("Kostra, frame probe") << 4 << false << QStringList{} << 0 << 0 << 0;
    QTest::newRow("Kostra-2, packet probe") << 4 << true << QStringList{} << 761 << 4 << 2;
    QTest::newRow("Kostra, packet probe, bank empty") << 3 << true << QStringList{"--empty-bank", "1"} << 9 << 4 << 0xFE;
}

void TestEmulator::probes()
{
    QFETCH(int, type);
    QFETCH(bool, packetProbe);
    QFETCH(QStringList, switches);
    QFETCH(int, size);
    EmulatorLink link(type, switches);
    SerialPort port;
    port.setDevicePath(link.device());
    port.setBaudRate(packetProbe ? 56000 : 9600);
    port.open();
    port.write(packetProbe ? QByteArray::fromHex("01000006020101") : QByteArray::fromHex("5500"));
    QByteArray answer;
    connect(&port, &SerialPort::rxChar, this, [&](int count) { answer += port.read(count); });
    // Well past the line time of the longest answer, 800 ms at 9600 baud.
    QTest::qWait(size > 0 && !packetProbe ? 800 : 500);
    QCOMPARE(answer.size(), size);
    if (size > 0) {
        QFETCH(int, at);
        QTEST(int(quint8(answer[at])), "value");
    }
}

// A read request whose trailing bytes come after its reply went out, then the next
// request before the acknowledgement of that reply: the acknowledgement releases it.
void TestEmulator::splitRequestThenHeldRequest()
{
    Instrument instrument(4, SampleMemories()[4], Faults{});
    QCOMPARE(instrument.receive(QByteArray::fromHex("01000003020101")).size(), size_t(1));
    QVERIFY(instrument.awaitingFinalAck());
    QVERIFY(instrument.receive(QByteArray::fromHex("0000")).empty());
    QVERIFY(instrument.receive(QByteArray::fromHex("010000030201020000")).empty());
    const std::vector<Outgoing> reply = instrument.receive(QByteArray::fromHex("01010100ff"));
    QCOMPARE(reply.size(), size_t(1));
    QCOMPARE(quint8(reply.front().bytes.at(6)), quint8(2)); // bank 2
}

QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"
