/*
 * Checks how the instruments' raw bytes become trace fields, list rows, name and value tables, and
 * text. Small builders lay out a valid record of each layout, and a row overrides just the bytes
 * it is about, so an expected value can be traced to its offset. The data slots pair those bytes
 * with a type number: 0 and 1 are Varnel, 2 is Varnel-2, 3 is Kostra and 4 is Kostra-2. The test
 * slots pass both to the decoders and compare what comes back. The bytes are built in memory, so
 * no instrument, database or window takes part.
 */
#include "CodePages.h"
#include "RecordDecoders.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace RecordDecoders;

// Decoding the instruments' record images, on hand-worked bytes.
class TestRecordDecoders : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls a slot ending in _data first, to fill the table for the slot it is named after,
    // which then runs once per row. The two are paired by name alone, so they have to be renamed
    // together.
    void trace_data();
    void trace();
    void lengths_data();
    void lengths();
    void kostraList_data();
    void kostraList();
    void listDate_data();
    void listDate();
    void varnelSlot_data();
    void varnelSlot();
    void listProblem_data();
    void listProblem();
    void kuTable_data();
    void kuTable();
    void oemNames_data();
    void oemNames();
};

namespace {

using Bytes = std::initializer_list<std::pair<int, int>>;

// Offsets must lie below size, since the bytes are written in place. Values are given as 0 to 255
// and narrowed to char, so 200 is stored as byte 0xC8. Bytes not named stay zero.
QByteArray record(qsizetype size, Bytes bytes)
{
    QByteArray b(size, '\0');
    for (const auto &[at, value] : bytes)
        b[at] = char(value);
    return b;
}

// Overwrites rather than inserts: as many bytes go as text brings, so what follows keeps its
// offset as long as the text ends inside the record. A string literal passed here is cut at its
// first zero byte.
QByteArray withText(QByteArray b, int at, const QByteArray &text)
{
    b.replace(at, text.size(), text);
    return b;
}

// Dated 5.3.9, velocity code 100, scale code 0: every field decodes.
QByteArray varnel(Bytes bytes = {})
{
    // One byte longer than the 256 that DecodeTrace needs, see lengths_data. The overrides come
    // last, so a row may replace the date or the velocity code too.
    QByteArray b = record(257, {{246, 5}, {247, 3}, {248, 9}, {252, 100}});
    for (const auto &[at, value] : bytes)
        b[at] = char(value);
    return b;
}

// The Varnel-2 layout: the same parameters 20 bytes further on, with the time first.
QByteArray varnel2(Bytes bytes = {})
{
    // Date and time are packed decimal, one digit per half byte, so 0x15 means 15 and not 21. The
    // time runs backwards: seconds at 256, minutes at 257, hours at 258.
    QByteArray b = record(385, {{266, 0x05}, {267, 0x03}, {268, 0x09}, {258, 0x10}, {257, 0x15}, {272, 100}});
    for (const auto &[at, value] : bytes)
        b[at] = char(value);
    return b;
}

// Dated 5.3.9 10:7:3, bank 0x1234, raw velocity factor 150, all codes 0.
QByteArray kostra(Bytes bytes = {})
{
    // Two-byte numbers have the low byte first: 0x34 at 4 and 0x12 at 5 make 0x1234. Velocity 150
    // counts hundredths, hence 1,500.
    QByteArray b = record(600, {{4, 0x34}, {5, 0x12}, {122, 150}, {132, 5}, {133, 3}, {134, 9}, {135, 10}, {136, 7},
                                {137, 3}});
    for (const auto &[at, value] : bytes)
        b[at] = char(value);
    return b;
}

// An empty optional becomes an invalid QVariant rather than a default value, so a row can expect
// QVariant() for a field that could not be decoded.
template <typename T>
QVariant orNull(const std::optional<T> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// The keys are the names the rows use. SPEED goes without orNull because it is not optional: a
// velocity that cannot be worked out arrives as empty text.
QVariantMap fieldsOf(const TraceRecord &r)
{
    return {{"BANK_NUM", orNull(r.bankNum)}, {"DATE", orNull(r.date)},     {"SCALE", orNull(r.scale)},
            {"DLIT", orNull(r.dlit)},        {"NAKOPL", orNull(r.nakopl)}, {"AMPL", orNull(r.ampl)},
            {"SPEED", r.speed},              {"SOGLAS", orNull(r.soglas)}, {"ZOOM_L", orNull(r.zoomL)},
            {"MEMO", orNull(r.memo)},        {"DEVICE_TYPE", orNull(r.deviceType)}, {"START_PLAN", orNull(r.startPlan)}};
}

// 1251 bytes of "Линия 2".
const QByteArray kAnsiName = QByteArray::fromHex("cbe8ede8ff2032");
// 866 bytes of "Кабель 1".
const QByteArray kOemName = QByteArray::fromHex("8aa0a1a5abec2031");

} // namespace

void TestRecordDecoders::trace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("expected");
    const QString blanks(38, QLatin1Char(' '));

