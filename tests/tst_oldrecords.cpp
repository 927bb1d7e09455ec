/*
 * Checks how an old database record becomes a block of bytes with a command that stores it.
 * RecordType picks the type from the version and the columns, BuildBlock lays out samples and
 * parameters, RecordCommand names the block, and ConvertAll runs the three over a whole master
 * table and fills a CommandList. The tables are mostly built in memory by master, detail and
 * copyOf; one test reads the dBASE fixtures. Decoding the built blocks again ties their layout to
 * the one RecordDecoders reads.
 */
#include "CommandList.h"
#include "DbfTable.h"
#include "OldRecords.h"
#include "RecordDecoders.h"

#include <QtTest>

using namespace OldRecords;

// The builders of the old records' blocks, the record-type rule and the conversion of
// a whole database, on tables made in memory and on the dBASE fixtures.
class TestOldRecords : public QObject
{
    Q_OBJECT

private slots:
    void scaleIndex_data();
    void scaleIndex();
    void recordType_data();
    void recordType();
    void blockBytes_data();
    void blockBytes();
    void samples_data();
    void samples();
    void failures_data();
    void failures();
    void memoName_data();
    void memoName();
    void decodesWhatItBuilds_data();
    void decodesWhatItBuilds();
    void pointsBlock();
    void commands_data();
    void commands();
    void convertAll();
    void accessVersionsThroughTheTableInterface();
};

namespace {

// Columns created with the Integer kind; a column not named here, such as DATE or MEMO, gets the
// kind Other.
const QStringList kIntegers = {"REC_ID", "BANK_NUM", "SCALE", "SPEED", "AMPL", "SOGLAS", "DM", "L", "M", "H",
                               "NAKOPL", "DLITADR_LB", "DLITADR_HB", "LB", "HB", "SDVIG", "DLIT"};

// A version 1.3 master table of one row: every column set, `changes` replace values
// (an invalid value drops the column).
MemoryTable master(const QVariantMap &changes = {}, int rows = 1)
{
    // A QVariantMap is sorted by key, so the columns and the values of a row come out in the same
    // alphabetical order and match by position.
    QVariantMap values;
    // Every number starts as 1, which a test can tell from a value it sets itself.
    for (const QString &name : kIntegers)
        values[name] = 1;
    values["REC_ID"] = 1;
    values["SCALE"] = 400;
    // Midnight means no time of day. Together with LB = HB = 1 it makes the unchanged row type 01
    // under version 1.3.
    values["DATE"] = QStringLiteral("05.03.2003 00:00:00");
    values["MEMO"] = QString();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it->isValid())
            values[it.key()] = *it;
        else
            values.remove(it.key());
    }
    std::vector<MemoryTable::Column> columns;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        columns.push_back({it.key(), kIntegers.contains(it.key()) ? MemoryTable::Kind::Integer : MemoryTable::Kind::Other});
    MemoryTable t(columns);
    for (int row = 0; row < rows; ++row) {
        QVariantList list = values.values();
        // Rows are numbered from 1 so that detail rows can refer to them. The position is counted
        // in the sorted map, and nothing is set when a test has dropped the column.
        if (values.contains("REC_ID"))
            list[int(std::distance(values.cbegin(), values.constFind("REC_ID")))] = row + 1;
        t.appendRow(list);
    }
    return t;
}

// Detail rows of record 1: sample i has index indices[i] and value 10 + i.
MemoryTable detail(const QList<int> &indices)
{
    MemoryTable t({{"REC_ID", MemoryTable::Kind::Integer},
                   {"POINT_NUM", MemoryTable::Kind::Integer},
                   {"Y", MemoryTable::Kind::Integer}});
    for (int i = 0; i < indices.size(); ++i)
        t.appendRow({1, indices[i], 10 + i});
    // It comes last and shares index 0 with the first sample, so a builder that ignored REC_ID
    // would put 99 over the 10.
    t.appendRow({2, 0, 99}); // another record's sample
    return t;
}

QList<int> range(int count)
{
    QList<int> r;
    for (int i = 0; i < count; ++i)
        r << i;
    return r;
}

