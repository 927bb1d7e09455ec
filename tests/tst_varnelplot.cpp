/*
 * Checks the plotting arithmetic with numbers alone, with no window or database. MakeRedraw()
 * fixes the overview scale shared by all traces of one redraw, CurrentWindow() places one row's
 * window on the main chart, and TraceRule() turns the row's samples into points for both charts.
 * Steps are in centimetres and truncated to whole ones where they are divided out, while axis
 * values are in metres, hence the factor 0.01. The velocity factor KU scales distances by 1,5 /
 * KU, so 3,0 halves them.
 */
#include "FamilyTables.h"
#include "PlotTestSupport.h"
#include "VarnelPlot.h"

#include <QtTest>

using namespace Plot;
using namespace Plot::Varnel;

namespace {

// POINTS whose byte i holds i + 1, so sample i reads i + 1 (as a signed byte).
QByteArray ramp(int length)
{
    // Bytes wrap past 127: in a ramp of 250, sample 127 holds 128 and reads -128, and the last one
    // holds 250 and reads -6. Several expected values below rest on this.
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char(i + 1);
    return bytes;
}

} // namespace

class TestVarnelPlot : public QObject
{
    Q_OBJECT

private slots:
    void signedSample_data();
    void signedSample();
    void sampleView_data();
    void sampleView();
    void redraw_data();
    void redraw();
    void window_data();
    void window();
    void trace_data();
    void trace();
    void zoomBelowOneIsOne_data();
    void zoomBelowOneIsOne();
    void magnificationSpansWindow_data();
    void magnificationSpansWindow();
    void reusedPointsShrink();
    void windowFrame();
};

// --- Samples -------------------------------------------------------------------

void TestVarnelPlot::signedSample_data()
{
    // The byte is read as two's complement: from 0x80 up, 256 is taken off, so 0x80 is 128 - 256 =
    // -128 and 0xFF is -1.
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("sample");
    QTest::newRow("0x00") << 0x00 << 0;
    QTest::newRow("0x01") << 0x01 << 1;
    QTest::newRow("0x7F") << 0x7F << 127;
    QTest::newRow("0x80") << 0x80 << -128;
    QTest::newRow("0xFF") << 0xFF << -1;
}

void TestVarnelPlot::signedSample()
{
    QFETCH(int, byte);
    QFETCH(int, sample);
    QCOMPARE(SignedSample(uchar(byte)), sample);
}

void TestVarnelPlot::sampleView_data()
{
    // The stored count is size less offset, never below 0: 600 - 512 = 88, and 100 - 512 gives 0.
    // An index outside the stored samples reads 0, so short fields need no check by the caller.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("sample");

    // The field's byte j holds j + 1 (mod 256), so byte 512 reads 1 and byte 599 reads 88.
    QTest::newRow("Varnel, first") << 100 << 0 << 100 << 0 << 1;
    QTest::newRow("Varnel, last stored") << 100 << 0 << 100 << 99 << 100;
    QTest::newRow("Varnel, past the field") << 10 << 0 << 10 << 10 << 0;
    QTest::newRow("negative index") << 10 << 0 << 10 << -1 << 0;
    QTest::newRow("empty field") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("header, first sample") << 600 << 512 << 88 << 0 << 1;
    QTest::newRow("header, last sample") << 600 << 512 << 88 << 87 << 88;
    QTest::newRow("header, past the field") << 600 << 512 << 88 << 88 << 0;
    QTest::newRow("header, field shorter than the header") << 100 << 512 << 0 << 0 << 0;
    QTest::newRow("header, field just the header") << 512 << 512 << 0 << 0 << 0;
}

void TestVarnelPlot::sampleView()
{
    QFETCH(int, size);
    QFETCH(int, offset);
    QFETCH(int, stored);
    QFETCH(int, index);
    QFETCH(int, sample);

    QByteArray field(size, '\0');
    // Sample 0 always reads 1, whatever the offset. As 512 is twice 256, taking it off does not
    // change the byte.
    for (int j = 0; j < size; ++j)
        field[j] = char(j + 1 - offset);
    const SampleView view(field, offset);
    QCOMPARE(view.storedCount(), qsizetype(stored));
    QCOMPARE(view.at(index), sample);
}

