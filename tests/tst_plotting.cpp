/*
 * Runs the whole program on scratch data and compares the points, axis ranges and active flags of
 * its charts with values worked out by hand from made-up trace rows. Each test fills the database
 * and comparison lists through start(), drives the program through the globals Form1 and
 * DataModule1, and then reads back the state and charts it left. TDBChart1 pairs with QRChart2 and
 * DBChart1 with QRChart1, so series numbers from MainSeries apply to the first pair and those from
 * OverviewSeries to the second. The row builders choose sample values and header bytes that make
 * the expected coordinates easy to predict.
 */
#include "Chart.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "TraceCharts.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// The plotters on the whole program: what reaches the four charts, and that the
// report's charts always hold the screen's points.
class TestPlotting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowOfTheCurrentList_data();
    void windowOfTheCurrentList();
    void emptyCurrentListDrawsNothing();
    void largestRangeShown();
    void stepDrawingOnEveryChart();
    void magnifyingFamilies_data();
    void magnifyingFamilies();
    void envelopeOfTheCurrentTrace();

private:
    void start(const QString &type, const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison);
    static QVector<QPointF> points(Chart *chart, int series);

    // Owns the running program. Form1, DataModule1 and form_print are used without null checks, so
    // they may be touched only while this is set and after start().
    std::unique_ptr<ScratchProgram> p;
};

void TestPlotting::init()
{
    // QtTest calls this before each test function and also before each data row, so no row sees
    // the lists, zoom or toggles left by the one before.
    p = std::make_unique<ScratchProgram>();
}

void TestPlotting::cleanup()
{
    // Runs after a failed check too, since a failing QCOMPARE or QVERIFY just returns from the
    // test function. The program is gone before the next init() builds another.
    p.reset();
}

void TestPlotting::start(const QString &type, const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison)
{
    // The first list becomes the database list (t_master), the second the comparison list
    // (t_picture). Either may be empty.
    p->startWithTraces(type, traces, comparison);
}

QVector<QPointF> TestPlotting::points(Chart *chart, int series)
{
    // QCustomPlot keeps graph data sorted by key, so the points come out in ascending x, not in
    // the order they were added.
    QVector<QPointF> result;
    for (const QCPGraphData &d : *chart->graph(series)->data())
        result << QPointF(d.key, d.value);
    return result;
}

QVector<QPointF> pointsOf(const QVector<double> &x, const QVector<double> &y)
{
    // Pairs the arrays by index and takes its length from x, so y must be at least as long. The
    // result equals what points() returns only if x is already ascending.
    QVector<QPointF> result;
    for (qsizetype i = 0; i < x.size(); ++i)
        result << QPointF(x[i], y[i]);
    return result;
}

QVariantMap varnelRow(double scale, double zoom, double start, int shift = 0)
{
    // Each sample's value is its own index, so a drawn height tells which sample was drawn. The
    // values stop at 99 and therefore fit a signed char.
    QByteArray samples(100, 0);
    for (int n = 0; n < 100; ++n)
        samples[n] = char(n);
    return {{QStringLiteral("SCALE"), scale},
            {QStringLiteral("ZOOM_L"), zoom},
            {QStringLiteral("START_PLAN"), start},
            {QStringLiteral("SDVIG"), shift},
            {QStringLiteral("POINTS"), samples}};
}

void TestPlotting::windowOfTheCurrentList_data()
{
    QTest::addColumn<int>("currentList");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    // A range of 2000 m at zoom 10 leaves a window of 200 m, which starts at 300 m and so ends at
    // 500 m.
    QTest::newRow("database list: magnified window") << 1 << 300.0 << 500.0;
    // The window comes from the first comparison row, 1000 m at zoom 1, although the database
    // trace reaches 2000 m.
    QTest::newRow("comparison list: whole range") << 2 << 0.0 << 1000.0;
}