// Builds the block of the first row, whose REC_ID is 1; without a detail table of its own the
// record has no samples.
std::optional<QByteArray> build(const QString &type, const MemoryTable &m, const MemoryTable *d = nullptr,
                                QString *problem = nullptr)
{
    // It still has the right columns and a row of record 2, so "no samples" is tested with a
    // usable table. Being static, it is there for as long as a Record points to it.
    static const MemoryTable none = detail({});
    return BuildBlock(type, Record{m, 0, d ? d : &none}, problem);
}

// A copy of an old table made through the table interface alone, as an Access file
// holding the same records reads.
MemoryTable copyOf(const OldTable &from, const QString &extraColumn = QString(), const QByteArray &extra = {})
{
    // Column kinds follow from the names, as the table interface gives names and values: DATE and
    // MEMO are copied as text, the others as integers.
    std::vector<MemoryTable::Column> columns;
    for (const QString &name : from.columnNames())
        columns.push_back({name, name == "DATE" || name == "MEMO" ? MemoryTable::Kind::Other : MemoryTable::Kind::Integer});
    if (!extraColumn.isEmpty())
        columns.push_back({extraColumn, MemoryTable::Kind::Other});
    MemoryTable t(columns);
    for (int row = 0; row < from.rowCount(); ++row) {
        QVariantList values;
        for (int c = 0; c < int(from.columnNames().size()); ++c) {
            if (columns[size_t(c)].kind == MemoryTable::Kind::Integer)
                values << QVariant::fromValue(from.integer(row, c).value_or(0));
            else
                values << from.text(row, c);
        }
        // The extra value is the same in every row and goes last, where its column was added.
        if (!extraColumn.isEmpty())
            values << extra;
        t.appendRow(values);
    }
    return t;
}

} // namespace

void TestOldRecords::scaleIndex_data()
{
    QTest::addColumn<qint64>("scale");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::newRow("400, Varnel") << qint64(400) << 1 << 2;
    // 8 is one past the last index, 7, and stands for a scale that the table of the type does not
    // hold.
    QTest::newRow("300, Varnel: not in the table") << qint64(300) << 1 << 8;
    QTest::newRow("20000, Varnel, last") << qint64(20000) << 0 << 7;
    // Type 2 has a table of its own: 1000 has index 2 there, the index that 400 has for types 0
    // and 1.
    QTest::newRow("1000, Varnel-2") << qint64(1000) << 2 << 2;
    QTest::newRow("400, Varnel-2: not in its table") << qint64(400) << 2 << 8;
}

void TestOldRecords::scaleIndex()
{
    QFETCH(qint64, scale);
    QFETCH(int, type);
    QTEST(ScaleIndex(scale, type), "index");
}

void TestOldRecords::recordType_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("type"); // empty: the record cannot be typed
    // The default date is already midnight, so clearing LB and HB is enough to change the type.
    const QVariantMap midnight{{"LB", 0}, {"HB", 0}};
    // A time of day decides first: LB and HB are still 1 here and would otherwise give type 01.
    QTest::newRow("1.3, 10:15:00") << 1 << QVariantMap{{"DATE", "5.3.2003 10:15:00"}} << "02";
    QTest::newRow("1.3, midnight, LB = HB = 0") << 1 << midnight << "00";
    QTest::newRow("1.3, midnight, LB = 1") << 1 << QVariantMap{{"LB", 1}, {"HB", 0}} << "01";
    // The sum is what counts: 2 + (-2) = 0 gives type 00 although neither value is zero.
    QTest::newRow("1.3, LB + HB below 1") << 1 << QVariantMap{{"LB", 2}, {"HB", -2}} << "00";
    // A missing time is taken as midnight, and LB + HB = 2 then gives 01.
    QTest::newRow("1.3, date without time") << 1 << QVariantMap{{"DATE", "05.03.2003"}} << "01";
    QTest::newRow("1.3, unreadable date") << 1 << QVariantMap{{"DATE", "завтра"}} << "";
    // Without the DLIT column the type is settled before the date is looked at, so even "x" does
    // no harm.
    QTest::newRow("1.0, no DLIT: the date is not read") << 0 << QVariantMap{{"DLIT", QVariant()}, {"DATE", "x"}} << "00";
    QTest::newRow("2.0 with DLIT, 10:15:00") << 2 << QVariantMap{{"DATE", "05.03.2003 10:15:00"}} << "02";
    QTest::newRow("2.0 without DLIT") << 2 << QVariantMap{{"DLIT", QVariant()}} << "00";
    // Version 3.0 has one type, and neither the date nor LB and HB play a part in it.
    QTest::newRow("3.0") << 3 << QVariantMap{{"DATE", "x"}} << "03";
}