    // Type 0 reports fixed values here whatever the bytes hold: byte 239 is 7 and pulse code 4
    // means 50 under type 1, yet 1 and 10 are expected. The amplitude byte 200 comes through
    // unscaled.
    QTest::newRow("ver.3 fixed fields") << varnel({{239, 7}, {242, 4}, {249, 200}, {245, 13}}) << 0
                                       << QVariantMap{{"DATE", "5.3.9 0:0:0"}, {"DLIT", 10}, {"NAKOPL", 1},
                                                      {"AMPL", 200}, {"SOGLAS", 3}, {"MEMO", blanks},
                                                      {"SCALE", 100.0}, {"BANK_NUM", QVariant()},
                                                      {"DEVICE_TYPE", "Varnel ver.3"}};
    // The pulse length is (code + 1) * 10, so 4 gives 50, and the velocity is 150 / 100. The
    // amplitudes agree with raw * 155 / 255 cut to a whole number: 200 gives 121.57, so 121, and
    // 255 gives 155 in the Varnel-2 row.
    QTest::newRow("ver.4 pulse, gain, velocity, matching")
        << varnel({{239, 16}, {242, 4}, {243, 0}, {249, 200}, {252, 100}, {245, 12}}) << 1
        << QVariantMap{{"DLIT", 50}, {"NAKOPL", 16}, {"AMPL", 121}, {"SPEED", "1,500"}, {"SOGLAS", 3},
                       {"DEVICE_TYPE", "Varnel ver.4"}};
    // Low byte first, 1 and 1 make 257, and (257 + 1) * 10 = 2580. Byte 242 alone would give 20.
    QTest::newRow("ver.4 pulse code of two bytes") << varnel({{242, 1}, {243, 1}}) << 1 << QVariantMap{{"DLIT", 2580}};
    // Bit 1 of byte 251 switches the magnifier on. The factor is 12.5 at scale 5000 here and 10 at
    // 50000 in the Varnel-2 row.
    QTest::newRow("scale 5, magnifier on") << varnel({{250, 5}, {251, 2}}) << 1
                                          << QVariantMap{{"SCALE", 5000.0}, {"ZOOM_L", 12.5f}};
    QTest::newRow("scale 5, magnifier off") << varnel({{250, 5}, {251, 0}}) << 1
                                           << QVariantMap{{"SCALE", 5000.0}, {"ZOOM_L", 1.0f}};
    // 0xFD sets all bits but bit 1, so the magnifier has to stay off.
    QTest::newRow("other flag bits") << varnel({{250, 5}, {251, 0xFD}}) << 0 << QVariantMap{{"ZOOM_L", 1.0f}};
    // The three bytes, low first, make 0x00C350 = 50000, and the start is 1.5 * 50000 * 2 / 3 *
    // 0.01 = 500.
    QTest::newRow("start offset 50000") << varnel({{252, 100}, {253, 0x50}, {254, 0xC3}, {255, 0x00}}) << 1
                                       << QVariantMap{{"START_PLAN", 500.0f}};
    // 150/7 is stored as 21,430; the start is worked out from that text.
    QTest::newRow("velocity code 7") << varnel({{252, 7}, {253, 0x2C}, {254, 0x01}}) << 1
                                    << QVariantMap{{"SPEED", "21,430"}, {"START_PLAN", float(21.43 * 300 * 2 / 3 * 0.01)}};
    // Code 8 lies past the scale table. That empties the scale but not the record: the pulse
    // length still decodes, and the magnifier falls back to 1 although its bit is set.
    QTest::newRow("scale code 8") << varnel({{250, 8}, {251, 2}}) << 1
                                 << QVariantMap{{"SCALE", QVariant()}, {"ZOOM_L", 1.0f}, {"DLIT", 10}};
    QTest::newRow("scale code 0xFF") << varnel({{250, 0xFF}}) << 0 << QVariantMap{{"SCALE", QVariant()}};
    // Code 0 would mean 150 / 0, so there is no velocity, and no start either because the start is
    // computed from it. The scale does not depend on it and stays.
    QTest::newRow("velocity code 0") << varnel({{252, 0}, {253, 0x50}}) << 1
                                    << QVariantMap{{"SPEED", ""}, {"START_PLAN", QVariant()}, {"SCALE", 100.0}};

