/*
 * Checks the set-up, data handling, readouts and painting of two kinds of chart, main and
 * overview, with Qt Test. Each test builds its own charts on the stack and configures them before
 * giving them data, so no state passes from one test to the next. Table-driven tests take their
 * inputs and expected values from a data slot and run once per row. Some tests read the chart's
 * properties directly, while others draw it, on a shown widget or through a painter on an image,
 * and then examine mark positions or pixels. Setters are expected to leave drawing to the caller,
 * so a test that looks at the drawn result first replots or paints.
 */
#include "Chart.h"
#include "TraceCharts.h"

#include <QtTest>

using Axis = Chart::Axis;

// Registers the enum with Qt's meta-type system, which QTest uses to store table cells, so that
// Axis can serve as a column in series_data() and be fetched by series().
Q_DECLARE_METATYPE(Chart::Axis)

namespace {

// The tables hold these values as plain int, hence the int(Main) casts in the rows: a column's
// type must match exactly the type streamed into it.
enum Kind { Main, Overview };

// Lets one test body serve rows of both kinds. Any kind other than Main gets the overview set-up.
void setup(Chart &chart, int kind, ChartSurface surface = ChartSurface::Screen)
{
    if (kind == Main)
        setupMainChart(chart, surface);
    else
        setupOverviewChart(chart, surface);
}

// A trace over 0..100 m: a pulse at 10 m, a reflection at 60 m, flat elsewhere.
void fillTrace(Chart &chart, int series)
{
    QVector<double> keys, values;
    // Keys run from 0 to 99, one per metre, so a point's index equals its key.
    // setDataAndOneReplot() relies on this when it expects 100 points and finds -60 at index 60.
    for (int n = 0; n < 100; ++n) {
        keys << n;
        // The pulse covers keys 10 to 13 and the reflection keys 60 to 63. Both stay inside the
        // -130..130 amplitude axis, so neither is clipped.
        values << (n >= 10 && n < 14 ? 100 : n >= 60 && n < 64 ? -60 : 0);
    }
    chart.setSeriesData(series, keys, values);
}

// Pixels that are clearly the lime of the current trace.
int limePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The limits leave room for blended edge pixels of a lime line, yet reject the other
            // line colours: aqua (0, 255, 255) fails on blue and yellow (255, 255, 0) fails on
            // red.
            const QColor c = image.pixelColor(x, y);
            count += c.green() > 160 && c.red() < 90 && c.blue() < 90;
        }
    return count;
}

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without the suffix. Such a test runs once per row, and a failed check
// ends only that row.
class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void series_data();
    void series();
    void chartSetup_data();
    void chartSetup();
    void traceGroupsShareColours();
    void stepDrawing();
    void setDataAndOneReplot();
    void marksFollowTheirSeries();
    void marksStayInsideAndApart_data();
    void marksStayInsideAndApart();
    void pixelToCoord_data();
    void pixelToCoord();
    void bottomAxisText_data();
    void bottomAxisText();
    void paintsOffscreen_data();
    void paintsOffscreen();
    void queuedReplotPaintsTheWholeChart_data();
    void queuedReplotPaintsTheWholeChart();
};