// --- Overview step and window ------------------------------------------------

void TestVarnelPlot::redraw_data()
{
    // The overview step is the range in centimetres divided by the points per screen, fraction
    // dropped: 100 m over 100 points is 10000 / 100 = 100. ovK is that step times 1,5 / KU, and
    // the axis ends at ovK * overviewEnd * 0.01 metres.
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("ku");
    QTest::addColumn<int>("ovStep");
    QTest::addColumn<double>("ovK");
    QTest::addColumn<int>("overviewEnd");
    QTest::addColumn<double>("axisMax");

    QTest::newRow("100 m, KU 1,5") << 100.0 << 100 << 1.5 << 100 << 100.0 << 100 << 100.0;
    // KU changes only the scaled values: ovStep stays 100, ovK is 100 * 1,5 / 3,0 = 50, and the
    // axis ends at 50 * 100 * 0.01 = 50 m.
    QTest::newRow("100 m, KU 3,0") << 100.0 << 100 << 3.0 << 100 << 50.0 << 100 << 50.0;
    QTest::newRow("2000 m") << 2000.0 << 100 << 1.5 << 2000 << 2000.0 << 100 << 2000.0;
    // With 250 points per screen, 25000 cm / 250 is again 100, so the same step now reaches 250 m.
    QTest::newRow("Varnel-2 250 m") << 250.0 << 250 << 1.5 << 100 << 100.0 << 250 << 250.0;
    QTest::newRow("Varnel-2 50000 m") << 50000.0 << 250 << 1.5 << 20000 << 20000.0 << 250
                                      << 50000.0;
    // Fewer reference centimetres than points: ovStep 0, no overview points.
    QTest::newRow("scaleMax 0,5 m") << 0.5 << 100 << 1.5 << 0 << 0.0 << 0 << 0.0;
    // Without points there is nothing to divide by, so the step, the end and the axis all come out
    // as 0.
    QTest::newRow("no points per screen") << 100.0 << 0 << 1.5 << 0 << 0.0 << 0 << 0.0;
    // A KU that is not positive counts as the reference 1,5.
    QTest::newRow("KU 0") << 100.0 << 100 << 0.0 << 100 << 100.0 << 100 << 100.0;
    QTest::newRow("KU -1") << 100.0 << 100 << -1.0 << 100 << 100.0 << 100 << 100.0;
}

void TestVarnelPlot::redraw()
{
    QFETCH(double, scaleMax);
    QFETCH(int, n);
    QFETCH(double, ku);
    QFETCH(int, ovStep);
    QFETCH(double, ovK);
    QFETCH(int, overviewEnd);
    QFETCH(double, axisMax);

    const Redraw r = MakeRedraw(scaleMax, n, ku);
    QCOMPARE(r.ovStep, ovStep);
    QVERIFY(near(r.ovK, ovK));
    QCOMPARE(r.overviewEnd, overviewEnd);
    // The axis end is worked out from ovK and overviewEnd, so it also drops to 0 when the overview
    // has no points.
    QVERIFY(near(r.overviewAxisMax(), axisMax));
}