    QTest::newRow("Varnel-2 date and time")
        << varnel2({{266, 0x31}, {267, 0x12}, {268, 0x99}, {256, 0x58}, {257, 0x59}, {258, 0x23}}) << 2
        << QVariantMap{{"DATE", "31.12.99 23:59:58"}};
    QTest::newRow("Varnel-2 leading zeros") << varnel2() << 2 << QVariantMap{{"DATE", "05.03.09 10:15:00"}};
    // The Varnel ver.4 formulas at shifted offsets: (9 + 1) * 10 = 100, 150 / 150 = 1,000, and
    // 0x2710 = 10000 gives a start of about 66.67.
    QTest::newRow("Varnel-2 parameters")
        << varnel2({{259, 32}, {262, 9}, {269, 255}, {265, 7}, {270, 7}, {271, 2}, {272, 150}, {273, 0x10}, {274, 0x27}})
        << 2
        << QVariantMap{{"NAKOPL", 32}, {"DLIT", 100}, {"AMPL", 155}, {"SOGLAS", 1}, {"SCALE", 50000.0},
                       {"ZOOM_L", 10.0f}, {"SPEED", "1,000"}, {"START_PLAN", float(1.0 * 10000 * 2 / 3 * 0.01)},
                       {"DEVICE_TYPE", "Varnel-2 ver.5"}};
    QTest::newRow("Varnel-2 name") << withText(varnel2(), 281, kOemName) << 2 << QVariantMap{{"MEMO", "Кабель 1"}};
    // A name beginning with a zero byte comes out as one space here, while an empty Kostra name
    // stays empty text.
    QTest::newRow("Varnel-2 empty name") << varnel2() << 2 << QVariantMap{{"MEMO", " "}};
    // The name field is bytes 281 to 318, so reading stops after 38 letters even without a
    // terminator, and BC stays out.
    QTest::newRow("Varnel-2 name of 38 bytes, no zero")
        << withText(varnel2(), 281, QByteArray(38, 'A') + "BC") << 2 << QVariantMap{{"MEMO", QString(38, 'A')}};