void TestPlotting::windowOfTheCurrentList()
{
    QFETCH(int, currentList);
    start(QStringLiteral("Varnel ver.3"), {varnelRow(2000, 10, 300)}, {varnelRow(1000, 1, 0, 5), varnelRow(400, 1, 0, 10)});
    // Set after the lists are filled and before the redraw, which takes its window from the list
    // named here.
    Form1->displayState().currentList = qint8(currentList);
    Form1->RedrawTraces(0);
    const QCPRange window = mainChild<Chart>("TDBChart1")->axisRange(Chart::Axis::Bottom);
    QTEST(window.lower, "left");
    QTEST(window.upper, "right");
    QCOMPARE(form_print->QRChart2->axisRange(Chart::Axis::Bottom), window);
    // The largest range stays 2000 m in both data rows, even when the current list's own trace is
    // 1000 m long.
    QCOMPARE(Form1->displayState().scaleMax, 2000.0f);
    QCOMPARE(Form1->traceRedraw().lastGeometry.count, 100);

    // The report's charts hold exactly the screen's points, series by series.
    for (int s = 0; s < MainSeries::Count; ++s) {
        QCOMPARE(points(form_print->QRChart2, s), points(mainChild<Chart>("TDBChart1"), s));
        QCOMPARE(form_print->QRChart2->seriesActive(s), mainChild<Chart>("TDBChart1")->seriesActive(s));
    }
    for (int s = 0; s < OverviewSeries::Count; ++s)
        QCOMPARE(points(form_print->QRChart1, s), points(mainChild<Chart>("DBChart1"), s));
    // Three traces shown, the fourth slot not.
    for (int slot = 0; slot < TraceSlotCount; ++slot)
        QCOMPARE(mainChild<Chart>("TDBChart1")->seriesActive(traceGroup(slot).main), slot < 3);
    // What the redraw says it drew is what the charts hold.
    const DrawnTraces &drawn = Form1->traceRedraw().drawn();
    QCOMPARE(drawn.window.lower, window.lower);
    QCOMPARE(drawn.window.upper, window.upper);
    QCOMPARE(drawn.overview.upper, mainChild<Chart>("DBChart1")->axisRange(Chart::Axis::Top).upper);
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        QCOMPARE(drawn.shown[slot], slot < 3);
        if (!drawn.shown[slot])
            continue;
        const Plot::TracePoints &traced = drawn.traces[slot];
        QCOMPARE(points(mainChild<Chart>("TDBChart1"), traceGroup(slot).main), pointsOf(traced.mainX, traced.mainY));
        QCOMPARE(points(mainChild<Chart>("DBChart1"), traceGroup(slot).overview),
                 pointsOf(traced.overviewX, traced.overviewY));
    }
    // The current trace spans the whole range at its step of 2 m: flat up to its
    // window at 300 m (point 150), then its samples.
    const QVector<QPointF> trace = points(mainChild<Chart>("TDBChart1"), MainSeries::Trace);
    // These checks hold in both data rows: the database trace keeps its own step, 200 m over 100
    // samples, whichever list sets the window. Point 157 is 7 points past the window's start, so
    // it lies at 157 * 2 = 314 m with sample value 7.
    QCOMPARE(trace.size(), 2000 / 2);
    QCOMPARE(trace[149], QPointF(298, 0));
    QCOMPARE(trace[157], QPointF(314, 7));
    // The frame's left edge stands one overview step (20 m of 2000 m) inside the window.
    QFETCH(double, left);
    // 2000 m over 100 points gives the 20 m step, so the frame starts at 320 m in the first data
    // row and at 20 m in the second.
    QCOMPARE(points(mainChild<Chart>("DBChart1"), OverviewSeries::FrameLeft).first().x(), left + 20);
}

void TestPlotting::emptyCurrentListDrawsNothing()
{
    start(QStringLiteral("Varnel ver.4"), {varnelRow(100, 1, 0), varnelRow(200, 1, 0)}, {});
    Form1->RedrawTraces(0);
    QVERIFY(mainChild<Chart>("TDBChart1")->seriesActive(MainSeries::Trace));
    // A copy, not a reference: the second redraw works on the same object, and a reference would
    // compare it with itself.
    const Plot::PlotGeometry drawn = Form1->traceRedraw().lastGeometry;
    // Points the program at the comparison list, which start() left empty. The database list still
    // has two traces, yet none of them may be drawn.
    Form1->displayState().currentList = 2;
    Form1->RedrawTraces(0);
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        QVERIFY(!mainChild<Chart>("TDBChart1")->seriesActive(traceGroup(slot).main));
        QVERIFY(!form_print->QRChart1->seriesActive(traceGroup(slot).overview));
        QVERIFY(!Form1->traceRedraw().drawn().shown[slot]);
    }
    // The next cursor step still moves in the window last drawn.
    QCOMPARE(Form1->traceRedraw().lastGeometry.scaledStep, drawn.scaledStep);
    QCOMPARE(Form1->traceRedraw().lastGeometry.start, drawn.start);
    // Without this, two geometries that were never filled in would also compare equal.
    QVERIFY(drawn.scaledStep != 0);
}