void TestCharts::series_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<Axis>("keyAxis");
    QTest::addColumn<bool>("dashed");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("marks");
    QTest::addColumn<QString>("title");
    // Only the page width needs a column, because series() expects a width of 1 on screen for
    // every row.
    QTest::addColumn<int>("pageWidth");   // on the report page

    const QColor lime(0, 255, 0), aqua(0, 255, 255), silver(192, 192, 192);
    const QColor row1(128, 255, 255), row2(255, 128, 255), row3(255, 128, 64);
    const Axis bottom = Axis::Bottom, top = Axis::Top;

    // Cells are streamed in the order of the addColumn() calls: kind, index, colour, key axis,
    // dashed, active, marks, title, page width. A new column needs a value at the same place in
    // every row.
    QTest::newRow("main K1") << int(Main) << MainSeries::K1 << QColor(255, 255, 0) << bottom << false << true << true << "K1" << 1;
    QTest::newRow("main K2") << int(Main) << MainSeries::K2 << QColor(0, 128, 255) << bottom << false << true << true << "K2" << 1;
    QTest::newRow("main trace") << int(Main) << MainSeries::Trace << lime << bottom << false << true << false << "ниж" << 2;
    QTest::newRow("main row 1") << int(Main) << 3 << row1 << bottom << false << true << false << "№ 1" << 2;
    QTest::newRow("main row 2") << int(Main) << 4 << row2 << bottom << false << true << false << "№ 2" << 2;
    QTest::newRow("main row 3") << int(Main) << 5 << row3 << bottom << false << true << false << "№ 3" << 2;
    QTest::newRow("main unused") << int(Main) << MainSeries::Unused << QColor(128, 128, 128) << bottom << false << false << false << "№ 4" << 1;
    QTest::newRow("main upper envelope") << int(Main) << MainSeries::UpperEnvelope << aqua << bottom << false << true << false << "Top" << 1;
    QTest::newRow("main lower envelope") << int(Main) << MainSeries::LowerEnvelope << aqua << bottom << false << true << false << "Bottom" << 1;

    // In the overview the traces and the frame are keyed on the top axis, while the envelopes and
    // the unused series stay on the bottom one. A test that sets a range for an overview trace
    // must therefore set the top axis.
    QTest::newRow("overview trace") << int(Overview) << OverviewSeries::Trace << lime << top << false << true << false << "ниж" << 2;
    QTest::newRow("overview row 1") << int(Overview) << 1 << row1 << top << false << true << false << "№ 1" << 2;
    QTest::newRow("overview row 2") << int(Overview) << 2 << row2 << top << false << true << false << "№ 2" << 2;
    QTest::newRow("overview row 3") << int(Overview) << 3 << row3 << top << false << true << false << "№ 3" << 2;
    QTest::newRow("overview unused") << int(Overview) << OverviewSeries::Unused << QColor(128, 128, 128) << bottom << false << false << false << "№ 4" << 1;
    QTest::newRow("frame right") << int(Overview) << OverviewSeries::FrameRight << silver << top << true << true << false << "" << 1;
    QTest::newRow("frame left") << int(Overview) << OverviewSeries::FrameLeft << silver << top << true << true << false << "" << 1;
    QTest::newRow("frame bottom") << int(Overview) << OverviewSeries::FrameBottom << silver << top << true << true << false << "" << 1;
    QTest::newRow("frame top") << int(Overview) << OverviewSeries::FrameTop << silver << top << true << true << false << "" << 1;
    QTest::newRow("overview upper envelope") << int(Overview) << OverviewSeries::UpperEnvelope << aqua << bottom << false << true << false << "Top" << 1;
    QTest::newRow("overview lower envelope") << int(Overview) << OverviewSeries::LowerEnvelope << aqua << bottom << false << true << false << "Bottom" << 1;
}

void TestCharts::series()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(QColor, colour);
    QFETCH(Axis, keyAxis);
    QFETCH(bool, dashed);
    QFETCH(bool, active);
    QFETCH(bool, marks);
    QFETCH(QString, title);
    QFETCH(int, pageWidth);

    Chart chart;
    setup(chart, kind);
    QCOMPARE(chart.seriesTitle(index), title);
    QCOMPARE(chart.seriesColour(index), colour);
    QCOMPARE(chart.seriesKeyAxis(index), keyAxis);
    // Compares a yes or no rather than the style itself, so a row with dashed false accepts any
    // pen style but DashLine here. The page check below is stricter and demands a solid line.
    QCOMPARE(chart.seriesPenStyle(index) == Qt::DashLine, dashed);
    QCOMPARE(chart.seriesActive(index), active);
    QCOMPARE(chart.seriesMarks(index).has_value(), marks);
    // Straight lines without point symbols are the starting state for every series. Steps appear
    // only after applyStepDrawing(), which stepDrawing() tests.
    QVERIFY(!chart.stepDrawing(index));
    QCOMPARE(chart.graph(index)->lineStyle(), QCPGraph::lsLine);
    QCOMPARE(chart.graph(index)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    QCOMPARE(chart.seriesWidth(index), 1);

    // On the page the frame is dotted and black, to show on the silver overview.
    Chart page;
    setup(page, kind, ChartSurface::Page);
    QCOMPARE(page.seriesWidth(index), pageWidth);
    // The dashed column picks out the frame here too: "frame top" is dashed silver on screen and
    // must be dotted black on the page, while a row such as "main K1" keeps its yellow and is
    // solid.
    QCOMPARE(page.seriesColour(index), dashed ? QColor(Qt::black) : colour);
    QCOMPARE(page.seriesPenStyle(index), dashed ? Qt::DotLine : Qt::SolidLine);
}

