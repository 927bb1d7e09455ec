#include "CursorMath.h"
#include "FamilyTables.h"
#include "KostraPlot.h"
#include "NameSearch.h"
#include "RecordedTrace.h"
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
    void differenceEndsWithShorterTrace();
    void recordedLayout_data();
    void recordedLayout();
    void positionAtReading_data();
    void positionAtReading();
    void findName_data();
    void findName();
    void csvFields_data();
    void csvFields();
    void csvTable();
    void csvDistances_data();
    void csvDistances();
};

using Doubles = QVector<double>;
// Kostra and Pelion records keep a header of this many bytes before their samples.
constexpr int kHeaderBytes = 512;

void TestTraceExtras::difference_data()
{
    QTest::addColumn<Doubles>("ax");
    QTest::addColumn<Doubles>("ay");
    QTest::addColumn<Doubles>("bx");
    QTest::addColumn<Doubles>("by");
    QTest::addColumn<Doubles>("x");
    QTest::addColumn<Doubles>("y");
    QTest::addColumn<Doubles>("where"); // lower and upper end; none: everywhere

    const Doubles everywhere;
    QTest::newRow("same steps: point by point")
        << Doubles{0, 1, 2, 3} << Doubles{10, 20, 30, 40} << Doubles{0, 1, 2, 3} << Doubles{1, 2, 3, 50}
        << Doubles{0, 1, 2, 3} << Doubles{9, 18, 27, -10} << everywhere;
    // Row 1 at twice the step: its values between two points are interpolated.
    QTest::newRow("row 1 at a coarser step")
        << Doubles{0, 1, 2, 3, 4} << Doubles{0, 0, 0, 0, 0} << Doubles{0, 2, 4} << Doubles{10, 20, -20}
        << Doubles{0, 1, 2, 3, 4} << Doubles{-10, -15, -20, 0, 20} << everywhere;
    QTest::newRow("row 1 at a finer step")
        << Doubles{0, 2} << Doubles{5, 5} << Doubles{0, 0.5, 1, 1.5, 2} << Doubles{1, 2, 3, 4, 5}
        << Doubles{0, 2} << Doubles{4, 0} << everywhere;
    // Beyond row 1's points the difference is not known: the line ends there.
    QTest::newRow("row 1 of a shorter range")
        << Doubles{0, 1, 2, 3} << Doubles{1, 1, 1, 1} << Doubles{0, 1.5} << Doubles{0, 3}
        << Doubles{0, 1} << Doubles{1, -1} << everywhere;
    QTest::newRow("row 1 starting later")
        << Doubles{0, 1, 2} << Doubles{1, 1, 1} << Doubles{0.5, 2} << Doubles{0, 0}
        << Doubles{1, 2} << Doubles{1, 1} << everywhere;
    // The current trace drawn flat at its shift past its last sample (2): row 1's
    // reflection at 4 is no difference of the two.
    QTest::newRow("current trace flat past its samples")
        << Doubles{0, 1, 2, 3, 4} << Doubles{5, 5, 5, 0, 0} << Doubles{0, 1, 2, 3, 4} << Doubles{1, 1, 1, 1, 50}
        << Doubles{0, 1, 2} << Doubles{4, 4, 4} << Doubles{0, 2};
    // Row 1 flat before its window and after it, as a Varnel row is drawn.
    QTest::newRow("row 1 flat outside its window")
        << Doubles{0, 1, 2, 3, 4} << Doubles{3, 3, 3, 3, 3} << Doubles{0, 1, 2, 3, 4} << Doubles{0, 1, 2, 0, 0}
        << Doubles{1, 2} << Doubles{2, 1} << Doubles{0.5, 2.5};
    QTest::newRow("nowhere both") << Doubles{0, 1} << Doubles{1, 1} << Doubles{0, 1} << Doubles{0, 0} << Doubles{}
                                  << Doubles{} << Doubles{2, 1};
    QTest::newRow("row 1 empty") << Doubles{0, 1} << Doubles{1, 1} << Doubles{} << Doubles{} << Doubles{} << Doubles{}
                                 << everywhere;
    QTest::newRow("one point each") << Doubles{3} << Doubles{7} << Doubles{3} << Doubles{2} << Doubles{3} << Doubles{5}
                                    << everywhere;
}