void TestPlotting::largestRangeShown()
{
    // The largest range sits in the comparison list, so a limit taken from the database list alone
    // would give 500.
    start(QStringLiteral("Varnel-2 ver.5"), {varnelRow(500, 1, 0)}, {varnelRow(12500, 1, 0), varnelRow(250, 1, 0)});
    Form1->UpdateScaleLimits();
    QCOMPARE(Form1->displayState().scaleMax, 12500.0f);
    QCOMPARE(DataModule1->t_picture.tag, MoveTag::RangeProbe); // probing leaves the list probing
    QCOMPARE(Form1->displayState().zoomMax, 1);             // not changed for this family
    // Ends the probing state by hand, so that the moves below don't run under the probe tag.
    DataModule1->t_picture.tag = MoveTag::ProgramMove;
    DataModule1->t_picture.first();
    // Removes the 12500 m row. The 250 m row and the database list's 500 m remain, so the limit
    // has to come down to 500 and not keep its old maximum.
    DataModule1->t_picture.remove();
    Form1->UpdateScaleLimits();
    QCOMPARE(Form1->displayState().scaleMax, 500.0f);
}

void TestPlotting::stepDrawingOnEveryChart()
{
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100, 1, 0)}, {});
    Chart *charts[] = {mainChild<Chart>("DBChart1"), mainChild<Chart>("TDBChart1"), form_print->QRChart1,
                       form_print->QRChart2};
    // A toggle: this click turns steps on for every series of the four charts, and the second one
    // below turns them off again.
    Form1->btAproksClick();
    for (Chart *chart : charts)
        for (int s = 0; s < chart->seriesCount(); ++s)
            QVERIFY(chart->stepDrawing(s));
    QVERIFY(!mainChild<Chart>("TDBChart1")->stepsInverted(MainSeries::Trace));

    // The step direction follows the type, without another toggle.
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(3);
    // The new type takes effect on the step direction here. Only the trace series are expected to
    // turn; K1 keeps its direction.
    Form1->SetupDeviceType();
    QVERIFY(form_print->QRChart2->stepsInverted(MainSeries::Trace));
    QVERIFY(mainChild<Chart>("DBChart1")->stepsInverted(OverviewSeries::Trace));
    QVERIFY(!mainChild<Chart>("TDBChart1")->stepsInverted(MainSeries::K1));

    Form1->btAproksClick();
    for (Chart *chart : charts)
        for (int s = 0; s < chart->seriesCount(); ++s)
            QVERIFY(!chart->stepDrawing(s));
}

// A Kostra or Pelion record: the 512-byte header (E at offset 28), then samples.
QVariantMap recordRow(double scale, int samples, qint32 e = 0)
{
    // Bytes that are not set below hold 1, in the header as well as in the samples.
    QByteArray points(512 + samples, 1);
    // Writes e with its lowest byte first, so 30 becomes the bytes 30, 0, 0, 0 at offsets 28 to
    // 31.
    for (int b = 0; b < 4; ++b)
        points[28 + b] = char((e >> (8 * b)) & 0xff);
    return {{QStringLiteral("SCALE"), scale}, {QStringLiteral("DLIT"), 100}, {QStringLiteral("AMPL"), 30},
            {QStringLiteral("POINTS"), points}};
}