void TestVarnelPlot::window_data()
{
    // The step is the scale in centimetres divided by the points per screen and by the
    // magnification; the start is START_PLAN in centimetres. The window then runs count *
    // scaledStep * 0.01 metres to the right of its start.
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("zoomL");
    QTest::addColumn<double>("startPlan");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("ku");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("scaledStep");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("axisMin");
    QTest::addColumn<double>("axisMax");

    QTest::newRow("100 m, KU 1,5") << 100.0 << 1.0 << 0.0 << 100 << 1.5
                                   << 100.0 << 0 << 100.0 << 100 << 0.0 << 100.0;
    // The step before KU stays 100 and only scaledStep is halved, so 100 points now cover 50 m.
    QTest::newRow("100 m, KU 3,0") << 100.0 << 1.0 << 0.0 << 100 << 3.0
                                   << 100.0 << 0 << 50.0 << 100 << 0.0 << 50.0;
    // 200000 cm / 100 points / 10 gives a step of 200; 100 such steps are 200 m, so the window
    // runs from 300 to 500 m.
    QTest::newRow("ZOOM_L 10, START_PLAN 300, 2000 m") << 2000.0 << 10.0 << 300.0 << 100 << 1.5
                                                       << 200.0 << 30000 << 200.0 << 100
                                                       << 300.0 << 500.0;
    QTest::newRow("200 m current trace") << 200.0 << 1.0 << 0.0 << 100 << 1.5
                                         << 200.0 << 0 << 200.0 << 100 << 0.0 << 200.0;
    // The half in 12,5 matters: 500000 / 100 / 12,5 is exactly 400, while 12 would give 416 and a
    // window of 416 m.
    QTest::newRow("Varnel 5000 m, ZOOM_L 12,5") << 5000.0 << 12.5 << 0.0 << 100 << 1.5
                                                << 400.0 << 0 << 400.0 << 100 << 0.0 << 400.0;
    QTest::newRow("Varnel 5000 m, ZOOM_L 12,5, from 2000 m") << 5000.0 << 12.5 << 2000.0 << 100
                                                             << 1.5 << 400.0 << 200000 << 400.0
                                                             << 100 << 2000.0 << 2400.0;
    // 1250000 cm / 250 / 12,5 is 400 again, but 250 points make the window 250 * 4 = 1000 m wide.
    QTest::newRow("Varnel-2 12500 m, ZOOM_L 12,5") << 12500.0 << 12.5 << 0.0 << 250 << 1.5
                                                   << 400.0 << 0 << 400.0 << 250 << 0.0
                                                   << 1000.0;
    // A zoom of 0 would otherwise be a division by zero; the row is laid out as if not magnified.
    QTest::newRow("ZOOM_L 0 counts as 1") << 1000.0 << 0.0 << 0.0 << 100 << 1.5
                                          << 1000.0 << 0 << 1000.0 << 100 << 0.0 << 1000.0;
    QTest::newRow("ZOOM_L 0,5 counts as 1") << 1000.0 << 0.5 << 0.0 << 100 << 1.5
                                            << 1000.0 << 0 << 1000.0 << 100 << 0.0 << 1000.0;
    // Step 0: scaledStep 0 (the readouts stay), an empty window at the start.
    QTest::newRow("SCALE 0") << 0.0 << 1.0 << 300.0 << 100 << 1.5
                             << 0.0 << 30000 << 0.0 << 100 << 300.0 << 300.0;
    // 50 cm over 100 points is less than a centimetre each, so the step truncates to 0, as it does
    // for a scale of 0.
    QTest::newRow("SCALE below N cm") << 0.5 << 1.0 << 0.0 << 100 << 1.5
                                      << 0.0 << 0 << 0.0 << 100 << 0.0 << 0.0;
    // A KU of 0 cannot be divided by, so the reference 1,5 stands in and the distances stay
    // unscaled.
    QTest::newRow("KU 0 counts as 1,5") << 100.0 << 1.0 << 0.0 << 100 << 0.0
                                        << 100.0 << 0 << 100.0 << 100 << 0.0 << 100.0;
}

void TestVarnelPlot::window()
{
    QFETCH(double, scale);
    QFETCH(double, zoomL);
    QFETCH(double, startPlan);
    QFETCH(int, n);
    QFETCH(double, ku);
    QFETCH(double, step);
    QFETCH(int, start);
    QFETCH(double, scaledStep);
    QFETCH(int, count);
    QFETCH(double, axisMin);
    QFETCH(double, axisMax);

    const Redraw r = MakeRedraw(scale, n, ku);
    // The row has no samples: the window depends on scale, zoom and start alone.
    const Window w = CurrentWindow(row(scale, zoomL, startPlan, 0, {}), r);
    QCOMPARE(w.geometry.step, step);
    QCOMPARE(w.geometry.start, start);
    // The field is a float, so the expected value is narrowed to match.
    QCOMPARE(w.geometry.scaledStep, float(scaledStep));
    QCOMPARE(w.geometry.count, count);
    QVERIFY(near(w.axisMin(), axisMin));
    QVERIFY(near(w.axisMax(), axisMax));
    // The trace rule lays the row out at the same step.
    QCOMPARE(double(RowStep(row(scale, zoomL, startPlan, 0, {}), n)), step);
}