void TestCharts::chartSetup_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("bottomTitle");
    QTest::addColumn<bool>("bottomTicks");
    QTest::addColumn<bool>("topAxisShown");
    QTest::addColumn<bool>("drag");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("cursor");

    // The two titles differ by a single space, " " here and "" for the overview, and the
    // comparison is exact.
    QTest::newRow("main") << int(Main) << MainSeries::Count << "масштаб, (м)" << true << false << true << " "
                          << int(Qt::CrossCursor);
    QTest::newRow("overview") << int(Overview) << OverviewSeries::Count << "" << false << true << false << ""
                              << int(Qt::ArrowCursor);
}

void TestCharts::chartSetup()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QString, bottomTitle);
    QFETCH(bool, bottomTicks);
    QFETCH(bool, topAxisShown);
    QFETCH(bool, drag);
    QFETCH(QString, title);
    QFETCH(int, cursor);

    Chart chart;
    setup(chart, kind);
    QCOMPARE(chart.seriesCount(), count);
    QCOMPARE(chart.axisRange(Axis::Left), QCPRange(-130, 130));
    QCOMPARE(chart.axisTitle(Axis::Left), QStringLiteral("амплитуда, (усл. ед.)"));
    QCOMPARE(chart.axisTitle(Axis::Bottom), bottomTitle);
    QCOMPARE(chart.ticksShown(Axis::Bottom), bottomTicks);
    QCOMPARE(chart.xAxis2->visible(), topAxisShown);
    QCOMPARE(chart.verticalDrag(), drag);
    // Range zooming by QCustomPlot itself must be off for both kinds, so this check has no column
    // of its own.
    QVERIFY(!chart.interactions().testFlag(QCP::iRangeZoom));
    QCOMPARE(chart.title(), title);
    QCOMPARE(int(chart.cursor().shape()), cursor);
    QVERIFY(!chart.legend->visible());
}

void TestCharts::traceGroupsShareColours()
{
    Chart main, overview;
    setupMainChart(main);
    setupOverviewChart(overview);
    QSet<int> mainSeries;
    // Each slot joins one main series to one overview series. Comparing the two colours slot by
    // slot catches a change made in only one of the set-up functions.
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        const TraceGroup group = traceGroup(slot);
        QCOMPARE(main.seriesColour(group.main), overview.seriesColour(group.overview));
        mainSeries.insert(group.main);
    }
    QCOMPARE(traceGroup(0).main, MainSeries::Trace);
    QCOMPARE(traceGroup(0).overview, OverviewSeries::Trace);
    // A set drops duplicates, so its size equals the slot count only if no two slots share a main
    // series.
    QCOMPARE(mainSeries.size(), TraceSlotCount);
    QVERIFY(!mainSeries.contains(MainSeries::K1) && !mainSeries.contains(MainSeries::K2));
}

