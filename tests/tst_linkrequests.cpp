/*
 * Checks request data worked out by LinkRequests: the list-read commands for each type index, the
 * 20-byte entries of the Ku table image, and the limits on a trace write. Each `_data` function
 * fills a table of named rows; Qt Test then runs the function of the same name once per row, and
 * QFETCH takes the columns by name and type. The tests share no state, so their order does not
 * matter.
 */
#include "LinkRequests.h"

#include <QtTest>

using namespace LinkRequests;

// What the device link window sends, worked out by hand.
class TestLinkRequests : public QObject
{
    Q_OBJECT

private slots:
    void listReads_data();
    void listReads();
    void kuImageOfThreeEntries();
    void kuValue_data();
    void kuValue();
    void kuName_data();
    void kuName();
    void traceWriteProblem_data();
    void traceWriteProblem();
};

void TestLinkRequests::listReads_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected"); // all of them, or the first and the last of 100
    QTest::addColumn<int>("count");
    QTest::newRow("Varnel ver.3") << 0 << QStringList{"02040000", "02046300"} << 100;
    QTest::newRow("Varnel ver.4") << 1 << QStringList{"02040001", "02046301"} << 100;
    QTest::newRow("Varnel-2 ver.5") << 2 << QStringList{"02040002", "02046302"} << 100;
    QTest::newRow("Kostra ver.1") << 3 << QStringList{"02020003", "02040003"} << 2;
    QTest::newRow("Kostra-2 ver.2") << 4 << QStringList{"02020004", "02040004"} << 2;
    QTest::newRow("Pelion ver.1") << 5 << QStringList{} << 0;
    QTest::newRow("no type") << -1 << QStringList{} << 0;
}

void TestLinkRequests::listReads()
{
    QFETCH(int, type);
    QFETCH(QStringList, expected);
    QFETCH(int, count);
    const QStringList commands = ListReadCommands(type);
    QCOMPARE(commands.size(), count);
    // An empty list has no first or last element to read, so the types without commands stop here.
    if (count == 0)
        return;
    QCOMPARE(commands.first(), expected.first());
    QCOMPARE(commands.last(), expected.last());
    if (count == 100) {
        // Slot 10 is "0A": the slot pair is hexadecimal, the type pair decimal.
        QCOMPARE(commands.at(10).mid(4, 2), QStringLiteral("0A"));
        // The set drops duplicates, so a size of 100 proves that no slot is asked for twice.
        QCOMPARE(QSet<QString>(commands.begin(), commands.end()).size(), 100);
    }
}

// Two entries of the instrument's table and one ticked factor of the user's list,
// named with two letters, at 1,5.
void TestLinkRequests::kuImageOfThreeEntries()
{
    const QByteArray image = KuTableImage({{QStringLiteral("АСБ"), 1.5}, {QStringLiteral("ААШв"), 1.596f},
                                           {QStringLiteral("АБ"), 1.5}});
    QCOMPARE(image.size(), 60);
    // The third entry starts at 2 * 20 = 40: its number 03 at byte 1, the name in Windows-1251
    // padded with spaces to 12 bytes, zeros at bytes 14 to 17, then 1500 = 0x05DC, low byte first.
    QCOMPARE(image.mid(40).toHex(' '), QByteArray("02 03 c0 c1 20 20 20 20 20 20 20 20 20 20 00 00 00 00 dc 05"));
    QCOMPARE(image.mid(0, 2).toHex(), QByteArray("0201"));
    QCOMPARE(image.mid(20, 2).toHex(), QByteArray("0202"));
    // 1,596 read back in single precision is 1,59599996: still 1596, not 1595.
    QCOMPARE(image.mid(38, 2).toHex(), QByteArray("3c06"));
    QCOMPARE(KuTableImage({}), QByteArray());
    // 70.0 would need 70000, more than 16 bits hold, so the whole image is refused instead of
    // carrying a wrapped value.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, KuTableImage({{QStringLiteral("x"), 70.0}}));
}