void TestOldRecords::recordType()
{
    QFETCH(int, version);
    QFETCH(QVariantMap, changes);
    QFETCH(QString, type);
    const MemoryTable m = master(changes);
    QString problem;
    const std::optional<QString> got = RecordType(version, Record{m, 0, nullptr}, &problem);
    QCOMPARE(got.value_or(QString()), type);
    // A problem is described exactly when no type comes back; a caller can rely on either sign.
    QCOMPARE(problem.isEmpty(), !type.isEmpty());
}

void TestOldRecords::blockBytes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("changes");
    // Offsets and bytes run in parallel: bytes[i] is expected at offsets[i] of the block.
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<QList<int>>("bytes");
    QTest::newRow("00: gain unchanged, scale 400") << "00" << QVariantMap{{"AMPL", 78}, {"SCALE", 400}} << QList<int>{249, 250} << QList<int>{78, 2};
    // The gain is scaled as 156 × 256 ÷ 156 + 1 = 257, which does not fit into a byte and leaves
    // 1. In the next row 78 gives 128 + 1 = 129. Type 00 above stores 78 as it is.
    QTest::newRow("01: gain 156 gives 257, low byte 1") << "01" << QVariantMap{{"AMPL", 156}} << QList<int>{249} << QList<int>{1};
    QTest::newRow("01: gain 78 gives 129") << "01" << QVariantMap{{"AMPL", 78}} << QList<int>{249} << QList<int>{129};
    QTest::newRow("01: scale 300 not in the table") << "01" << QVariantMap{{"SCALE", 300}} << QList<int>{250} << QList<int>{8};
    // SOGLAS is stored four times larger, so 3 becomes 12; the other values here go in unchanged.
    QTest::newRow("01: matching, speed, flags, start")
        << "01" << QVariantMap{{"SOGLAS", 3}, {"DM", 2}, {"SPEED", 100}, {"L", 0x50}, {"M", 0xC3}, {"H", 0}}
        << QList<int>{245, 251, 252, 253, 254, 255} << QList<int>{12, 2, 100, 0x50, 0xC3, 0};
    QTest::newRow("01: acquisition bytes")
        << "01" << QVariantMap{{"NAKOPL", 8}, {"DLITADR_LB", 2}, {"DLITADR_HB", 3}, {"LB", 4}, {"HB", 5}, {"SDVIG", 6}}
        << QList<int>{239, 240, 241, 242, 243, 244} << QList<int>{8, 2, 3, 4, 5, 6};
    // Type 01 stores day, month and the last two digits of the year as plain numbers, so 2003
    // gives 3 and 1999 below gives 99.
    QTest::newRow("01: plain date") << "01" << QVariantMap{{"DATE", "5.3.2003 00:00:00"}} << QList<int>{246, 247, 248} << QList<int>{5, 3, 3};
    QTest::newRow("01: year before 2000") << "01" << QVariantMap{{"DATE", "31.12.1999"}} << QList<int>{248} << QList<int>{99};
    QTest::newRow("01: a whole number above 255 gives its low byte") << "01" << QVariantMap{{"DM", 258}} << QList<int>{251} << QList<int>{2};
    // Type 02 writes two decimal digits to a byte, so the hexadecimal form reads like the date:
    // seconds, minutes and hours first, then day, month and year.
    QTest::newRow("02: packed date and time")
        << "02" << QVariantMap{{"DATE", "31.12.1999 23:59:58"}} << QList<int>{256, 257, 258, 266, 267, 268}
        << QList<int>{0x58, 0x59, 0x23, 0x31, 0x12, 0x99};
    QTest::newRow("02: scale in the Varnel-2 table, gain") << "02" << QVariantMap{{"SCALE", 1000}, {"AMPL", 78}} << QList<int>{270, 269} << QList<int>{2, 129};
    QTest::newRow("02: acquisition and start")
        << "02" << QVariantMap{{"NAKOPL", 8}, {"LB", 4}, {"SOGLAS", 2}, {"L", 7}, {"H", 9}}
        << QList<int>{259, 262, 265, 273, 275} << QList<int>{8, 4, 8, 7, 9};
    // A new block is filled with 1, not 0. Offset 0 belongs to the samples, which this record
    // lacks, and 383 is free because the memo is empty.
    QTest::newRow("bytes nothing writes stay 1") << "02" << QVariantMap{} << QList<int>{0, 276, 280, 383} << QList<int>{1, 1, 1, 1};
    // Type 00 has no acquisition bytes from 239 on and no date at 246 to 248, unlike type 01.
    QTest::newRow("00: bytes nothing writes stay 1") << "00" << QVariantMap{} << QList<int>{0, 239, 246, 248} << QList<int>{1, 1, 1, 1};
}