void TestCharts::stepDrawing()
{
    Chart main, overview;
    setupMainChart(main);
    setupOverviewChart(overview);
    // Tells the two charts apart by their number of series, which works only while those numbers
    // differ. It then looks for index i among the trace groups on that chart's side.
    const auto traceSeries = [](const Chart &chart, int i) {
        for (int slot = 0; slot < TraceSlotCount; ++slot) {
            const TraceGroup g = traceGroup(slot);
            if (i == (chart.seriesCount() == MainSeries::Count ? g.main : g.overview))
                return true;
        }
        return false;
    };
    // Checks every series of a chart, the trace ones against one style and the rest against the
    // other. A failing QCOMPARE returns from this lambda only, so the test is marked failed but
    // its later steps still run.
    const auto expectStyles = [&](const Chart &chart, QCPGraph::LineStyle trace, QCPGraph::LineStyle other) {
        for (int i = 0; i < chart.seriesCount(); ++i)
            QCOMPARE(chart.graph(i)->lineStyle(), traceSeries(chart, i) ? trace : other);
    };

    // Inverting while drawing straight lines changes nothing yet, and is kept.
    setTraceStepsInverted(main, overview, true);
    expectStyles(main, QCPGraph::lsLine, QCPGraph::lsLine);
    for (Chart *chart : {&main, &overview})
        applyStepDrawing(*chart, true);
    // The inversion asked for earlier shows now: trace series step to the right, while cursor
    // lines, envelopes and the frame step to the left.
    expectStyles(main, QCPGraph::lsStepRight, QCPGraph::lsStepLeft);
    expectStyles(overview, QCPGraph::lsStepRight, QCPGraph::lsStepLeft);

    // A device type change while steps are on turns only the trace series.
    setTraceStepsInverted(main, overview, false);
    // No applyStepDrawing() call comes between, so setTraceStepsInverted() itself must restyle
    // series that are already drawn in steps.
    expectStyles(main, QCPGraph::lsStepLeft, QCPGraph::lsStepLeft);
    expectStyles(overview, QCPGraph::lsStepLeft, QCPGraph::lsStepLeft);

    for (Chart *chart : {&main, &overview})
        applyStepDrawing(*chart, false);
    expectStyles(main, QCPGraph::lsLine, QCPGraph::lsLine);
    expectStyles(overview, QCPGraph::lsLine, QCPGraph::lsLine);

    // The frame keeps its dashed silver pen through all of it.
    QCOMPARE(overview.seriesPenStyle(OverviewSeries::FrameTop), Qt::DashLine);
    QCOMPARE(overview.seriesColour(OverviewSeries::FrameTop), QColor(192, 192, 192));
}

void TestCharts::setDataAndOneReplot()
{
    Chart chart;
    setupOverviewChart(chart);
    // The plot's own start-up replot is not ours to count.
    QCoreApplication::processEvents();
    // Created after the pending events have run, so the count starts at zero with no start-up
    // replot left to arrive.
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);

    for (int slot = 0; slot < TraceSlotCount; ++slot)
        fillTrace(chart, traceGroup(slot).overview);
    // The bottom edge runs right to left; it must still be held in key order.
    chart.setSeriesData(OverviewSeries::FrameBottom, {80, 20}, {-127, -127});
    chart.setSeriesActive(OverviewSeries::Trace, false);
    chart.setAxisRange(Axis::Top, 0, 100);
    // Would run any replot the setters had queued. A count of zero afterwards shows that they
    // neither replotted at once nor scheduled it, which lets a caller change many things and draw
    // once.
    QCoreApplication::processEvents();
    QCOMPARE(replots.count(), 0);

    chart.replot();
    QCOMPARE(replots.count(), 1);
    // The series was made inactive above and still reports all 100 points, since hiding does not
    // touch the data.
    QCOMPARE(chart.pointCount(OverviewSeries::Trace), 100);
    QCOMPARE(chart.graph(OverviewSeries::Trace)->data()->at(60)->value, -60.0);
    const auto frame = chart.graph(OverviewSeries::FrameBottom)->data();
    QCOMPARE(frame->size(), 2);
    // The points were given as 80 then 20 and must come back as 20 then 80, because QCustomPlot's
    // graph data container depends on ascending keys for its lookups and drawing.
    QCOMPARE(frame->at(0)->key, 20.0);
    QCOMPARE(frame->at(1)->key, 80.0);

    // An inactive series keeps its points; clearing drops them.
    chart.setSeriesActive(OverviewSeries::Trace, true);
    QCOMPARE(chart.pointCount(OverviewSeries::Trace), 100);
    chart.clearSeries(OverviewSeries::Trace);
    QCOMPARE(chart.pointCount(OverviewSeries::Trace), 0);
}