    // Some fields are table indexes, such as 11 for 50000 and 7 for 128, and some are plain
    // two-byte numbers: 0x012C = 300 and 0x0102 = 258.
    QTest::newRow("Kostra fields")
        << kostra({{111, 11}, {112, 9}, {115, 7}, {116, 0x2C}, {117, 0x01}, {120, 2}, {121, 1}}) << 3
        << QVariantMap{{"BANK_NUM", 0x1234}, {"DATE", "5.3.9 10:7:3"}, {"DLIT", 50000}, {"SCALE", 48000.0},
                       {"NAKOPL", 128}, {"AMPL", 300}, {"SOGLAS", 258}, {"SPEED", "1,500"}, {"ZOOM_L", 0.0f},
                       {"START_PLAN", 0.0f}, {"MEMO", ""}, {"DEVICE_TYPE", "Kostra ver.1"}};
    // Index 9 is 48000 for type 3 in the row above, so the type picks the scale table.
    QTest::newRow("Kostra-2 scale index 9") << kostra({{112, 9}}) << 4
                                           << QVariantMap{{"SCALE", 50400.0}, {"DEVICE_TYPE", "Kostra-2 ver.2"}};
    // Raw velocities up to 300 are hundredths and larger ones thousandths: 300 is 3,000 but 301 is
    // 0,301. The table in kuTable_data changes over at 1000 instead, so the two limits must not be
    // merged.
    QTest::newRow("Kostra velocity 1500") << kostra({{122, 0xDC}, {123, 0x05}}) << 4 << QVariantMap{{"SPEED", "1,500"}};
    QTest::newRow("Kostra velocity 301") << kostra({{122, 0x2D}, {123, 0x01}}) << 4 << QVariantMap{{"SPEED", "0,301"}};
    QTest::newRow("Kostra velocity 300") << kostra({{122, 0x2C}, {123, 0x01}}) << 4 << QVariantMap{{"SPEED", "3,000"}};
    // One past the highest codes used above. Such a code empties its own field and must not make
    // the whole record fail.
    QTest::newRow("Kostra codes past their tables") << kostra({{111, 12}, {112, 10}, {115, 8}}) << 4
                                                   << QVariantMap{{"DLIT", QVariant()}, {"SCALE", QVariant()},
                                                                  {"NAKOPL", QVariant()}};
    QTest::newRow("Kostra name") << withText(kostra(), 30, kAnsiName) << 3 << QVariantMap{{"MEMO", "Линия 2"}};
    // The field covers bytes 30 to 42, so seven of the twenty letters fall outside it.
    QTest::newRow("Kostra name of 13 bytes") << withText(kostra(), 30, QByteArray(20, 'x')) << 3
                                            << QVariantMap{{"MEMO", QString(13, 'x')}};
}

void TestRecordDecoders::trace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(QVariantMap, expected);
    const std::optional<TraceRecord> r = DecodeTrace(bytes, type);
    // A refused record leaves the test here, before the optional is dereferenced.
    QVERIFY(r);
    // The points hold the entire record as it was passed in, parameters included.
    QCOMPARE(*r->points, bytes);
    const QVariantMap got = fieldsOf(*r);
    // Just the keys a row names are compared. A misspelt key reads as an invalid QVariant and
    // would match a row expecting QVariant(), so keys must be spelt as in fieldsOf.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: %2 instead of %3")
                                .arg(it.key(), got.value(it.key()).toString(), it.value().toString())));
}

void TestRecordDecoders::lengths_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("decoded");
    // The limits in this table are the last byte of the layout plus one: 255 ends the Varnel start
    // offset, 318 the Varnel-2 name and 137 the Kostra seconds.
    for (int type : {0, 1})
        for (const auto &[size, decoded] : std::initializer_list<std::pair<int, bool>>{{255, false}, {256, true}})
            QTest::addRow("Varnel type %d, %d bytes", type, size) << type << size << decoded;
    QTest::newRow("Varnel-2, 318 bytes") << 2 << 318 << false;
    QTest::newRow("Varnel-2, 319 bytes") << 2 << 319 << true;
    for (int type : {3, 4})
        for (const auto &[size, decoded] : std::initializer_list<std::pair<int, bool>>{{137, false}, {138, true}})
            QTest::addRow("Kostra type %d, %d bytes", type, size) << type << size << decoded;
    QTest::newRow("no bytes") << 4 << 0 << false;
    QTest::newRow("file-based type") << 5 << 600 << false;
    QTest::newRow("unknown type") << -1 << 600 << false;
}

void TestRecordDecoders::lengths()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(bool, decoded);
    // Filled with 1 and not 0xFF, the scale byte marks a used slot, so the slot decoder below
    // cannot refuse it as empty.
    QCOMPARE(DecodeTrace(QByteArray(size, '\x01'), type).has_value(), decoded);
    if (type <= 2)
        QCOMPARE(DecodeVarnelSlot(QByteArray(size, '\x01'), type, 0).has_value(), decoded && type >= 0);
}