void TestTraceExtras::difference()
{
    QFETCH(Doubles, ax);
    QFETCH(Doubles, ay);
    QFETCH(Doubles, bx);
    QFETCH(Doubles, by);
    QFETCH(Doubles, where);
    Plot::Polyline line{{99}, {99}}; // what an earlier redraw left is replaced
    Plot::DifferenceOf(Plot::VectorPoints{ax, ay}, Plot::VectorPoints{bx, by}, line,
                       where.isEmpty() ? Plot::Span() : Plot::Span{where[0], where[1]});
    QTEST(line.x, "x");
    QTEST(line.y, "y");
}

// A 240 m Kostra trace beside a 480 m row 1 with a reflection of +50 at 330 m: the
// charts draw the shorter trace flat to 480 m, and the difference would show the
// reflection mirrored where the current trace has no data. It ends at 239,75 m.
void TestTraceExtras::differenceEndsWithShorterTrace()
{
    const auto row = [](double scale, int samples, int reflection) {
        Plot::TraceRow r;
        r.scale = scale;
        r.points = QByteArray(kHeaderBytes, 0) + QByteArray(samples, 0);
        if (reflection >= 0)
            r.points[kHeaderBytes + reflection] = 50;
        return r;
    };
    for (const bool currentShorter : {true, false}) {
        const Plot::TraceRow shorter = row(240, 960, -1), longer = row(480, 1920, 330 * 4);
        const Plot::TraceRow &current = currentShorter ? shorter : longer, &row1 = currentShorter ? longer : shorter;
        const Plot::Kostra::Redraw redraw = Plot::Kostra::MakeRedraw(3, 480, 1, 0, 1.5);
        const Plot::TracePoints a = Plot::Kostra::TraceRule(current, redraw), b = Plot::Kostra::TraceRule(row1, redraw);
        const Plot::Span where = Plot::OverlapOf(Plot::RecordedLayoutOf(3, current, 1.5), Plot::RecordedLayoutOf(3, row1, 1.5));
        for (const bool overview : {false, true}) {
            Plot::Polyline line;
            Plot::DifferenceOf(Plot::VectorPoints{overview ? a.overviewX : a.mainX, overview ? a.overviewY : a.mainY},
                               Plot::VectorPoints{overview ? b.overviewX : b.mainX, overview ? b.overviewY : b.mainY},
                               line, where);
            // 120 points of 2 m on each chart, 0 to 238 m; nothing past 239,75 m.
            QCOMPARE(line.x.size(), 120);
            QCOMPARE(line.x.back(), 238.0);
            QVERIFY(std::all_of(line.y.cbegin(), line.y.cend(), [](double y) { return y == 0; }));
        }
    }
}