void TestLinkRequests::kuValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("image"); // -1: does not fit
    QTest::newRow("1,5") << 1.5 << 1500;
    QTest::newRow("1,456 rounds, not truncates") << 1.456 << 1456;
    // The nearest float lies just below 1,456, so cutting off after multiplying by 1000 would give
    // 1455.
    QTest::newRow("single-precision 1,456") << double(1.456f) << 1456;
    QTest::newRow("half a thousandth up") << 1.4565 << 1457;
    QTest::newRow("largest") << 65.535 << 65535;
    QTest::newRow("too large") << 65.536 << -1;
    QTest::newRow("negative") << -0.001 << -1;
    QTest::newRow("zero") << 0.0 << 0;
}

void TestLinkRequests::kuValue()
{
    QFETCH(double, value);
    QFETCH(int, image);
    const std::optional<int> v = KuImageValue(value);
    // Valid results run from 0 to 65535, so -1 can stand for "no value" without clashing with one.
    QCOMPARE(v.value_or(-1), image);
}

void TestLinkRequests::kuName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field"); // bytes 2 to 14 of the entry
    // The explicit length 13 keeps the closing zero byte in the expected field.
    QTest::newRow("two letters") << QStringLiteral("АБ") << QByteArray("\xC0\xC1          \0", 13);
    QTest::newRow("cut at 12") << QStringLiteral("Кабель силовой") << QByteArray("\xCA\xE0\xE1\xE5\xEB\xFC \xF1\xE8\xEB\xEE\xE2\0", 13);
    QTest::newRow("outside the code page") << QStringLiteral("α-ТПП") << QByteArray("?-\xD2\xCF\xCF       \0", 13);
    // The emoji takes two UTF-16 units in the QString but must give a single question mark, or the
    // letters after it would shift.
    QTest::newRow("beyond the 16-bit range") << QStringLiteral("😀Б") << QByteArray("?\xC1          \0", 13);
    QTest::newRow("empty") << QString() << QByteArray("            \0", 13);
}

void TestLinkRequests::kuName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    QCOMPARE(KuTableImage({{name, 1.5}}).mid(2, 13), field);
}

void TestLinkRequests::traceWriteProblem_data()
{
    QTest::addColumn<qint64>("bank");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("refused");
    // The bank number has to fit one byte, so 255 is the last one accepted.
    QTest::newRow("Kostra bank 255") << qint64(255) << 600 << 3 << false;
    QTest::newRow("Kostra bank 256") << qint64(256) << 600 << 3 << true;
    QTest::newRow("Kostra bank 300") << qint64(300) << 600 << 4 << true;
    QTest::newRow("negative bank") << qint64(-1) << 600 << 4 << true;
    QTest::newRow("Kostra record shorter than its header") << qint64(5) << 137 << 3 << true;
    QTest::newRow("Kostra header only") << qint64(5) << 138 << 3 << false;
    QTest::newRow("Varnel 257 bytes") << qint64(5) << 257 << 1 << false;
    QTest::newRow("Varnel 256 bytes, as imported") << qint64(5) << 256 << 0 << false;
    QTest::newRow("Varnel 255 bytes") << qint64(5) << 255 << 1 << true;
    QTest::newRow("Varnel-2 385 bytes") << qint64(99) << 385 << 2 << false;
    // The record length is judged by type: 257 bytes pass for type 1 but not for type 2.
    QTest::newRow("Varnel-2 with a Varnel record") << qint64(5) << 257 << 2 << true;
}

void TestLinkRequests::traceWriteProblem()
{
    QFETCH(qint64, bank);
    QFETCH(int, size);
    QFETCH(int, type);
    QFETCH(bool, refused);
    const std::optional<QString> problem = TraceWriteProblem(bank, size, type);
    QCOMPARE(problem.has_value(), refused);
    // A refusal over the bank must name the number; one over the size is checked only for being
    // there.
    if (refused && (bank < 0 || bank > 255))
        QVERIFY(problem->contains(QString::number(bank)));
}

QTEST_APPLESS_MAIN(TestLinkRequests)
#include "tst_linkrequests.moc"