void TestRecordDecoders::kostraList_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rows");
    QTest::newRow("108 bytes") << 108 << 2;
    QTest::newRow("107 bytes") << 107 << 1;
    QTest::newRow("53 bytes") << 53 << 0;
    QTest::newRow("no bytes") << 0 << 0;
}

void TestRecordDecoders::kostraList()
{
    QFETCH(int, size);
    QFETCH(int, rows);
    QByteArray reply(size, '\0');
    // Entries are written only where they fit whole; a shorter rest stays zero and must not become
    // a row. Bank and scale index change with k, so reading at a wrong stride would show.
    for (int k = 0; k * 54 + 54 <= size; ++k) {
        const QByteArray entry = withText(record(54, {{1, 10 + k}, {46, 9 - k}, {48, 31}, {49, 12}, {50, 9}, {51, 23},
                                                      {52, 59}, {53, 77}}),
                                          2, kAnsiName);
        reply.replace(k * 54, 54, entry);
    }
    const std::vector<InstrumentListRow> list = DecodeKostraList(reply, 4);
    QCOMPARE(int(list.size()), rows);
    if (rows == 0)
        return;
    QCOMPARE(list[0].bankNum, 10);
    QCOMPARE(list[0].memo, QStringLiteral("Линия 2"));
    QCOMPARE(list[0].scale, std::optional<int>(50400));
    // The list spells the year out, 9 becoming 2009, while a trace keeps the raw 9. The seconds
    // read 0 although byte 53 holds 77.
    QCOMPARE(list[0].date, QStringLiteral("31.12.2009 23:59:0"));
    if (rows > 1) {
        QCOMPARE(list[1].bankNum, 11);
        QCOMPARE(list[1].scale, std::optional<int>(19200));
    }
    QCOMPARE(DecodeKostraList(reply, 3)[0].scale, std::optional<int>(48000));
    QVERIFY(DecodeKostraList(reply, 2).empty()); // a Varnel list is read slot by slot
}

// Years above 80 belong to the 1900s and the others to the 2000s: 81 gives 1981, but 80 gives
// 2080.
void TestRecordDecoders::listDate_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("date");
    QTest::newRow("99") << 99 << "1.2.1999 3:4:0";
    QTest::newRow("81") << 81 << "1.2.1981 3:4:0";
    QTest::newRow("80") << 80 << "1.2.2080 3:4:0";
    QTest::newRow("10") << 10 << "1.2.2010 3:4:0";
    QTest::newRow("9") << 9 << "1.2.2009 3:4:0";
    QTest::newRow("0") << 0 << "1.2.2000 3:4:0";
}

void TestRecordDecoders::listDate()
{
    QFETCH(int, year);
    QTEST(ListDateText(1, 2, year, 3, 4), "date");
}

void TestRecordDecoders::varnelSlot_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QVariant>("scale");
    QTest::addColumn<QString>("date");
    QTest::newRow("used Varnel slot") << varnel({{250, 3}}) << 1 << true << QString(38, ' ') << QVariant(1000)
                                      << "5.3.9 0:0:0";
    // 0xFF in the scale byte marks an empty slot, so no row comes back. 0xFE is merely an unknown
    // code: that slot is listed, without a scale.
    QTest::newRow("empty Varnel slot") << varnel({{250, 0xFF}}) << 1 << false << QString() << QVariant() << QString();
    QTest::newRow("scale code past the table") << varnel({{250, 0xFE}}) << 0 << true << QString(38, ' ') << QVariant()
                                               << "5.3.9 0:0:0";
    // Code 3 is 2500 here and 1000 in the Varnel row, so the two layouts need separate scale
    // tables.
    QTest::newRow("used Varnel-2 slot") << withText(varnel2({{270, 3}}), 281, kOemName) << 2 << true << "Кабель 1"
                                        << QVariant(2500) << "05.03.09 10:15:00";
    QTest::newRow("empty Varnel-2 slot") << varnel2({{270, 0xFF}}) << 2 << false << QString() << QVariant()
                                         << QString();
    QTest::newRow("Kostra type") << varnel() << 3 << false << QString() << QVariant() << QString();
}