void TestOldRecords::blockBytes()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, changes);
    QFETCH(QList<int>, offsets);
    QFETCH(QList<int>, bytes);
    QString problem;
    const std::optional<QByteArray> block = build(type, master(changes), nullptr, &problem);
    QVERIFY2(block, qPrintable(problem));
    // The samples and parameters of type 02 are followed by a name, hence the longer block.
    QCOMPARE(block->size(), type == "02" ? 384 : 256);
    for (int i = 0; i < offsets.size(); ++i)
        QCOMPARE(quint8(block->at(offsets[i])), quint8(bytes[i]));
}

void TestOldRecords::samples_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<int>("taken"); // how many detail rows reach the block
    // Rows past the limit are dropped without an error: the value for index 99 is in the block,
    // and index 100 still holds the fill byte 1.
    QTest::newRow("00 takes the first 100") << "00" << range(120) << 100;
    QTest::newRow("01 takes them all") << "01" << range(120) << 120;
    QTest::newRow("02 takes the first 250") << "02" << range(256) << 250;
    QTest::newRow("fewer than the limit") << "02" << range(30) << 30;
    QList<int> reversed = range(50);
    std::reverse(reversed.begin(), reversed.end());
    // Index 49 comes first and so gets the value 10, while index 0 comes last and gets 59.
    QTest::newRow("placed by their index, not their order") << "00" << reversed << 50;
}

void TestOldRecords::samples()
{
    QFETCH(QString, type);
    QFETCH(QList<int>, indices);
    QFETCH(int, taken);
    const MemoryTable d = detail(indices);
    // Parameters far from the samples, so that none overwrites one.
    const std::optional<QByteArray> block = build(type, master({{"SCALE", 400}}), &d);
    QVERIFY(block);
    for (int i = 0; i < indices.size(); ++i) {
        if (indices[i] >= 239)
            continue; // the parameters follow the samples
        // Sample i was given the value 10 + i. The highest index compared is 238, so the value is
        // at most 248 and fits into a byte.
        QCOMPARE(quint8(block->at(indices[i])), quint8(i < taken ? 10 + i : 1));
    }
}

void TestOldRecords::failures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QList<int>>("indices");
    QTest::newRow("missing column") << "00" << QVariantMap{{"SOGLAS", QVariant()}} << range(3);
    QTest::newRow("missing MEMO, type 02") << "02" << QVariantMap{{"MEMO", QVariant()}} << range(3);
    // master() has no POINTS column, so the record needs no change to fail.
    QTest::newRow("missing POINTS, type 03") << "03" << QVariantMap{} << range(3);
    // A block of type 00 has 256 bytes, so 255 is the last valid index; 256 must be refused and
    // not written past the end.
    QTest::newRow("sample index past the block") << "00" << QVariantMap{} << QList<int>{0, 256};
    QTest::newRow("negative sample index") << "01" << QVariantMap{} << QList<int>{-1};
    // The text has the right form, but February has no 31st day.
    QTest::newRow("unreadable date") << "01" << QVariantMap{{"DATE", "31.02.2003"}} << range(3);
    // The block keeps two digits of the year, and 50 could not be told from another century's
    // year.
    QTest::newRow("year beyond two digits") << "02" << QVariantMap{{"DATE", "01.01.2150 10:00:00"}} << range(3);
    QTest::newRow("unknown type") << "07" << QVariantMap{} << range(3);
}