// --- Trace rule ----------------------------------------------------------------

void TestVarnelPlot::trace_data()
{
    // Each chart is built in three stretches: flat at the shift, the samples, flat again. In the
    // notes below, a is the overview points before the window, start / ovStep; m those inside it,
    // N * step / ovStep; d the stride through the samples, N / m; and b the main points before the
    // window, start / step. All drop their fractions.
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("zoomL");
    QTest::addColumn<double>("startPlan");
    QTest::addColumn<int>("sdvig");
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("ku");
    // The overview keeps N points whatever the zoom. The main chart has one point per step over
    // the whole range, 200000 / 200 = 1000 for 2000 m at step 200, and at least enough for its
    // samples.
    QTest::addColumn<int>("overviewCount");
    QTest::addColumn<int>("mainCount");
    // A probe holds the point's index, its distance in metres and its height, which is the sample
    // plus the shift.
    QTest::addColumn<Probes>("probes");

    // Sample i of ramp() reads i + 1.
    QTest::newRow("100 m, KU 1,5")
        << 100.0 << 1.0 << 0.0 << 0 << ramp(100) << 100.0 << 100 << 1.5 << 100 << 100
        << Probes{ov(0, 0, 1), ov(1, 1, 2), ov(99, 99, 100),
                  mn(0, 0, 1), mn(42, 42, 43), mn(99, 99, 100)};
    // Halving the distances moves the points but keeps their number and heights: point 99 sits at
    // 49.5 m and still reads 100.
    QTest::newRow("100 m, KU 3,0")
        << 100.0 << 1.0 << 0.0 << 0 << ramp(100) << 100.0 << 100 << 3.0 << 100 << 100
        << Probes{ov(1, 0.5, 2), ov(99, 49.5, 100), mn(1, 0.5, 2), mn(99, 49.5, 100)};
    // ovStep 2000: a = 15, m = 10, d = 10; step 200: b = 150, flat to 1000 points.
    QTest::newRow("ZOOM_L 10, START_PLAN 300, 2000 m")
        << 2000.0 << 10.0 << 300.0 << 5 << ramp(100) << 2000.0 << 100 << 1.5
        << 15 + 10 + 75 << 150 + 100 + 750
        << Probes{ov(0, 0, 5), ov(14, 280, 5), ov(15, 300, 6), ov(16, 320, 16), ov(24, 480, 96),
                  ov(25, 500, 5), ov(99, 1980, 5),
                  mn(0, 0, 5), mn(149, 298, 5), mn(150, 300, 6), mn(249, 498, 105),
                  mn(250, 500, 5), mn(999, 1998, 5)};
    // ovStep 200: m = 50, d = 2, so every second sample up to 100 m, then flat.
    QTest::newRow("100 m comparison row, scaleMax 200")
        << 100.0 << 1.0 << 0.0 << 5 << ramp(100) << 200.0 << 100 << 1.5 << 50 + 50 << 100 + 100
        << Probes{ov(0, 0, 6), ov(1, 2, 8), ov(49, 98, 104), ov(50, 100, 5), ov(99, 198, 5),
                  mn(99, 99, 105), mn(100, 100, 5), mn(199, 199, 5)};
    // The shift is added after the byte is read as signed and the sum is not cut back to a byte:
    // 127 + 10 stays 137, and -128 + 10 is -118.
    QTest::newRow("0x80 and 0x7F")
        << 100.0 << 1.0 << 0.0 << 10 << QByteArray("\x80\x7f\xff\x00", 4) << 100.0 << 100 << 1.5
        << 100 << 100
        << Probes{ov(0, 0, -118), ov(1, 1, 137), ov(2, 2, 9), ov(3, 3, 10),
                  mn(0, 0, -118), mn(1, 1, 137), mn(2, 2, 9), mn(3, 3, 10)};
    // ovStep 20000 > N * step = 10000: m = 0, the overview is flat at the shift.
    QTest::newRow("m = 0")
        << 100.0 << 1.0 << 0.0 << 3 << ramp(100) << 20000.0 << 100 << 1.5 << 100 << 100 + 19900
        << Probes{ov(0, 0, 3), ov(1, 200, 3), ov(99, 19800, 3),
                  mn(0, 0, 4), mn(99, 99, 103), mn(100, 100, 3), mn(19999, 19999, 3)};
    // Counted as zoom 1, the step is 100000 / 100 = 1000, so point 99 sits at 990 m on both
    // charts.
    QTest::newRow("ZOOM_L 0 on 1000 m")
        << 1000.0 << 0.0 << 0.0 << 0 << ramp(100) << 1000.0 << 100 << 1.5 << 100 << 100
        << Probes{ov(1, 10, 2), ov(99, 990, 100), mn(1, 10, 2), mn(99, 990, 100)};
    // The ten stored samples end at index 9, which reads 10 + 2 = 12. From index 10 a sample reads
    // 0, so the trace runs on at the shift and the counts stay at N.
    QTest::newRow("POINTS shorter than N")
        << 100.0 << 1.0 << 0.0 << 2 << ramp(10) << 100.0 << 100 << 1.5 << 100 << 100
        << Probes{ov(9, 9, 12), ov(10, 10, 2), mn(9, 9, 12), mn(10, 10, 2), mn(99, 99, 2)};
    // No samples at all still gives full-length traces, level at the shift of 2.
    QTest::newRow("POINTS empty")
        << 100.0 << 1.0 << 0.0 << 2 << QByteArray() << 100.0 << 100 << 1.5 << 100 << 100
        << Probes{ov(0, 0, 2), mn(0, 0, 2), mn(99, 99, 2)};
    // Parameter bytes after the N samples are never read.
    QTest::newRow("POINTS longer than N")
        << 100.0 << 1.0 << 0.0 << 0 << ramp(120) << 100.0 << 100 << 1.5 << 100 << 100
        << Probes{ov(99, 99, 100), mn(99, 99, 100)};
    // ovStep 5000: a = 40, m = 8, d = 12; step 400 (not 416 from ZOOM_L 12): b = 500.
    QTest::newRow("Varnel 5000 m, ZOOM_L 12,5, from 2000 m")
        << 5000.0 << 12.5 << 2000.0 << 0 << ramp(100) << 5000.0 << 100 << 1.5
        << 40 + 8 + 52 << 500 + 100 + 650
        << Probes{ov(39, 1950, 0), ov(40, 2000, 1), ov(41, 2050, 13), ov(47, 2350, 85),
                  ov(48, 2400, 0), mn(499, 1996, 0), mn(500, 2000, 1), mn(599, 2396, 100),
                  mn(600, 2400, 0), mn(1249, 4996, 0)};
    // ovStep 5000: m = 20, d = 12; samples 127 and 128 read 127 and -128.
    QTest::newRow("Varnel-2 12500 m, ZOOM_L 12,5")
        << 12500.0 << 12.5 << 0.0 << 0 << ramp(250) << 12500.0 << 250 << 1.5
        << 20 + 230 << 250 + 2875
        << Probes{ov(1, 50, 13), ov(19, 950, -27), ov(20, 1000, 0),
                  mn(126, 504, 127), mn(127, 508, -128), mn(249, 996, -6), mn(250, 1000, 0)};
    // Step 0: no main-chart points, the overview flat over the whole range.
    QTest::newRow("SCALE 0")
        << 0.0 << 1.0 << 0.0 << 4 << ramp(100) << 100.0 << 100 << 1.5 << 100 << 0
        << Probes{ov(0, 0, 4), ov(99, 99, 4)};
    // ovStep 0: no overview points; the main chart keeps its N samples.
    QTest::newRow("scaleMax under 1 cm per point")
        << 100.0 << 1.0 << 0.0 << 0 << ramp(100) << 0.5 << 100 << 1.5 << 0 << 100
        << Probes{};
    // The worst mixed case: ovStep 20000, m = 1, d = 250; 50000 main points.
    QTest::newRow("Varnel-2 250 m beside 50000 m")
        << 250.0 << 1.0 << 0.0 << 0 << ramp(250) << 50000.0 << 250 << 1.5 << 1 + 249 << 50000
        << Probes{ov(0, 0, 1), ov(1, 200, 0), ov(249, 49800, 0),
                  mn(249, 249, -6), mn(250, 250, 0), mn(49999, 49999, 0)};
}