void TestCharts::marksFollowTheirSeries()
{
    Chart chart;
    setupMainChart(chart);
    chart.setAxisRange(Axis::Bottom, 0, 100);

    // Two points with the same key make a vertical cursor line over the full -130..130 height, and
    // each end carries one mark.
    chart.setSeriesData(MainSeries::K2, {37.456, 37.456}, {-130, 130});
    QList<QCPItemText *> marks = chart.markItems(MainSeries::K2);
    QCOMPARE(marks.size(), 2);
    for (QCPItemText *mark : marks) {
        // Marks round to two decimals and use a decimal comma, so 37.456 reads "37,46". The mouse
        // readout tested in bottomAxisText() keeps up to three.
        QCOMPARE(mark->text(), QStringLiteral("37,46"));
        QCOMPARE(mark->color(), QColor(Qt::white));
        QCOMPARE(mark->brush().color(), QColor(0, 128, 255));
    }
    // Each mark lies on the plot side of its point.
    QVERIFY(marks[0]->positionAlignment() & Qt::AlignBottom);
    QVERIFY(marks[1]->positionAlignment() & Qt::AlignTop);

    // Redrawing the line replaces its marks rather than adding to them.
    chart.setSeriesData(MainSeries::K2, {12.5, 12.5}, {-130, 130});
    QCOMPARE(chart.itemCount(), 2);
    // The marks are looked up again, because the list fetched earlier may point to items that the
    // new data has replaced. Trailing zeros are dropped, so 12.5 gives "12,5" and not "12,50".
    QCOMPARE(chart.markItems(MainSeries::K2).first()->text(), QStringLiteral("12,5"));

    chart.setSeriesActive(MainSeries::K2, false);
    // Hiding a series hides its marks but keeps the items, whereas clearing it below removes them
    // from the plot.
    QVERIFY(!chart.markItems(MainSeries::K2).first()->visible());
    chart.clearSeries(MainSeries::K2);
    QCOMPARE(chart.itemCount(), 0);

    // Series without marks get no items.
    fillTrace(chart, MainSeries::Trace);
    QCOMPARE(chart.itemCount(), 0);
}

void TestCharts::marksStayInsideAndApart_data()
{
    QTest::addColumn<double>("k1");
    QTest::addColumn<double>("k2");
    // On a chart 500 pixels wide showing 100 m, 0.4 m is at most 2 pixels, far less than the width
    // of a mark, so the marks cannot all sit centred on their lines.
    QTest::newRow("close together") << 50.0 << 50.4;
    QTest::newRow("K1 right of K2") << 60.0 << 59.5;
    QTest::newRow("both at the right edge") << 100.0 << 99.6;
    QTest::newRow("both at the left edge") << 0.0 << 0.3;
    QTest::newRow("far apart") << 10.0 << 90.0;
    // K1 lies outside the 0..100 window, so its marks take the special branch in the check, while
    // those of K2 must still fit inside near the left edge.
    QTest::newRow("K1 left of the window") << -20.0 << 0.5;
}