void TestOldRecords::failures()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, changes);
    QFETCH(QList<int>, indices);
    const MemoryTable d = detail(indices);
    QString problem;
    // A failure gives no block at all, not a partly filled one, together with a text that says
    // why.
    QVERIFY(!build(type, master(changes), &d, &problem));
    QVERIFY(!problem.isEmpty());
}

void TestOldRecords::memoName_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QByteArray>("bytes"); // from byte 281, the zero byte included
    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end: five letters, a blank, a digit and the zero make 8.
    QTest::newRow("Cyrillic in code page 866") << "Линия 7" << QByteArray("\x8B\xA8\xAD\xA8\xEF 7\0", 8);
    QTest::newRow("a character 866 lacks") << "A€" << QByteArray("A?\0", 3);
    QTest::newRow("empty: the zero byte alone") << "" << QByteArray(1, '\0');
    // The name starts at byte 281, so 102 characters end at 382 and the zero byte takes 383, the
    // last byte of the block.
    QTest::newRow("cut to 102 characters") << QString(150, u'x') << QByteArray(102, 'x') + '\0';
}

void TestOldRecords::memoName()
{
    QFETCH(QString, memo);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> block = build("02", master({{"MEMO", memo}}));
    QVERIFY(block);
    QCOMPARE(block->size(), 384);
    QCOMPARE(block->mid(281, bytes.size()), bytes);
}

// The builder places each value where the decoder reads it: both go through the one
// layout of the type, so an old record decodes to the values it was built from.
void TestOldRecords::decodesWhatItBuilds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("dlit");
    QTest::addColumn<int>("nakopl");
    QTest::addColumn<int>("ampl");
    QTest::addColumn<int>("soglas");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<float>("startPlan");
    QTest::addColumn<float>("zoomL");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("memo");
    // One set of values for three types, so differences in the expected columns come from the
    // type. SPEED 94 reads as 150 ÷ 94 = 1,596, and the start is larger than at 1,500 by the same
    // ratio: 106.4 against 100.
    const QVariantMap common{{"SCALE", 1000}, {"AMPL", 100}, {"SOGLAS", 7}, {"SPEED", 94}, {"DM", 2},
                             {"L", 0x10}, {"M", 0x27}, {"H", 0}, {"NAKOPL", 16}, {"LB", 4}, {"HB", 0},
                             {"DATE", "05.03.2003 14:25:36"}, {"MEMO", "Фидер 7"}};
    // Types 00 and 01 have no place for a name, and the decoder gives 38 blanks instead of the
    // memo.
    const QString noName(38, u' ');
    // Varnel ver.3 records no acquisition and keeps its gain in units; its old records carry no date.
    QTest::newRow("00: Varnel ver.3") << "00" << common << 1000.0 << 10 << 1 << 100 << 7 << "1,596"
                                      << 106.4f << 10.0f << "1.1.1 0:0:0" << noName;
    // The date reads 5.3.3, without leading zeros, because type 01 keeps plain numbers; the packed
    // bytes of type 02 give 05.03.03.
    QTest::newRow("01: Varnel ver.4") << "01" << common << 1000.0 << 50 << 16 << 100 << 7 << "1,596"
                                      << 106.4f << 10.0f << "5.3.3 0:0:0" << noName;
    QTest::newRow("02: Varnel-2, packed date and time, its name")
        << "02" << common << 1000.0 << 50 << 16 << 100 << 7 << "1,596" << 106.4f << 4.0f << "05.03.03 14:25:36"
        << "Фидер 7";
    // DM 0 turns the magnification to 1. In the rows above DM 2 gave 10 for types 00 and 01 but 4
    // for type 02.
    QVariantMap plain = common;
    plain["DM"] = 0;
    plain["SPEED"] = 100;
    QTest::newRow("02: magnifier off, velocity 1,500")
        << "02" << plain << 1000.0 << 50 << 16 << 100 << 7 << "1,500" << 100.0f << 1.0f << "05.03.03 14:25:36"
        << "Фидер 7";
}