void TestPlotting::magnifyingFamilies_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<int>("perTrace");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    // 960 m / 4 is a 240 m window, 120 m to each side of the centre at 500 m. Its 240 points are
    // one per metre, although the record holds four samples per metre.
    QTest::newRow("Kostra 960 m at zoom 4") << "Kostra ver.1" << 960.0 << 3840 << "4" << 240 << 380.0 << 620.0;
    // 1000 m / 16 is 62.5 m, or 31.25 m to each side of 500 m. At 8 samples per metre that window
    // holds 500 samples, and each gives a point.
    QTest::newRow("Pelion 1000 m at zoom 16") << "Pelion ver.1" << 1000.0 << 8000 << "16" << 500 << 468.75 << 531.25;
}

void TestPlotting::magnifyingFamilies()
{
    QFETCH(QString, type);
    QFETCH(double, scale);
    QFETCH(int, samples);
    start(type, {recordRow(scale, samples)}, {recordRow(scale, samples)});
    Form1->UpdateScaleLimits();
    // Centre and zoom must both be in place before the redraw, which derives the window from them.
    Form1->displayState().zoomCenter = 500;
    QFETCH(QString, zoom);
    Form1->showZoom(zoom);
    Form1->RedrawTraces(0);
    const QCPRange window = mainChild<Chart>("TDBChart1")->axisRange(Chart::Axis::Bottom);
    QTEST(window.lower, "left");
    QTEST(window.upper, "right");
    QFETCH(int, perTrace);
    for (Chart *chart : {mainChild<Chart>("TDBChart1"), form_print->QRChart2}) {
        QCOMPARE(chart->pointCount(MainSeries::Trace), perTrace);
        QCOMPARE(chart->pointCount(MainSeries::Comparison1), perTrace);
    }
    for (int s = 0; s < MainSeries::Count; ++s)
        QCOMPARE(points(form_print->QRChart2, s), points(mainChild<Chart>("TDBChart1"), s));
    for (int s = 0; s < OverviewSeries::Count; ++s)
        QCOMPARE(points(form_print->QRChart1, s), points(mainChild<Chart>("DBChart1"), s));
    // The step must be positive for these families too, since cursor moves rely on the geometry of
    // the last redraw.
    QVERIFY(Form1->traceRedraw().lastGeometry.scaledStep > 0);
}

void TestPlotting::envelopeOfTheCurrentTrace()
{
    // Only the first record has a nonzero E and therefore an envelope. No redraw is requested here
    // or after next(): moving in the list has to update the charts by itself.
    start(QStringLiteral("Pelion ver.1"), {recordRow(1000, 8000, 30), recordRow(1000, 8000, 0)}, {});
    Chart *mains[] = {mainChild<Chart>("TDBChart1"), form_print->QRChart2};
    Chart *overviews[] = {mainChild<Chart>("DBChart1"), form_print->QRChart1};
    for (Chart *chart : mains)
        QCOMPARE(chart->pointCount(MainSeries::UpperEnvelope), 500);
    for (Chart *chart : overviews)
        QCOMPARE(chart->pointCount(OverviewSeries::LowerEnvelope), 500);

    DataModule1->t_master.next(); // E = 0 in its header: no envelope
    for (Chart *chart : mains)
        QCOMPARE(chart->pointCount(MainSeries::LowerEnvelope), 0);

    // With the list emptied the last envelope stays.
    Dataset &traces = DataModule1->t_master;
    for (traces.first(); !traces.eof(); traces.next()) {
        traces.edit();
        // Marks every row, so that DeleteMarked() below empties the list.
        traces.setValue(QStringLiteral("PICTURE"), true);
        traces.post();
    }
    // Back to the record with E = 30, which brings the envelope back. The check before the
    // deletion proves that the 500 points found afterwards are left over from this trace.
    traces.first();
    QCOMPARE(mainChild<Chart>("TDBChart1")->pointCount(MainSeries::UpperEnvelope), 500);
    DataModule1->DeleteMarked(traces);
    Form1->RedrawTraces(0);
    QCOMPARE(mainChild<Chart>("TDBChart1")->pointCount(MainSeries::UpperEnvelope), 500);
    QVERIFY(!mainChild<Chart>("TDBChart1")->seriesActive(MainSeries::Trace));
}

VELMAR_TEST_MAIN(TestPlotting)
#include "tst_plotting.moc"
