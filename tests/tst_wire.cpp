/*
 * Checks the bytes of both wire modes, the reading of a received packet header, the command texts
 * and the command string parser, with no instrument or serial line. Apart from texts(), the checks
 * run from tables: a function ending in _data fills rows, and Qt Test calls its partner once per
 * row to fetch the columns by name, so names and types must agree within a pair. Built bytes are
 * compared by length, head and tail, which lets a few hex digits cover a 1024-byte packet.
 */
#include "ExchangeText.h"
#include "CommandList.h"
#include "Wire.h"

#include <QtTest>

// The bytes both wire modes put on the line and read from it.
class TestWire : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void receivedHeader_data();
    void receivedHeader();
    void refused_data();
    void refused();
    void texts();
    void commands_data();
    void commands();
};

namespace {

// Byte i holds i modulo 256, so a value tells which offset it came from: the last of 1015 bytes is
// 1014 - 768 = 246, F6 in hex.
QByteArray counting(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i);
    return b;
}

// Packet i of the split message, counted from 0. at() throws when the split gave fewer packets, so
// a wrong count shows as an exception.
QByteArray packet(const QByteArray &message, int i)
{
    return Wire::MessagePackets(message).at(size_t(i));
}

} // namespace

void TestWire::bytes_data()
{
    // What was built, its length, and its first and last bytes in hex.
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("frame read") << Wire::FrameRequest(2, 0x2A, {}, 256) << 2 << QByteArray("552a") << QByteArray("552a");
    // The first 256 bytes of a 257-byte image and their own checksum, not byte 256.
    QByteArray image = counting(257);
    image[256] = char(0x99);
    // 259 is code, slot, 256 data bytes and the sum. The values 0 to 255 add up to 32640, which is
    // 80 hex modulo 256; including the 99 at offset 256 would give 19.
    QTest::newRow("frame write, 257-byte image") << Wire::FrameRequest(3, 5, image, 256) << 259 << QByteArray("56050001")
                                                 << QByteArray("fdfeff80");
    // Bytes 256 to 383 count from 0 again, so the last data byte is 7F. The sum is 32640 + 8128 =
    // 40768, 40 hex modulo 256.
    QTest::newRow("frame write, Varnel-2") << Wire::FrameRequest(3, 1, counting(400), 384) << 387 << QByteArray("5601")
                                           << QByteArray("7f40");
    QTest::newRow("packet read request") << packet(Wire::PacketMessage(2, 4, 0, {}), 0) << 9
                                         << QByteArray("010000030204000000") << QByteArray("0000");
    QTest::newRow("write of nothing, one 9-byte packet") << packet(Wire::PacketMessage(3, 2, 0, {}), 0) << 9
                                                         << QByteArray("010000030302000000") << QByteArray("0000");
    // Content length 1018 goes out most significant byte first: 03 FA.
    QTest::newRow("1015 bytes, one full packet") << packet(Wire::PacketMessage(3, 1, 7, counting(1015)), 0) << 1024
                                                 << QByteArray("010003fa03010700") << QByteArray("f60000");
    QTest::newRow("1016 bytes, first packet") << packet(Wire::PacketMessage(3, 1, 7, counting(1016)), 0) << 1024
                                              << QByteArray("020003fa03010700") << QByteArray("f60000");
    // One byte over the capacity opens a second packet. It repeats the three command bytes, so its
    // content length is 3 + 1 = 4 and its size 4 + 4 + 2 = 10.
    QTest::newRow("1016 bytes, second packet") << packet(Wire::PacketMessage(3, 1, 7, counting(1016)), 1) << 10
                                               << QByteArray("02010004030107f7") << QByteArray("f70000");
    // Two full packets take 2030 bytes and leave 470: content 473 is 01D9, and 4 + 473 + 2 = 479.
    QTest::newRow("2500 bytes, last of three") << packet(Wire::PacketMessage(3, 1, 7, counting(2500)), 2) << 479
                                               << QByteArray("030201d9030107") << QByteArray("c30000");
    QTest::newRow("acknowledgement") << Wire::AckFrame() << 5 << QByteArray("01010100ff") << QByteArray("ff");
}

void TestWire::bytes()
{
    QFETCH(QByteArray, built);
    QFETCH(int, size);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    const QByteArray h = QByteArray::fromHex(head), t = QByteArray::fromHex(tail);
    QCOMPARE(built.size(), size);
    QCOMPARE(built.left(h.size()).toHex(), h.toHex());
    QCOMPARE(built.right(t.size()).toHex(), t.toHex());
}