void TestOldRecords::decodesWhatItBuilds()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, changes);
    QString problem;
    const std::optional<QByteArray> block = build(type, master(changes), nullptr, &problem);
    QVERIFY2(block, qPrintable(problem));
    // The decoder takes the type as a number, so "02" becomes 2.
    const std::optional<TraceRecord> row = RecordDecoders::DecodeTrace(*block, type.toInt());
    QVERIFY(row);
    QTEST(*row->scale, "scale");
    QTEST(*row->dlit, "dlit");
    QTEST(*row->nakopl, "nakopl");
    QTEST(*row->ampl, "ampl");
    QTEST(*row->soglas, "soglas");
    QTEST(row->speed, "speed");
    QFETCH(float, startPlan);
    // 106.4 has no exact binary form, so the start is compared with a tolerance. The
    // magnifications 10, 4 and 1 are exact and can be compared directly.
    QVERIFY2(qAbs(*row->startPlan - startPlan) < 1e-3f, qPrintable(QString::number(*row->startPlan)));
    QFETCH(float, zoomL);
    QCOMPARE(*row->zoomL, double(zoomL));
    QTEST(*row->date, "date");
    QTEST(*row->memo, "memo");
}

void TestOldRecords::pointsBlock()
{
    // The blob becomes the block unchanged, whatever its length. For the empty one the result must
    // hold an empty array, which differs from the missing value that means failure.
    for (const QByteArray &points : {QByteArray(1000, '\x7F'), QByteArray()}) {
        const MemoryTable m = copyOf(master(), "POINTS", points);
        QCOMPARE(build("03", m), std::optional<QByteArray>(points));
    }
}

void TestOldRecords::commands_data()
{
    QTest::addColumn<qint64>("bank");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("command");
    // The parts are 02, the address 01, the low byte of the number, 0C for 12, and the type.
    QTest::newRow("1.3 record 12, type 01") << qint64(12) << "01" << "02010C01";
    QTest::newRow("number above 255: its low byte") << qint64(300) << "02" << "02012C02";
    // 77 would be 4D; for type 03 the command has 01 in that place instead.
    QTest::newRow("3.0: the block holds the number") << qint64(77) << "03" << "02010103";
}

void TestOldRecords::commands()
{
    QFETCH(qint64, bank);
    QFETCH(QString, type);
    QTEST(RecordCommand("01", bank, type), "command");
}

void TestOldRecords::convertAll()
{
    // Without DLIT a version 1.0 record is type 00. The detail rows belong to record 1 and one to
    // record 2, so the other records are converted without samples.
    const MemoryTable m = master({{"DLIT", QVariant()}, {"BANK_NUM", 300}}, 40);
    const MemoryTable d = detail(range(100));
    CommandList list;
    // An entry made beforehand shows that ConvertAll appends: 1 + 40 = 41, with the first record
    // at position 1.
    list.append("04010002");
    QList<int> seen;
    const Outcome outcome = ConvertAll(Dbase10, m, &d, "01", list, [&](int done) { seen << done; });
    QCOMPARE(outcome.converted, 40);
    QCOMPARE(outcome.skipped, 0);
    QCOMPARE(list.count(), 41); // the caller clears the list
    QCOMPARE(list[1], QStringLiteral("02012C00"));
    // The full number travels beside the block, because the command keeps just its low byte, 2C.
    QCOMPARE(list.object(1)->bankNum, std::optional<int>(300));
    QCOMPARE(list.object(1)->bytes.size(), 256);
    // Progress is reported once per record with the number done so far, which ends at the total.
    QCOMPARE(seen.size(), 40);
    QCOMPARE(seen.last(), 40);
    // The part about skipped records is left out when there are none.
    QCOMPARE(ProgressText(40, 40, outcome.skipped), QStringLiteral("Обработано 40 записей из 40"));

    // Records that cannot be converted are counted, the rest are converted.
    const MemoryTable broken = master({{"DATE", "nie"}}, 3);
    CommandList other;
    // Version 1.3 needs the date to find the type, so the unreadable one makes each of the three
    // records count as skipped, without stopping the run.
    const Outcome partial = ConvertAll(Dbase13, broken, &d, "01", other);
    QCOMPARE(partial.converted, 0);
    QCOMPARE(partial.skipped, 3);
    QCOMPARE(ProgressText(3, 3, 3), QStringLiteral("Обработано 3 записей из 3, пропущено 3"));
}