void TestVarnelPlot::trace()
{
    QFETCH(double, scale);
    QFETCH(double, zoomL);
    QFETCH(double, startPlan);
    QFETCH(int, sdvig);
    QFETCH(QByteArray, points);
    QFETCH(double, scaleMax);
    QFETCH(int, n);
    QFETCH(double, ku);
    QFETCH(int, overviewCount);
    QFETCH(int, mainCount);
    QFETCH(Probes, probes);

    // The redraw gets its own scaleMax, which may be larger than the row's scale, as when a short
    // trace is drawn beside a long one.
    checkTrace(TraceRule(row(scale, zoomL, startPlan, sdvig, points), MakeRedraw(scaleMax, n, ku)),
               overviewCount, mainCount, probes);
}

void TestVarnelPlot::zoomBelowOneIsOne_data()
{
    // NaN is listed because it fails every comparison: a plain test for "less than 1" would let it
    // through into the division.
    QTest::addColumn<double>("zoomL");
    QTest::newRow("0") << 0.0;
    QTest::newRow("0,5") << 0.5;
    QTest::newRow("-3") << -3.0;
    QTest::newRow("NaN") << qQNaN();
}

void TestVarnelPlot::zoomBelowOneIsOne()
{
    QFETCH(double, zoomL);
    const Redraw r = MakeRedraw(1000, 100, 1.5);
    // Start and shift are not 0, so the flat stretch before the window, 10000 / 1000 = 10 points,
    // is compared as well.
    const TraceRow odd = row(1000, zoomL, 100, 7, ramp(100));
    const TraceRow one = row(1000, 1, 100, 7, ramp(100));

    const Window wOdd = CurrentWindow(odd, r), wOne = CurrentWindow(one, r);
    QCOMPARE(wOdd.geometry.step, wOne.geometry.step);
    QCOMPARE(wOdd.geometry.scaledStep, wOne.geometry.scaledStep);
    QCOMPARE(wOdd.winRight, wOne.winRight);

    // Whole point lists are compared, since a different zoom would change the number of points as
    // well as their places.
    const TracePoints pOdd = TraceRule(odd, r), pOne = TraceRule(one, r);
    QCOMPARE(pOdd.overviewX, pOne.overviewX);
    QCOMPARE(pOdd.overviewY, pOne.overviewY);
    QCOMPARE(pOdd.mainX, pOne.mainX);
    QCOMPARE(pOdd.mainY, pOne.mainY);
}