// The four readout marks of the two cursor lines, on the screen and on the page:
// within the plotting rectangle and none over another.
void TestCharts::marksStayInsideAndApart()
{
    QFETCH(double, k1);
    QFETCH(double, k2);
    Chart chart;
    setupMainChart(chart);
    chart.resize(500, 300);
    chart.setAxisRange(Axis::Bottom, 0, 100);
    chart.setSeriesData(MainSeries::K1, {k1, k1}, {-130, 130});
    chart.setSeriesData(MainSeries::K2, {k2, k2}, {-130, 130});
    // Reads the plotting rectangle and the mark positions afresh on each call, so the same check
    // serves after a replot and after painting on the page. Both are known only once the chart has
    // been laid out.
    const auto check = [&chart] {
        // Half a pixel of slack on each side keeps rounding of the mark positions from failing a
        // mark that touches the edge.
        const QRectF plot = QRectF(chart.axisRect()->rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
        QList<QRectF> boxes;
        for (int series : {MainSeries::K1, MainSeries::K2})
            for (QCPItemText *mark : chart.markItems(series)) {
                const QRectF box(mark->topLeft->pixelPosition(), mark->bottomRight->pixelPosition());
                if (mark->position->key() < 0) { // its line is not drawn, nor is the mark
                    // Equivalent to box.left() < plot.left(): the mark must stay beyond the left
                    // edge with its line and not be pulled into view. It is then skipped, so it
                    // takes no part in the overlap check.
                    QVERIFY(box.right() < plot.left() + box.width());
                    continue;
                }
                QVERIFY2(plot.contains(box), qPrintable(mark->text()));
                // Each box is compared with those accepted before it, so every pair is tested
                // once, including the upper and lower marks of one line.
                for (const QRectF &other : std::as_const(boxes))
                    QVERIFY2(!other.intersects(box), qPrintable(mark->text()));
                boxes << box;
            }
    };
    chart.replot();
    check();
    QImage page(1000, 600, QImage::Format_RGB32);
    QPainter painter(&page);
    chart.paint(painter, page.rect(), QSize(400, 250));
    check();
}

void TestCharts::pixelToCoord_data()
{
    QTest::addColumn<double>("fx");   // position across the plotting rectangle, 0..1
    QTest::addColumn<double>("fy");   // position down it, 0..1
    QTest::addColumn<double>("key");
    QTest::addColumn<double>("value");

    QTest::newRow("top left") << 0.0 << 0.0 << 300.0 << 130.0;
    QTest::newRow("bottom right") << 1.0 << 1.0 << 500.0 << -130.0;
    QTest::newRow("centre") << 0.5 << 0.5 << 400.0 << 0.0;
    // With axes of 300..500 and 130..-130, a quarter across gives 300 + 0.25 * 200 = 350, and
    // three quarters down gives 130 - 0.75 * 260 = -65.
    QTest::newRow("quarter") << 0.25 << 0.75 << 350.0 << -65.0;
}

void TestCharts::pixelToCoord()
{
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(double, key);
    QFETCH(double, value);

    Chart chart;
    setupMainChart(chart);
    chart.resize(1000, 400);
    chart.show();
    // The pixel checks need the widget's real layout, so the test waits for the window and then
    // replots with the new range before asking for the rectangle.
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.setAxisRange(Axis::Bottom, 300, 500);
    chart.replot();

    const QRect r = chart.plotRect();
    QVERIFY(r.left() > 0 && r.right() < 1000 && r.top() > 0 && r.bottom() < 400);
    // QRect::right() is left() + width() - 1, so a fraction of 1 lands one pixel past the last
    // column. The tolerance below has to absorb that.
    const QPointF pixel(r.left() + fx * r.width(), r.top() + fy * r.height());
    const QPointF coord = chart.pixelToCoord(pixel);
    // Within a pixel and a half on either axis: the edges are a pixel apart.
    QVERIFY2(qAbs(coord.x() - key) <= 1.5 * 200 / r.width(), qPrintable(QString::number(coord.x())));
    QVERIFY2(qAbs(coord.y() - value) <= 1.5 * 260 / r.height(), qPrintable(QString::number(coord.y())));
}

void TestCharts::bottomAxisText_data()
{
    QTest::addColumn<double>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 120.0 << "120";
    QTest::newRow("fraction") << 37.25 << "37,25";
    // No thousands separator is allowed, whatever the number's size.
    QTest::newRow("thousands") << 1500.5 << "1500,5";
    // The mouse readout never shows more than three decimals.
    QTest::newRow("rounded to thousandths") << 37.45678 << "37,457";
    QTest::newRow("trailing zeros dropped") << 12.5004 << "12,5";
    // Rounds to zero at three decimals, and the minus sign must go with it: "0" rather than "-0".
    QTest::newRow("just below zero") << -0.0004 << "0";
}

void TestCharts::bottomAxisText()
{
    QFETCH(double, key);
    QFETCH(QString, text);
    Chart chart;
    setupMainChart(chart);
    QCOMPARE(chart.bottomAxisText(key), text);
}

void TestCharts::paintsOffscreen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("surface");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("plotBackground");

    const QColor dark(32, 32, 32), silver(192, 192, 192);
    QTest::newRow("main screen") << int(Main) << int(ChartSurface::Screen) << true << dark << QColor(Qt::black);
    QTest::newRow("main page") << int(Main) << int(ChartSurface::Page) << true << QColor(Qt::white) << QColor(Qt::white);
    QTest::newRow("overview page") << int(Overview) << int(ChartSurface::Page) << true << silver << silver;
    QTest::newRow("inactive trace") << int(Main) << int(ChartSurface::Screen) << false << dark << QColor(Qt::black);
}