void TestRecordDecoders::varnelSlot()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    QFETCH(bool, used);
    const std::optional<InstrumentListRow> row = DecodeVarnelSlot(bytes, type, 17);
    QCOMPARE(row.has_value(), used);
    if (!row)
        return;
    // The number is the one the caller passed in; BANK_NUM stays empty when a Varnel ver.3 trace
    // is decoded.
    QCOMPARE(row->bankNum, 17);
    QTEST(row->memo, "memo");
    QTEST(orNull(row->scale), "scale");
    QTEST(row->date, "date");
}

// A Kostra list entry: bank, scale index, day, month, year, hour, minute.
static QByteArray kostraEntry(int bank, int day = 31, int month = 12, int year = 9, int hour = 23, int minute = 59)
{
    return withText(record(54, {{1, bank}, {46, 3}, {48, day}, {49, month}, {50, year}, {51, hour}, {52, minute}}), 2,
                    "Line");
}

void TestRecordDecoders::listProblem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("problem"); // empty: the list is taken

    QByteArray random(255 * 1015, '\0');
    QRandomGenerator generator(24);
    // The seed and the single draw per byte fix the sequence, and the expected texts quote it:
    // bytes 48 to 50 are 70, 202 and 209. Another seed, bound or order of draws changes those
    // dates.
    for (char &byte : random)
        byte = char(generator.bounded(256));
    // All three dates exist: 29.2.0 falls in 2000, a leap year. With three entries here, one
    // appended in a row below is entry 4.
    const QByteArray list = kostraEntry(1) + kostraEntry(2, 29, 2, 0, 0, 0) + kostraEntry(7, 1, 1, 99);
    // The 20 trailing bytes are less than an entry, so they are passed over and not checked.
    QTest::newRow("a real list") << list + QByteArray(20, '\x7F') << 4 << QString();
    // An unknown scale index is no reason to refuse a list; impossible dates and times and
    // repeated banks are.
    QTest::newRow("scale index without an entry") << withText(list, 46, "\xFE") << 3 << QString();
    QTest::newRow("no entry") << QByteArray(53, '\x01') << 3 << QString();
    QTest::newRow("random bytes, 255 packets") << random << 4 << "запись 1: дата 70.202.209 не существует";
    QTest::newRow("29 February of a common year") << list + kostraEntry(8, 29, 2, 9) << 3
                                                 << "запись 4: дата 29.2.9 не существует";
    QTest::newRow("month 13") << kostraEntry(1, 1, 13) << 4 << "запись 1: дата 1.13.9 не существует";
    QTest::newRow("day 0") << list + kostraEntry(8, 0, 0, 0, 0, 0) << 4 << "запись 4: дата 0.0.0 не существует";
    QTest::newRow("year of three digits") << kostraEntry(1, 1, 1, 100) << 4 << "запись 1: дата 1.1.100 не существует";
    QTest::newRow("hour 24") << kostraEntry(1, 1, 1, 9, 24, 0) << 4 << "запись 1: время 24:0:0 не существует";
    QTest::newRow("minute 60") << kostraEntry(1, 1, 1, 9, 1, 60) << 4 << "запись 1: время 1:60:0 не существует";
    // Entry 4 repeats bank 2, and the message names both entries, counting from 1.
    QTest::newRow("a bank twice") << list + kostraEntry(2) << 4 << "запись 4: рефлектограмма № 2 названа и в записи 2";

    QTest::newRow("used Varnel slot") << varnel({{250, 3}}) << 1 << QString();
    // Dates are checked in used slots only, so 0xFF at 250 lets these random bytes pass. With 0x01
    // there, two rows down, bytes 246 to 248 are read as a date and refused.
    QTest::newRow("empty Varnel slot of random bytes") << withText(random.left(256), 250, "\xFF") << 0 << QString();
    QTest::newRow("Varnel slot too short") << random.left(255) << 0 << QString();
    QTest::newRow("Varnel slot of random bytes") << withText(random.left(256), 250, "\x01") << 0
                                                 << "дата 243.57.216 не существует";
    QTest::newRow("Varnel slot of day 32") << varnel({{246, 32}}) << 1 << "дата 32.3.9 не существует";
    QTest::newRow("used Varnel-2 slot") << varnel2({{270, 3}}) << 2 << QString();
    // The digits are unpacked before the check, so 0x25 is hour 25. In 0x1A below, A is no decimal
    // digit, which has its own message.
    QTest::newRow("Varnel-2 time 25 h") << varnel2({{270, 3}, {258, 0x25}}) << 2 << "время 25:15:0 не существует";
    QTest::newRow("Varnel-2 date not in digits") << varnel2({{270, 3}, {266, 0x1A}}) << 2
                                                 << "дата и время записаны не цифрами";
}