// With the instrument's 12.5 magnification the samples fill exactly the
// window of the geometry: the first at its left end, one step past the last at
// its right end.
void TestVarnelPlot::magnificationSpansWindow_data()
{
    // The window width is scale / 12,5 times 1,5 / KU: 5000 m gives 400, or 200 at KU 3,0, and
    // 12500 m gives 1000.
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("scaleCode");
    QTest::addColumn<double>("startPlan");
    QTest::addColumn<double>("ku");
    QTest::addColumn<double>("windowMetres");

    QTest::newRow("Varnel ver.3 from 0") << 0 << 5 << 0.0 << 1.5 << 400.0;
    QTest::newRow("Varnel ver.4 from 2000 m") << 1 << 5 << 2000.0 << 1.5 << 400.0;
    QTest::newRow("Varnel ver.4 from 2000 m, KU 3,0") << 1 << 5 << 2000.0 << 3.0 << 200.0;
    QTest::newRow("Varnel-2 from 0") << 2 << 5 << 0.0 << 1.5 << 1000.0;
    QTest::newRow("Varnel-2 from 4000 m") << 2 << 5 << 4000.0 << 1.5 << 1000.0;
}

void TestVarnelPlot::magnificationSpansWindow()
{
    QFETCH(int, deviceType);
    QFETCH(int, scaleCode);
    QFETCH(double, startPlan);
    QFETCH(double, ku);
    QFETCH(double, windowMetres);

    const int n = Family::PointsPerScreen(deviceType);
    const double scale = Family::Scale(deviceType, scaleCode);
    const double zoom = Family::VarnelZoomFactor(scaleCode);
    // The widths in the table hold for this magnification only, so it is checked before anything
    // is built on it.
    QCOMPARE(zoom, 12.5);

    const Redraw r = MakeRedraw(scale, n, ku);
    const TraceRow t = row(scale, zoom, startPlan, 0, ramp(n));
    const Window w = CurrentWindow(t, r);
    QVERIFY(near(w.axisMax() - w.axisMin(), windowMetres));

    const TracePoints p = TraceRule(t, r);
    // Index of the first sample on the main chart. The starts used here are whole multiples of the
    // step, 200000 / 400 = 500, so nothing is lost in the conversion and the sample falls on the
    // window's left end.
    const int b = int(w.geometry.start / w.geometry.step);
    QVERIFY(b + n <= p.mainX.size());
    QVERIFY(near(p.mainX[b], w.axisMin()));
    // The last sample sits one step short of the right end: from 0 with step 400, sample 99 is at
    // 396 m and the window ends at 400 m.
    QVERIFY(near(p.mainX[b + n - 1] + w.geometry.scaledStep * 0.01, w.axisMax()));
    QCOMPARE(p.mainY[b], 1.0);
    // The ramp's last byte is n, so 100 points end at 100 but 250 points end at -6, the signed
    // reading of 250.
    QCOMPARE(p.mainY[b + n - 1], double(SignedSample(uchar(n))));
}