void TestCharts::paintsOffscreen()
{
    QFETCH(int, kind);
    QFETCH(int, surface);
    QFETCH(bool, active);
    QFETCH(QColor, background);

    // Never shown and never replotted, like the report's charts.
    Chart chart;
    setup(chart, kind, ChartSurface(surface));
    const int trace = kind == Main ? traceGroup(0).main : traceGroup(0).overview;
    fillTrace(chart, trace);
    chart.setSeriesActive(trace, active);
    // Sets the axis the trace is keyed on, bottom for the main chart and top for the overview, so
    // that keys 0 to 99 fill the width.
    chart.setAxisRange(kind == Main ? Axis::Bottom : Axis::Top, 0, 100);

    QImage image(800, 300, QImage::Format_RGB32);
    // Magenta is none of the expected backgrounds, so an area the chart leaves unpainted fails the
    // colour checks.
    image.fill(Qt::magenta);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&image);
        chart.paint(painter, image.rect(), QSize(400, 150));
    }
    // This pixel near the corner lies in the margin outside the plotting rectangle, so it shows
    // the chart's own background. The two colours differ on the main screen chart, dark grey
    // around black.
    QCOMPARE(image.pixelColor(1, 1), background);
    // The middle of the picture lies in the plotting rectangle and shows mostly its
    // background; the trace and the grid lines cross it.
    QFETCH(QColor, plotBackground);
    const QRect plot(image.width() / 3, image.height() / 3, image.width() / 3, image.height() / 3);
    int plain = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            plain += image.pixelColor(x, y) == plotBackground;
    // The sampled middle third measures 266 by 100 pixels, so more than 13300 of its 26600 must
    // have exactly the background colour.
    QVERIFY2(plain > plot.width() * plot.height() / 2, qPrintable(QString::number(plain)));
    const int lime = limePixels(image);
    if (active)
        QVERIFY2(lime > 400, qPrintable(QString::number(lime)));
    else
        QCOMPARE(lime, 0);
}

void TestCharts::queuedReplotPaintsTheWholeChart_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("whole"); // the change needs the whole chart replotted
    QTest::newRow("trace points") << "trace" << false;
    QTest::newRow("cursor line and its marks") << "cursor" << false;
    QTest::newRow("trace hidden") << "hide" << false;
    QTest::newRow("window moved") << "window" << true;
}

// A queued replot after a change of the series alone repaints only them, and the
// chart then shows exactly what a whole replot shows; any other change replots the
// whole chart.
void TestCharts::queuedReplotPaintsTheWholeChart()
{
    QFETCH(QString, change);
    Chart chart;
    setupMainChart(chart);
    chart.resize(400, 200);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.setAxisRange(Axis::Bottom, 0, 100);
    fillTrace(chart, MainSeries::Trace);
    chart.setSeriesData(MainSeries::K1, {30, 30}, {-130, 130});
    chart.replot();
    // Lets replots left over from showing and setting up the chart run now, so that they are not
    // counted after the change.
    QCoreApplication::processEvents();

    if (change == QLatin1String("trace")) {
        // Three points replace the hundred, so the old pulse and reflection must vanish as well as
        // the new line appear.
        chart.setSeriesData(MainSeries::Trace, {0, 50, 99}, {-50, 80, 20});
    } else if (change == QLatin1String("cursor")) {
        chart.setSeriesData(MainSeries::K1, {70, 70}, {-130, 130});
    } else if (change == QLatin1String("hide")) {
        chart.setSeriesActive(MainSeries::Trace, false);
    } else {
        // Changes the axis range and then the series. The series change coming last must not
        // reduce this to a repaint of the series alone.
        chart.setAxisRange(Axis::Bottom, 20, 70);
        fillTrace(chart, MainSeries::Trace);
    }
    QSignalSpy wholeReplots(&chart, &QCustomPlot::afterReplot);
    chart.replotQueued();
    chart.replotQueued(); // asked twice, drawn once
    // The queued replot runs here, from the event loop.
    QCoreApplication::processEvents();
    // Compares with the row's "whole" column. The afterReplot signal marks a whole replot, so a
    // change of the series alone must give a count of 0 and the window change a count of 1.
    QTEST(wholeReplots.count() == 1, "whole");
    QVERIFY(wholeReplots.count() <= 1);
    // Taken before the direct replot() below, which would otherwise cover up anything the queued
    // one had left stale. The two images must match pixel for pixel.
    const QImage queued = chart.grab().toImage();
    chart.replot();
    QCOMPARE(queued, chart.grab().toImage());
}

// Supplies main() with the application object the chart widgets need and runs the test class. The
// moc output is included after it because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