void TestRecordDecoders::listProblem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, type);
    const std::optional<QString> problem = type >= 3 ? KostraListProblem(bytes, type)
                                                              : VarnelSlotProblem(bytes, type);
    QTEST(problem.value_or(QString()), "problem");
}

void TestRecordDecoders::kuTable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<float>>("values");
    // An entry takes 20 bytes: the name from 2 on and the raw value at 18 and 19, low byte first.
    // Bytes 0 and 1 are nonzero and must not leak into the name.
    auto entry = [](const QByteArray &name, int raw) {
        return withText(record(20, {{0, 2}, {1, 1}, {18, raw & 0xFF}, {19, raw >> 8}}), 2, name);
    };
    QTest::newRow("hundredths") << entry("AB", 150) << QStringList{"AB"} << QList<float>{1.5f};
    QTest::newRow("thousandths") << entry("AB", 1500) << QStringList{"AB"} << QList<float>{1.5f};
    // 999 is the last raw value read as hundredths. From 1000 on the unit is thousandths, so 1000
    // gives 1.0 and not 10.
    QTest::newRow("999") << entry("AB", 999) << QStringList{"AB"} << QList<float>{9.99f};
    QTest::newRow("1234") << entry("AB", 1234) << QStringList{"AB"} << QList<float>{1.234f};
    QTest::newRow("1000") << entry("AB", 1000) << QStringList{"AB"} << QList<float>{1.0f};
    QTest::newRow("name of 13 bytes") << entry("ABCDEFGHIJKLM", 150) << QStringList{"ABCDEFGHIJKLM"}
                                      << QList<float>{1.5f};
    QTest::newRow("two entries and a part") << entry(kAnsiName, 150) + entry("X", 2000) + QByteArray(19, '\x7F')
                                            << QStringList{"Линия 2", "X"} << QList<float>{1.5f, 2.0f};
    QTest::newRow("19 bytes") << QByteArray(19, '\x01') << QStringList{} << QList<float>{};
}

void TestRecordDecoders::kuTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QList<float>, values);
    const std::vector<KuTableEntry> rows = DecodeKuTable(bytes);
    // The counts have to agree before the loop, which indexes rows by the expected names.
    QCOMPARE(int(rows.size()), names.size());
    for (int k = 0; k < names.size(); ++k) {
        QCOMPARE(rows[size_t(k)].name, names[k]);
        // The single nearest the decimal value, exactly: QCOMPARE would pass its neighbours too.
        const float value = rows[size_t(k)].value;
        QVERIFY2(value == values[k], qPrintable(QString::number(double(value), 'g', 17)));
    }
}

void TestRecordDecoders::oemNames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cyrillic") << kOemName << "Кабель 1";
    QTest::newRow("Ё and ё") << QByteArray("\xF0\xF1") << "Ёё";
    // A character the ANSI page lacks becomes one question mark, so the text keeps its length.
    QTest::newRow("box drawing, not in the ANSI page") << QByteArray("a\xB0\xC4z") << "a??z";
    QTest::newRow("Latin") << QByteArray("Line-7") << "Line-7";
}

void TestRecordDecoders::oemNames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Rows with a question mark are not encoded back below, since the mark no longer tells which
    // byte it came from.
    QCOMPARE(CodePages::FromOem(bytes), text);
    // The import writes names into the page through the same table.
    if (!text.contains(u'?'))
        QCOMPARE(CodePages::Encode(text, CodePages::Page::Oem866), bytes);
}

// Runs without an application object, which is enough while the tests use no widgets or event
// loop. The .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestRecordDecoders)
#include "tst_recorddecoders.moc"