void TestVarnelPlot::reusedPointsShrink()
{
    // One TracePoints is filled three times, from 50000 main points to 100 to none. Each call must
    // cut the lists to the new size, or the tail of the longer trace would be drawn after the
    // shorter one.
    TracePoints p;
    TraceRule(row(250, 1, 0, 0, ramp(250)), MakeRedraw(50000, 250, 1.5), p);
    QCOMPARE(p.mainCount(), qsizetype(50000));
    TraceRule(row(100, 1, 0, 0, ramp(100)), MakeRedraw(100, 100, 1.5), p);
    QCOMPARE(p.overviewCount(), qsizetype(100));
    QCOMPARE(p.mainCount(), qsizetype(100));
    QCOMPARE(p.mainY.size(), qsizetype(100));
    // Checks the far end of the list: 100 points a metre apart stop at 99 m, with no old point
    // behind them.
    QCOMPARE(p.mainX.last(), 99.0);
    // With no points per screen both charts must come out empty, even though the row has samples
    // and the lists were full.
    TraceRule(row(100, 1, 0, 0, ramp(100)), MakeRedraw(100, 0, 1.5), p);
    QCOMPARE(p.overviewCount(), qsizetype(0));
    QCOMPARE(p.mainCount(), qsizetype(0));
}

void TestVarnelPlot::windowFrame()
{
    // ZOOM_L 10, START_PLAN 300 on 2000 m: window 300 to 500 m, ovK 2000.
    const Redraw r = MakeRedraw(2000, 100, 1.5);
    const Window w = CurrentWindow(row(2000, 10, 300, 0, {}), r);
    // The uprights stand 20 m inside the window, which equals one overview step of 2000 cm: 500 -
    // 20 = 480 and 300 + 20 = 320. The level lines lie 3 inside the limits, at -127 and 127.
    const WindowFrame f = WindowFrameOf(w.winLeft, w.winRight, r.ovK, -130, 130);
    QCOMPARE(f.right.first, QPointF(480, -130));
    QCOMPARE(f.right.second, QPointF(480, 130));
    QCOMPARE(f.left.first, QPointF(320, -130));
    QCOMPARE(f.left.second, QPointF(320, 130));
    // The level lines run from right to left, so the end at 480 comes first; swapped ends would
    // fail here.
    QCOMPARE(f.bottom.first, QPointF(480, -127));
    QCOMPARE(f.bottom.second, QPointF(320, -127));
    QCOMPARE(f.top.first, QPointF(480, 127));
    QCOMPARE(f.top.second, QPointF(320, 127));
}

// No application object is created, so the code tested here has to work without widgets or an
// event loop.
QTEST_APPLESS_MAIN(TestVarnelPlot)
#include "tst_varnelplot.moc"