void TestOldRecords::accessVersionsThroughTheTableInterface()
{
    const QDir fixtures(QStringLiteral(VELMAR_DBASE_FIXTURES));
    // The memo texts are in the .dbt file and have to be opened with the master table; the detail
    // table has none.
    const auto dbfMaster = DbfTable::open(fixtures.filePath("v13/master.dbf"), fixtures.filePath("v13/master.dbt"));
    const auto dbfDetail = DbfTable::open(fixtures.filePath("v13/detail.dbf"));
    CommandList fromDbase;
    const Outcome dbase = ConvertAll(Dbase13, *dbfMaster, dbfDetail.get(), "01", fromDbase);
    // Three of the five records convert and two are skipped, the same result that the dialog tests
    // see for this database.
    QCOMPARE(dbase.converted, 3);
    QCOMPARE(dbase.skipped, 2);
    QCOMPARE(fromDbase[0], QStringLiteral("02010C02"));
    QCOMPARE(fromDbase[1], QStringLiteral("02010300"));
    QCOMPARE(fromDbase[2], QStringLiteral("02012C01"));

    // Version 2.0 keeps the same tables in an Access file: the same blocks.
    const MemoryTable master20 = copyOf(*dbfMaster);
    const MemoryTable detail20 = copyOf(*dbfDetail);
    CommandList fromAccess;
    ConvertAll(Access20, master20, &detail20, "01", fromAccess);
    QCOMPARE(fromAccess.count(), fromDbase.count());
    for (int i = 0; i < fromAccess.count(); ++i) {
        QCOMPARE(fromAccess[i], fromDbase[i]);
        // Equal blocks show that the conversion depends on the table interface and not on the kind
        // of file behind it.
        QCOMPARE(fromAccess.object(i)->bytes, fromDbase.object(i)->bytes);
    }

    // Version 3.0 stores each record's block whole in POINTS.
    const QByteArray kostra(400, '\x05');
    const MemoryTable master30 = copyOf(*dbfMaster, "POINTS", kostra);
    CommandList from30;
    // All five records convert, also the two skipped as version 1.3, because the blob is taken as
    // it is and not built from the columns.
    QCOMPARE(ConvertAll(Access30, master30, &detail20, "01", from30).converted, 5);
    QCOMPARE(from30[4], QStringLiteral("02010103"));
    QCOMPARE(from30.object(4)->bytes, kostra);
    // No separate number is kept for type 03, as the block itself holds it.
    QVERIFY(!from30.object(4)->bankNum);

    // A POINTS blob shorter than a record would store nothing: it is skipped, not imported.
    const MemoryTable short30 = copyOf(*dbfMaster, "POINTS", kostra.left(137));
    CommandList fromShort;
    // BuildBlock hands back a blob of any length, as pointsBlock shows, so the refusal of these
    // 137 bytes belongs to ConvertAll.
    const Outcome cut = ConvertAll(Access30, short30, &detail20, "01", fromShort);
    QCOMPARE(cut.converted, 0);
    QCOMPARE(cut.skipped, 5);
    QVERIFY(fromShort.isEmpty());
}

// Creates a core application without a GUI, so no window can be used in these tests.
QTEST_GUILESS_MAIN(TestOldRecords)
#include "tst_oldrecords.moc"