void TestTraceExtras::recordedLayout_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("zoomL");
    QTest::addColumn<double>("startPlan");
    QTest::addColumn<int>("bytes");    // of POINTS
    QTest::addColumn<double>("ku");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("first"); // metres
    QTest::addColumn<double>("last");

    // Varnel: the N samples of the row's window, a step of scale / zoom / N.
    QTest::newRow("Varnel 100 m") << 1 << 100.0 << 1.0 << 0.0 << 110 << 1.5 << 100 << 0.0 << 99.0;
    QTest::newRow("Varnel window 300 m of 2000 m") << 1 << 2000.0 << 10.0 << 300.0 << 110 << 1.5 << 100 << 300.0
                                                   << 498.0;
    QTest::newRow("Varnel at KU 2,0") << 1 << 100.0 << 1.0 << 0.0 << 110 << 2.0 << 100 << 0.0 << 74.25;
    QTest::newRow("Varnel-2 250 points") << 2 << 250.0 << 1.0 << 0.0 << 260 << 1.5 << 250 << 0.0 << 249.0;
    QTest::newRow("Varnel short field") << 1 << 100.0 << 1.0 << 0.0 << 40 << 1.5 << 40 << 0.0 << 39.0;
    QTest::newRow("Varnel step 0") << 1 << 0.0 << 1.0 << 0.0 << 110 << 1.5 << 0 << 0.0 << 0.0;
    // Kostra: four samples a metre up to 9600 m, two at 19200 m, one at 48000 m.
    QTest::newRow("Kostra 240 m") << 3 << 240.0 << 0.0 << 0.0 << 512 + 960 << 1.5 << 960 << 0.0 << 239.75;
    QTest::newRow("Kostra 19200 m") << 3 << 19200.0 << 0.0 << 0.0 << 512 + 38400 << 1.5 << 38400 << 0.0 << 19199.5;
    QTest::newRow("Kostra-2 50400 m") << 4 << 50400.0 << 0.0 << 0.0 << 512 + 50400 << 1.5 << 50400 << 0.0 << 50399.0;
    QTest::newRow("Kostra longer field cut") << 3 << 60.0 << 0.0 << 0.0 << 512 + 1000 << 1.5 << 240 << 0.0 << 59.75;
    QTest::newRow("Kostra short field") << 3 << 240.0 << 0.0 << 0.0 << 512 + 100 << 1.5 << 100 << 0.0 << 24.75;
    QTest::newRow("Kostra header only") << 3 << 240.0 << 0.0 << 0.0 << 300 << 1.5 << 0 << 0.0 << 0.0;
    // Pelion: the range's samples of the 8000 a file holds.
    QTest::newRow("Pelion 62,5 m") << 5 << 62.5 << 0.0 << 0.0 << 8512 << 1.5 << 500 << 0.0 << 62.375;
    QTest::newRow("Pelion 64000 m") << 5 << 64000.0 << 0.0 << 0.0 << 8512 << 1.5 << 8000 << 0.0 << 63992.0;
    QTest::newRow("Pelion at KU 3,0") << 5 << 125.0 << 0.0 << 0.0 << 8512 << 3.0 << 1000 << 0.0 << 62.4375;
    QTest::newRow("no device type") << -1 << 100.0 << 1.0 << 0.0 << 600 << 1.5 << 0 << 0.0 << 0.0;
}

void TestTraceExtras::recordedLayout()
{
    QFETCH(int, type);
    QFETCH(int, bytes);
    QFETCH(double, ku);
    Plot::TraceRow row;
    QFETCH(double, scale);
    QFETCH(double, zoomL);
    QFETCH(double, startPlan);
    row.scale = scale;
    row.zoomL = zoomL;
    row.startPlan = startPlan;
    row.sdvig = 5;
    row.points = QByteArray(bytes, 0);
    // Each sample tells its index, so that the trace shows which byte it read.
    const qsizetype offset = Family::FamilyOf(type) == Family::Kind::Varnel ? 0 : kHeaderBytes;
    for (qsizetype i = offset; i < bytes; ++i)
        row.points[i] = char((i - offset) % 100);
    const Plot::RecordedLayout layout = Plot::RecordedLayoutOf(type, row, ku);
    QTEST(int(layout.count), "count");
    const Plot::Polyline line = Plot::RecordedTrace(type, row, ku);
    QCOMPARE(line.x.size(), layout.count);
    if (layout.isEmpty()) {
        QVERIFY(line.y.isEmpty());
        QVERIFY(Plot::RecordedSpan(layout).lower > Plot::RecordedSpan(layout).upper);
        return;
    }
    QTEST(line.x.front(), "first");
    QTEST(line.x.back(), "last");
    QCOMPARE(line.x.front(), layout.first());
    QCOMPARE(line.x.back(), layout.last());
    for (qsizetype s = 0; s < line.y.size(); ++s)
        QCOMPARE(line.y[s], 5.0 + double(s % 100));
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
    const QVector<Plot::CsvTrace> numbers{{"n", {0.09375, 12.5, 1234567.25}, {7, -3, -0.00001}}};
    QCOMPARE(Plot::TraceCsv(numbers), QByteArray("\xEF\xBB\xBF")
                                          + QStringLiteral("Расстояние, м;n\r\n0,0938;7\r\n12,5;-3\r\n1234567,25;0\r\n")
                                                .toUtf8());

    // The second trace at the first one's distances; past its end its cells stay empty.
    const QVector<Plot::CsvTrace> traces{{"№ 1 a", {0, 0.5, 1}, {1, 2, 3}}, {"№ 2 b;c", {0, 1}, {10, 20}}};
    const QByteArray csv = Plot::TraceCsv(traces);
    QCOMPARE(csv, QByteArray("\xEF\xBB\xBF") + QStringLiteral("Расстояние, м;№ 1 a;\"№ 2 b;c\"\r\n"
                                                          "0;1;10\r\n0,5;2;15\r\n1;3;20\r\n").toUtf8());
    const QVector<Plot::CsvTrace> longer{{"a", {0, 1, 2}, {1, 2, 3}}, {"b", {0, 1}, {-1, -2}}};
    QCOMPARE(Plot::TraceCsv(longer, Plot::PointFormat()),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"Расстояние, м\",a,b\r\n0,1,-1\r\n1,2,-2\r\n2,3,\r\n").toUtf8());
    QCOMPARE(Plot::TraceCsv({}), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Расстояние, м\r\n").toUtf8());
}