void TestWire::receivedHeader_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bank");
    // Content length 1018 comes least significant byte first: FA 03.
    QTest::newRow("full packet") << QByteArray::fromHex("0300fa0302010c") << true << 3 << 0 << 1018 << 2 << 12;
    QTest::newRow("nothing to send") << QByteArray::fromHex("01000300fe0105") << true << 1 << 0 << 3 << 0xFE << 5;
    // Count, index, length, code and object are in, which is enough for complete; the bank reads
    // as 0 until the seventh byte arrives.
    QTest::newRow("six bytes: no bank yet") << QByteArray::fromHex("02010300") + QByteArray::fromHex("0201")
                                            << true << 2 << 1 << 3 << 2 << 0;
    QTest::newRow("three bytes") << QByteArray::fromHex("0201fa") << false << 2 << 1 << 0xFA << 0 << 0;
    QTest::newRow("nothing") << QByteArray() << false << 0 << 0 << 0 << 0 << 0;
}

void TestWire::receivedHeader()
{
    QFETCH(QByteArray, received);
    const Wire::ReceivedHeader h = Wire::ReadReceivedHeader(received);
    QTEST(h.complete, "complete");
    QTEST(h.packetCount, "count");
    QTEST(h.packetIndex, "index");
    QTEST(h.contentLength, "content");
    QTEST(h.code, "code");
    QTEST(h.bank, "bank");
}

void TestWire::refused_data()
{
    QTest::addColumn<int>("what");
    QTest::newRow("frame write data shorter than the frame") << 0;
    QTest::newRow("message without its command bytes") << 1;
    // 255 packets carry 255 * 1015 = 258825 bytes; one more byte needs a 256th packet, which the
    // one-byte count cannot hold.
    QTest::newRow("message of more than 255 packets") << 2;
}

void TestWire::refused()
{
    QFETCH(int, what);
    // The row's number picks the step, so the order here must match refused_data().
    const std::function<void()> steps[] = {
        [] { Wire::FrameRequest(3, 0, counting(255), 256); },
        [] { Wire::MessagePackets(QByteArray(2, '\0')); },
        [] { Wire::MessagePackets(Wire::PacketMessage(3, 1, 0, QByteArray(255 * 1015 + 1, 'x'))); },
    };
    QVERIFY_THROWS_EXCEPTION(Wire::Error, steps[what]());
}

void TestWire::texts()
{
    QCOMPARE(CommandText(2, 1, 5), QStringLiteral("Чтение рефлектограммы № 5"));
    QCOMPARE(SuccessText(3, 2, 0), QStringLiteral("Запись таблицы КУ 0 - успешно"));
    QCOMPARE(CommandText(4, 4, 255), QStringLiteral("Импорт списка рефлектограмм 255"));
    QCOMPARE(CommandText(0x1E, 9, 1), QStringLiteral("1"));
    QCOMPARE(PacketProgressText(1, 3), QStringLiteral("( пакет 2 из 3 )"));
}

// The exchange and the transfer job read a command string through the one parser.
void TestWire::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<int>>("fields");
    QTest::newRow("write of bank 12") << "03010C04" << true << QList<int>{3, 1, 12, 4};
    QTest::newRow("device type pair is hexadecimal") << "0201050A" << true << QList<int>{2, 1, 5, 10};
    QTest::newRow("lower-case digits") << "02ff0a03" << true << QList<int>{2, 255, 10, 3};
    QTest::newRow("seven digits") << "0201000" << false << QList<int>{};
    QTest::newRow("non-hex pair") << "02Z10000" << false << QList<int>{};
}

void TestWire::commands()
{
    QFETCH(QString, command);
    QFETCH(bool, valid);
    QFETCH(QList<int>, fields);
    const CommandFields f = ParseCommand(command);
    QCOMPARE(f.valid, valid);
    if (valid) {
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE((QList<int>{f.codeCmd, f.codeObj, f.bankNum, f.devType}), fields);
        // MakeCommand() writes upper-case digits, so 02ff0a03 comes back as 02FF0A03.
        QCOMPARE(MakeCommand(f.codeCmd, f.codeObj, f.bankNum, f.devType), command.toUpper());
    }
}

QTEST_APPLESS_MAIN(TestWire)
#include "tst_wire.moc"
