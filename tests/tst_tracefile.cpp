/*
 * Builds trace files in memory and checks what TraceFile makes of them: the decoded record, the
 * speed, the display name and the date text. Accepted and refused files run through the same
 * decoding test, with a flag in each data row telling which outcome is due. The helper that builds
 * the bytes takes table indices, while the rows expect the physical values these stand for. The
 * speed, name and date checks need no file contents.
 */
#include "TraceFile.h"

#include <QtEndian>
#include <QtTest>

// Decoding a trace file of the file-based instrument.
class TestTraceFile : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void speed_data();
    void speed();
    void names_data();
    void names();
    void dateHasNoLeadingZeros();
};

namespace {

QByteArray traceFile(qint32 dlit, qint32 scale, qint32 nakopl, qint32 speed, qsizetype size = TraceFile::FileSize)
{
    QByteArray bytes(size, '\0');
    const qint32 header[] = {0, dlit, scale, nakopl, 30, 2, speed};
    // Seven little-endian 32-bit fields at offsets 0 to 24, whatever the host's byte order; size
    // must be at least 28 or the writes leave the array.
    for (int i = 0; i < 7; ++i)
        qToLittleEndian<qint32>(header[i], bytes.data() + 4 * i);
    // The bytes count up from 0 at offset 512 and wrap after 255, so data shifted by a few bytes
    // compares unequal.
    for (qsizetype i = 512; i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

} // namespace

void TestTraceFile::decode_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("dlit");
    QTest::addColumn<int>("nakopl");
    // Range index i gives 62.5 * 2^i and averaging index i gives 2^i in the accepted rows: 4 gives
    // 1000, 2 gives 4.
    QTest::newRow("first entries") << traceFile(0, 0, 0, 150) << true << 62.5 << 10 << 1;
    QTest::newRow("last entries") << traceFile(11, 10, 7, 150) << true << 64000.0 << 50000 << 128;
    QTest::newRow("longer file") << traceFile(3, 4, 2, 150, 9000) << true << 1000.0 << 100 << 4;
    QTest::newRow("short file") << traceFile(0, 0, 0, 150, 8511) << false << 0.0 << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << false << 0.0 << 0 << 0;
    // One past the last valid index; the zeros expected in refused rows are never compared.
    QTest::newRow("range index 11") << traceFile(0, 11, 0, 150) << false << 0.0 << 0 << 0;
    QTest::newRow("pulse index 12") << traceFile(12, 0, 0, 150) << false << 0.0 << 0 << 0;
    QTest::newRow("averaging index 8") << traceFile(0, 0, 8, 150) << false << 0.0 << 0 << 0;
    QTest::newRow("negative index") << traceFile(-1, 0, 0, 150) << false << 0.0 << 0 << 0;
}

void TestTraceFile::decode()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, accepted);
    QString problem;
    const std::optional<TraceRecord> r = TraceFile::Decode(contents, &problem);
    QCOMPARE(r.has_value(), accepted);
    // A refusal must come with a message, and a success must leave it empty.
    QCOMPARE(problem.isEmpty(), accepted);
    if (!r)
        return;
    QTEST(*r->scale, "scale");
    QTEST(*r->dlit, "dlit");
    QTEST(*r->nakopl, "nakopl");
    QCOMPARE(*r->ampl, 30);
    QCOMPARE(*r->soglas, 2);
    // The header stays in the points, and bytes beyond FileSize are dropped, as the 9000-byte row
    // shows.
    QCOMPARE(*r->points, contents.left(TraceFile::FileSize));
}

void TestTraceFile::speed_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<double>("speed");
    QTest::newRow("hundredths") << 150 << 1.5;
    QTest::newRow("thousandths") << 1500 << 1.5;
    // The unit switches between 300 and 301: up to 300 the number is divided by 100, above it by
    // 1000.
    QTest::newRow("300 in hundredths") << 300 << 3.0;
    QTest::newRow("301 in thousandths") << 301 << 0.301;
}

void TestTraceFile::speed()
{
    QFETCH(int, stored);
    QFETCH(double, speed);
    QCOMPARE(TraceFile::SpeedOf(stored), speed);
}

void TestTraceFile::names_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    // Only the part after the last dot is cut.
    QTest::newRow("two dots") << "line.1.tdr" << "line.1";
    QTest::newRow("one dot") << "x.tdr" << "x";
    QTest::newRow("no dot") << "trace" << "trace";
}

void TestTraceFile::names()
{
    QFETCH(QString, file);
    QTEST(TraceFile::NameOf(file), "name");
}

void TestTraceFile::dateHasNoLeadingZeros()
{
    QCOMPARE(TraceFile::DateText(QDateTime(QDate(2009, 3, 5), QTime(9, 7, 3))), QStringLiteral("5.3.2009 9:7:3"));
    QCOMPARE(TraceFile::DateText(QDateTime(QDate(2026, 12, 20), QTime(23, 59, 58))), QStringLiteral("20.12.2026 23:59:58"));
}

QTEST_APPLESS_MAIN(TestTraceFile)
#include "tst_tracefile.moc"
