/*
 * Checks small calculations that take everything they need as arguments, with no window or
 * database: subtracting one trace from another, turning a place in metres into a point number,
 * finding a name in a list and writing traces as CSV. Apart from the CSV table, each check gets
 * its inputs and expected results from a table of named rows. The checks share no state, so they
 * may run in any order. The expected values are fixed numbers, so a change in rounding,
 * interpolation or quoting shows up as a failed row.
 */
#include "CursorMath.h"
#include "NameSearch.h"
#include "TraceCsv.h"
#include "TraceDifference.h"

#include <QtTest>

// The pure pieces of the export, the difference trace, the click on the chart
// and the search: worked out by hand on small made-up traces.
class TestTraceExtras : public QObject
{
    Q_OBJECT

private slots:
    void difference_data();
    void difference();
    void positionAtReading_data();
    void positionAtReading();
    void findName_data();
    void findName();
    void csvFields_data();
    void csvFields();
    void csvTable();
};

using Doubles = QVector<double>;

// The a columns hold the trace subtracted from and the b columns row 1; the result keeps a's
// distances wherever row 1 has a value.
void TestTraceExtras::difference_data()
{
    QTest::addColumn<Doubles>("ax");
    QTest::addColumn<Doubles>("ay");
    QTest::addColumn<Doubles>("bx");
    QTest::addColumn<Doubles>("by");
    QTest::addColumn<Doubles>("x");
    QTest::addColumn<Doubles>("y");

    QTest::newRow("same steps: point by point")
        << Doubles{0, 1, 2, 3} << Doubles{10, 20, 30, 40} << Doubles{0, 1, 2, 3} << Doubles{1, 2, 3, 50}
        << Doubles{0, 1, 2, 3} << Doubles{9, 18, 27, -10};
    // Row 1 at twice the step: its values between two points are interpolated.
    QTest::newRow("row 1 at a coarser step")
        << Doubles{0, 1, 2, 3, 4} << Doubles{0, 0, 0, 0, 0} << Doubles{0, 2, 4} << Doubles{10, 20, -20}
        << Doubles{0, 1, 2, 3, 4} << Doubles{-10, -15, -20, 0, 20};
    // Only row 1's values at a's own distances count: 5 - 1 = 4 at 0 and 5 - 5 = 0 at 2. The
    // points between are passed over.
    QTest::newRow("row 1 at a finer step")
        << Doubles{0, 2} << Doubles{5, 5} << Doubles{0, 0.5, 1, 1.5, 2} << Doubles{1, 2, 3, 4, 5}
        << Doubles{0, 2} << Doubles{4, 0};
    // Beyond row 1's points the difference is not known: the line ends there.
    QTest::newRow("row 1 of a shorter range")
        << Doubles{0, 1, 2, 3} << Doubles{1, 1, 1, 1} << Doubles{0, 1.5} << Doubles{0, 3}
        << Doubles{0, 1} << Doubles{1, -1};
    // Points can be lost at the front too: 0 lies before row 1's first point at 0.5, so the result
    // starts at 1.
    QTest::newRow("row 1 starting later")
        << Doubles{0, 1, 2} << Doubles{1, 1, 1} << Doubles{0.5, 2} << Doubles{0, 0}
        << Doubles{1, 2} << Doubles{1, 1};
    // No points in row 1 means no difference at all, so the line has to come back empty, without
    // its old 99.
    QTest::newRow("row 1 empty") << Doubles{0, 1} << Doubles{1, 1} << Doubles{} << Doubles{} << Doubles{} << Doubles{};
    // There is no second point to interpolate with, yet the shared distance 3 must still give 7 -
    // 2 = 5.
    QTest::newRow("one point each") << Doubles{3} << Doubles{7} << Doubles{3} << Doubles{2} << Doubles{3} << Doubles{5};
}

void TestTraceExtras::difference()
{
    QFETCH(Doubles, ax);
    QFETCH(Doubles, ay);
    QFETCH(Doubles, bx);
    QFETCH(Doubles, by);
    Plot::Polyline line{{99}, {99}}; // what an earlier redraw left is replaced
    Plot::DifferenceOf(Plot::VectorPoints{ax, ay}, Plot::VectorPoints{bx, by}, line);
    QTEST(line.x, "x");
    QTEST(line.y, "y");
}

void TestTraceExtras::positionAtReading_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("start");
    QTest::addColumn<float>("scaledStep");
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("position");

    // Varnel 100 m at KU 1,5: a point a metre.
    QTest::newRow("on a point") << 100.0 << 0 << 100.0f << 37.0 << 37;
    QTest::newRow("nearest point below") << 100.0 << 0 << 100.0f << 37.4 << 37;
    // The place is rounded to the nearest point; cutting off the fraction would give 37.
    QTest::newRow("nearest point above") << 100.0 << 0 << 100.0f << 37.6 << 38;
    QTest::newRow("KU 3,0 halves the step") << 100.0 << 0 << 50.0f << 18.5 << 37;
    // Window from 300 m to 500 m, 2 m a point.
    QTest::newRow("window not at 0") << 200.0 << 30000 << 200.0f << 310.0 << 5;
    // 300 m - 5 * 2 m = 290 m, so the sign has to survive; a result clamped to 0 would fail here.
    QTest::newRow("left of the window: negative, clamped later") << 200.0 << 30000 << 200.0f << 290.0 << -5;
    // A zero step leaves nothing to divide by, and point 0 is expected.
    QTest::newRow("nothing drawn") << 0.0 << 0 << 0.0f << 12.0 << 0;
}