void TestTraceExtras::csvDistances_data()
{
    QTest::addColumn<Doubles>("ax");
    QTest::addColumn<Doubles>("ay");
    QTest::addColumn<Doubles>("bx");
    QTest::addColumn<Doubles>("by");
    QTest::addColumn<QString>("lines"); // below the headings "a" and "b"

    // Every distance of either trace; between two of its points a trace is
    // interpolated, past its ends its cell stays empty.
    QTest::newRow("two steps") << Doubles{0, 1, 2} << Doubles{1, 2, 3} << Doubles{0, 0.5, 1, 1.5} << Doubles{10, 11, 12, 13}
                               << "0;1;10|0,5;1,5;11|1;2;12|1,5;2,5;13|2;3;";
    QTest::newRow("first trace shorter") << Doubles{0, 1} << Doubles{1, 2} << Doubles{0, 1, 2, 3} << Doubles{5, 6, 7, 8}
                                         << "0;1;5|1;2;6|2;;7|3;;8";
    QTest::newRow("second trace starting later") << Doubles{0, 1, 2} << Doubles{1, 2, 3} << Doubles{1.5, 2.5}
                                                 << Doubles{-1, -3} << "0;1;|1;2;|1,5;2,5;-1|2;3;-2|2,5;;-3";
    // Two distances written alike are one row, whichever trace gave it.
    QTest::newRow("distances written alike") << Doubles{0.1 + 0.2, 1} << Doubles{1, 2} << Doubles{0.3, 0.99999}
                                             << Doubles{3, 4} << "0,3;1;3|1;2;4";
    QTest::newRow("an empty trace") << Doubles{0, 1} << Doubles{1, 2} << Doubles{} << Doubles{} << "0;1;|1;2;";
}

void TestTraceExtras::csvDistances()
{
    QFETCH(Doubles, ax);
    QFETCH(Doubles, ay);
    QFETCH(Doubles, bx);
    QFETCH(Doubles, by);
    QFETCH(QString, lines);
    const QByteArray csv = Plot::TraceCsv({{"a", ax, ay}, {"b", bx, by}});
    const QString table = QStringLiteral("Расстояние, м;a;b|") + lines + u'|';
    QCOMPARE(csv, QByteArray("\xEF\xBB\xBF") + QString(table).replace(u'|', QStringLiteral("\r\n")).toUtf8());
}

QTEST_APPLESS_MAIN(TestTraceExtras)
#include "tst_traceextras.moc"