void TestTraceExtras::positionAtReading()
{
    QFETCH(double, step);
    QFETCH(int, start);
    QFETCH(float, scaledStep);
    QFETCH(double, metres);
    // start and scaledStep are in hundredths of a metre: with 30000 and 200, position 5 reads 300
    // + 5 * 2 = 310 m.
    const Plot::PlotGeometry geometry{step, start, scaledStep, 100};
    const int position = Cursor::PositionAt(metres, geometry);
    // The tolerance below, scaledStep * 0.005, is half a step in metres, 1 m for a scaledStep of
    // 200; the 1e-9 leaves room for floating-point error.
    QTEST(position, "position");
    // The reading of the position found is the point nearest to the place.
    if (step != 0)
        QVERIFY(std::abs(Cursor::ReadingOf(position, geometry) - metres) <= scaledStep * 0.005 + 1e-9);
}

void TestTraceExtras::findName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("row");

    QTest::newRow("first hit") << "муфта" << 0 << 1;
    QTest::newRow("letter case ignored, Cyrillic too") << "МУФТА" << 0 << 1;
    // The row given is itself looked at, so going on from the hit at row 1 means starting at 2.
    QTest::newRow("next hit from after the current one") << "муфта" << 2 << 3;
    QTest::newRow("wraps past the last row") << "муфта" << 4 << 1;
    QTest::newRow("the only hit found from itself") << "line" << 0 << 0;
    QTest::newRow("the only hit again after wrapping") << "line" << 1 << 0;
    QTest::newRow("miss") << "обрыв" << 0 << -1;
    QTest::newRow("empty text finds nothing") << "" << 0 << -1;
    QTest::newRow("a start past the end starts at the top") << "муфта" << 9 << 1;
}

void TestTraceExtras::findName()
{
    // Row 1 has its match inside the name, behind a folder part, so comparing only the beginnings
    // of names would miss it.
    const QStringList names{"Line 7", "\\DATA\\Муфта 1", "ввод", "муфта 2", "конец"};
    QFETCH(QString, text);
    QFETCH(int, from);
    QTEST(Search::FindName(names.size(), [&](int r) { return names[r]; }, text, from), "row");
    // With no rows every text misses, wherever the search starts.
    QCOMPARE(Search::FindName(0, [&](int r) { return names[r]; }, text, from), -1);
}

void TestTraceExtras::csvFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("comma");  // decimal comma, semicolons
    QTest::addColumn<QString>("point");  // decimal point, commas

    QTest::newRow("plain") << "trace 1" << "trace 1" << "trace 1";
    // A separator forces quotes only in the format that uses it: the semicolon here, the comma in
    // the next row.
    QTest::newRow("semicolon") << "a;b" << "\"a;b\"" << "a;b";
    QTest::newRow("comma") << "a,b" << "a,b" << "\"a,b\"";
    QTest::newRow("quotes doubled") << "кабель \"А\"" << "\"кабель \"\"А\"\"\"" << "\"кабель \"\"А\"\"\"";
    QTest::newRow("line break") << "a\nb" << "\"a\nb\"" << "\"a\nb\"";
}

void TestTraceExtras::csvFields()
{
    QFETCH(QString, text);
    // The empty braces give the default format, with semicolons and a decimal comma.
    QTEST(Plot::CsvField(text, {}), "comma");
    QTEST(Plot::CsvField(text, Plot::PointFormat()), "point");
}

void TestTraceExtras::csvTable()
{
    // Numbers: four decimals at most, no trailing zeros, no "-0".
    const QVector<Plot::CsvTrace> numbers{{"n", {12.5, 1234567.25, 0.09375}, {-3, -0.00001, 7}}};
    // -0.00001 rounds to zero at four decimals and must lose its sign; 0.09375 becomes 0,0938. The
    // three leading bytes are the UTF-8 byte order mark, and each row, the last included, ends in
    // CR LF.
    QCOMPARE(Plot::TraceCsv(numbers), QByteArray("\xEF\xBB\xBF")
                                          + QStringLiteral("Расстояние, м;n\r\n12,5;-3\r\n1234567,25;0\r\n0,0938;7\r\n")
                                                .toUtf8());

    // The second trace at the first one's distances; past its end its cells stay empty.
    const QVector<Plot::CsvTrace> traces{{"№ 1 a", {0, 0.5, 1}, {1, 2, 3}}, {"№ 2 b;c", {0, 1}, {10, 20}}};
    const QByteArray csv = Plot::TraceCsv(traces);
    // At 0,5 the second trace lies halfway between 10 and 20, which gives 15. Its name is quoted
    // because of the semicolon in it.
    QCOMPARE(csv, QByteArray("\xEF\xBB\xBF") + QStringLiteral("Расстояние, м;№ 1 a;\"№ 2 b;c\"\r\n"
                                                          "0;1;10\r\n0,5;2;15\r\n1;3;20\r\n").toUtf8());
    const QVector<Plot::CsvTrace> longer{{"a", {0, 1, 2}, {1, 2, 3}}, {"b", {0, 1}, {-1, -2}}};
    // Trace b has ended before distance 2, so that row closes with a bare comma and keeps its
    // three columns. The distance heading holds a comma, so this format has to quote it.
    QCOMPARE(Plot::TraceCsv(longer, Plot::PointFormat()),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"Расстояние, м\",a,b\r\n0,1,-1\r\n1,2,-2\r\n2,3,\r\n").toUtf8());
    // Without traces the byte order mark and the heading row are still written.
    QCOMPARE(Plot::TraceCsv({}), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Расстояние, м\r\n").toUtf8());
}

QTEST_APPLESS_MAIN(TestTraceExtras)
#include "tst_traceextras.moc"
