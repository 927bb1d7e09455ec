/*
 * Checks how Kostra and Pelion plots choose a zoom window, derive a redraw from it, thin a
 * record's samples onto the main and overview charts, and lay Pelion's level envelope over the
 * trace. Data runs one way: range, zoom and centre give a window, the window and KU give a redraw,
 * and the redraw applied to a trace row gives points. Tests are table-driven, a _data slot
 * supplying the rows that its partner slot fetches. Record samples are derived from their own
 * index, so a probe can name the sample it expects at a point. Rows share no state, so each can be
 * run alone.
 */
#include "KostraPlot.h"
#include "PelionPlot.h"
#include "PlotTestSupport.h"

#include <QtEndian>
#include <QtTest>

#include <limits>

using namespace Plot;

namespace {

// One point of the level envelope: x, upper and lower curve.
struct EnvelopeProbe {
    // True if index counts points of the overview chart, false for the main chart.
    bool overview;
    int index;
    // In metres as drawn, so already scaled by KU: the last main point of the 62,5 m range is at
    // 62.375 for KU 1.5 and at 31.1875 for KU 3.0.
    double x;
    // Expected curve values in sample units, after the cut to -128..127.
    double top;
    double bottom;
};
using EnvelopeProbes = QVector<EnvelopeProbe>;

EnvelopeProbe eov(int index, double x, double top, double bottom) { return {true, index, x, top, bottom}; }
EnvelopeProbe emn(int index, double x, double top, double bottom) { return {false, index, x, top, bottom}; }

// A record of n samples after a zeroed 512-byte header; sample i holds i + 1,
// read back by at(i).
constexpr int kHeaderBytes = 512;
QByteArray record(int n)
{
    // Zeroing everything first leaves the envelope parameter in the header at 0, so a plain record
    // has no envelope until withE sets one.
    QByteArray bytes(kHeaderBytes + n, '\0');
    // Counting from 1 keeps sample 0 different from the zero header and from a flat trace. The
    // cast keeps the low 8 bits, so the values repeat every 256 samples: samples 0 and 256 both
    // hold 1.
    for (int i = 0; i < n; ++i)
        bytes[kHeaderBytes + i] = char(i + 1);
    return bytes;
}
// Must mirror the fill in record. The byte is read as signed: at(0) is 1, at(127) is -128 and
// at(239), byte 240, is -16.
double at(int i) { return SignedSample(uchar(i + 1)); }

// The same record with E written into its header.
QByteArray withE(QByteArray bytes, qint32 e)
{
    // Writes four bytes without a length check, so the array must reach past the field; each
    // record does, through its 512-byte header. The array is a by-value copy and data() detaches
    // it, so the caller's record keeps its own header.
    qToLittleEndian(e, bytes.data() + Pelion::EnvelopeParameterOffset);
    return bytes;
}

// The columns a Kostra or Pelion redraw row ends with, read by checkZoomRedraw.
void addZoomRedrawColumns()
{
    // Row values are matched to columns by position, so a _data slot calls this after adding its
    // own columns, and each row ends with these four values in this order.
    QTest::addColumn<float>("scaledStep");
    QTest::addColumn<double>("axisMin");
    QTest::addColumn<double>("axisMax");
    QTest::addColumn<double>("overviewAxisMax");
}

// What a redraw of either family shares: the geometry is its window's, at the
// step scaled to KU, and the axes in metres.
void checkZoomRedraw(const ZoomRedraw &r)
{
    // QFETCH looks columns up by name in the current row, so this works only in a test whose _data
    // slot called addZoomRedrawColumns.
    QFETCH(float, scaledStep);
    QFETCH(double, axisMin);
    QFETCH(double, axisMax);
    QFETCH(double, overviewAxisMax);
    // A failed comparison returns from this helper only, not from the test slot; both callers
    // therefore call it as their last step.
    const PlotGeometry g = r.geometry();
    QCOMPARE(g.step, r.window.step);
    QCOMPARE(g.start, r.window.start);
    QCOMPARE(g.count, r.window.count);
    // The scaled step is the window's step times 1.5 / KU: 100 cm stays 100 at KU 1.5 and becomes
    // 50 at KU 3.0. The unscaled step above must not change with KU.
    QCOMPARE(g.scaledStep, scaledStep);
    QVERIFY(near(r.axisMin(), axisMin));
    QVERIFY(near(r.axisMax(), axisMax));
    QVERIFY(near(r.overviewAxisMax(), overviewAxisMax));
}

} // namespace

// Lets addColumn and QFETCH carry the probe list. The macro specialises a Qt template, so it has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(EnvelopeProbes)

class TestKostraPelion : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the rows of a slot by its name plus _data and runs the slot once per row.
    // Renaming one of a pair without the other leaves the test without its columns.
    void windowRule_data();
    void windowRule();
    void zoomPastLargest_data();
    void zoomPastLargest();
    void kostraRedraw_data();
    void kostraRedraw();
    void kostraTrace_data();
    void kostraTrace();
    void pelionRedraw_data();
    void pelionRedraw();
    void pelionTrace_data();
    void pelionTrace();
    void envelopeParameter_data();
    void envelopeParameter();
    void envelope_data();
    void envelope();
    void noEnvelope_data();
    void noEnvelope();
};

// --- Window rule, both families ------------------------------------------------

void TestKostraPelion::windowRule_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("centre");
    // Step, spacing, start and end are in centimetres, while the range and centre are in metres.
    // Count is the samples of the whole range, whatever the zoom: 960 m at 25 cm gives 3840. The
    // window is 240 steps wide for Kostra and 500 for Pelion.
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    // Device type 3 is Kostra, 4 is Kostra-2 and 5 is Pelion in these rows. At zoom 1 the window
    // is the whole range, so the centre has no effect, even when it lies outside the range as in
    // the next row.
    QTest::newRow("Kostra 60 m, zoom 1") << 3 << 60.0 << 1 << 30.0f << 25.0 << 25.0 << 240 << 0 << 6000;
    QTest::newRow("Kostra 60 m, zoom 1, centre past the range")
        << 3 << 60.0 << 1 << 1000.0f << 25.0 << 25.0 << 240 << 0 << 6000;
    // The window is 240 * 100 = 24000 cm wide, half to each side of 50000 cm: 38000 to 62000.
    QTest::newRow("Kostra 960 m, zoom 4, centre 500")
        << 3 << 960.0 << 4 << 500.0f << 100.0 << 25.0 << 3840 << 38000 << 62000;
    // Pushed right of 0, then left of the range's end.
    QTest::newRow("Kostra 240 m, zoom 2, centre 20")
        << 3 << 240.0 << 2 << 20.0f << 50.0 << 25.0 << 960 << 0 << 12000;
    // Centred it would run from 14000 to 26000 cm. It is shifted, not shortened, to end at 24000,
    // so the chart keeps its 240 points.
    QTest::newRow("Kostra 240 m, zoom 2, centre 200")
        << 3 << 240.0 << 2 << 200.0f << 50.0 << 25.0 << 960 << 12000 << 24000;
    // An unknown magnification falls back to the zoom 1 step, here 100 cm, and so to the whole
    // range.
    QTest::newRow("Kostra 240 m, zoom 3 is not a factor")
        << 3 << 240.0 << 3 << 100.0f << 100.0 << 25.0 << 960 << 0 << 24000;
    // Steps are not the zoom 1 step divided by the zoom: 8000 / 128 would be 62.5 cm, but the row
    // expects 50, which is a whole number of samples at this spacing.
    QTest::newRow("Kostra 19200 m, zoom 128")
        << 3 << 19200.0 << 128 << 100.0f << 50.0 << 50.0 << 38400 << 4000 << 16000;
    QTest::newRow("Kostra 48000 m, zoom 128, centre 25000")
        << 3 << 48000.0 << 128 << 25000.0f << 100.0 << 100.0 << 48000 << 2488000 << 2512000;
    QTest::newRow("Kostra-2 50400 m, zoom 1")
        << 4 << 50400.0 << 1 << 0.0f << 21000.0 << 100.0 << 50400 << 0 << 5040000;
    QTest::newRow("Kostra-2 50400 m, zoom 128, centre 25000")
        << 4 << 50400.0 << 128 << 25000.0f << 100.0 << 100.0 << 50400 << 2488000 << 2512000;
    // Beyond the range's largest magnification: the finest step of the table.
    QTest::newRow("Kostra 960 m, zoom 128 past 16")
        << 3 << 960.0 << 128 << 500.0f << 25.0 << 25.0 << 3840 << 47000 << 53000;
    QTest::newRow("Kostra 60 m, zoom 128 past 1")
        << 3 << 60.0 << 128 << 30.0f << 25.0 << 25.0 << 240 << 0 << 6000;
    QTest::newRow("Pelion 62,5 m, zoom 1") << 5 << 62.5 << 1 << 30.0f << 12.5 << 12.5 << 500 << 0 << 6250;
    // 500 steps of 12.5 cm are 6250 cm, so the window reaches 3125 cm to each side of 50000.
    QTest::newRow("Pelion 1000 m, zoom 16, centre 500")
        << 5 << 1000.0 << 16 << 500.0f << 12.5 << 12.5 << 8000 << 46875 << 53125;
    QTest::newRow("Pelion 1000 m, zoom 16, centre 999")
        << 5 << 1000.0 << 16 << 999.0f << 12.5 << 12.5 << 8000 << 93750 << 100000;
    // Two cases to keep apart: 32 is no Pelion magnification, so the whole range is shown, whereas
    // 16 on the 250 m range below is a valid one past that range's largest, 4, and gives the
    // finest step.
    QTest::newRow("Pelion 1000 m, zoom 32 is not a factor")
        << 5 << 1000.0 << 32 << 500.0f << 200.0 << 12.5 << 8000 << 0 << 100000;
    QTest::newRow("Pelion 64000 m, zoom 16, centre 32000")
        << 5 << 64000.0 << 16 << 32000.0f << 800.0 << 800.0 << 8000 << 3000000 << 3400000;
    QTest::newRow("Pelion 250 m, zoom 16 past 4")
        << 5 << 250.0 << 16 << 100.0f << 12.5 << 12.5 << 2000 << 6875 << 13125;
}

void TestKostraPelion::windowRule()
{
    QFETCH(int, deviceType);
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(float, centre);
    QFETCH(double, step);
    QFETCH(double, spacing);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, end);

    const ZoomWindow w = ZoomWindowOf(deviceType, scaleMax, zoom, centre);
    QCOMPARE(w.step, step);
    QCOMPARE(w.spacing, spacing);
    QCOMPARE(w.count, count);
    QCOMPARE(w.start, start);
    QCOMPARE(w.end, end);
}

// A magnification beyond the range's largest draws exactly what the largest does.
void TestKostraPelion::zoomPastLargest_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    // The largest magnification the range has. It brings the step down to the sample spacing: 960
    // m has a zoom 1 step of 400 cm, and 400 / 16 = 25.
    QTest::addColumn<int>("zoomMax");

    QTest::newRow("Kostra 960 m at 128") << 3 << 960.0 << 128 << 16;
    QTest::newRow("Kostra-2 480 m at 32") << 4 << 480.0 << 32 << 8;
    QTest::newRow("Pelion 250 m at 16") << 5 << 250.0 << 16 << 4;
    QTest::newRow("Pelion 62,5 m at 2") << 5 << 62.5 << 2 << 1;
}

void TestKostraPelion::zoomPastLargest()
{
    QFETCH(int, deviceType);
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(int, zoomMax);

    // A third of the range keeps the magnified windows clear of both ends, so a wrong width would
    // show up as a different start. For 960 m the window is 60 m wide around 320 m.
    const float centre = float(scaleMax / 3);
    // Declared outside the branches so that both families end in the same comparisons below.
    TracePoints past, largest;
    PlotGeometry gPast, gLargest;
    if (deviceType == 5) {
        // 8000 samples are a full Pelion record, enough for each range tested here.
        const TraceRow t = row(scaleMax, 0, record(8000));
        const Pelion::Redraw rPast = Pelion::MakeRedraw(scaleMax, zoom, centre, 1.5);
        const Pelion::Redraw rLargest = Pelion::MakeRedraw(scaleMax, zoomMax, centre, 1.5);
        gPast = rPast.geometry();
        gLargest = rLargest.geometry();
        past = Pelion::TraceRule(t, rPast);
        largest = Pelion::TraceRule(t, rLargest);
    } else {
        // Four samples per metre fill the range at the 25 cm spacing of the Kostra ranges tested
        // here, so the points compared are real samples and not just the flat tail.
        const TraceRow t = row(scaleMax, 0, record(int(scaleMax) * 4));
        const Kostra::Redraw rPast = Kostra::MakeRedraw(deviceType, scaleMax, zoom, centre, 1.5);
        const Kostra::Redraw rLargest = Kostra::MakeRedraw(deviceType, scaleMax, zoomMax, centre, 1.5);
        // Only Kostra's redraw exposes its main stride and first sample here; comparing them tells
        // a wrong window apart from a wrong trace rule.
        QCOMPARE(rPast.dMain, rLargest.dMain);
        QCOMPARE(rPast.first, rLargest.first);
        gPast = rPast.geometry();
        gLargest = rLargest.geometry();
        past = Kostra::TraceRule(t, rPast);
        largest = Kostra::TraceRule(t, rLargest);
    }
    QCOMPARE(gPast.step, gLargest.step);
    QCOMPARE(gPast.start, gLargest.start);
    QCOMPARE(past.mainX, largest.mainX);
    QCOMPARE(past.mainY, largest.mainY);
    QCOMPARE(past.overviewY, largest.overviewY);
}

// --- Kostra --------------------------------------------------------------------

void TestKostraPelion::kostraRedraw_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("centre");
    QTest::addColumn<double>("ku");
    // The overview's step is in centimetres; dMain and dOverview are the samples each chart
    // advances per point, and first is the sample at the window's start. For 960 m at zoom 4: 100
    // / 25 = 4, 400 / 25 = 16 and 38000 / 25 = 1520.
    QTest::addColumn<int>("ovStep");
    QTest::addColumn<int>("dMain");
    QTest::addColumn<int>("dOverview");
    QTest::addColumn<int>("first");
    addZoomRedrawColumns();

    QTest::newRow("60 m, zoom 1") << 3 << 60.0 << 1 << 0.0f << 1.5
                                  << 25 << 1 << 1 << 0 << 25.0f << 0.0 << 60.0 << 60.0;
    QTest::newRow("240 m, zoom 1") << 3 << 240.0 << 1 << 0.0f << 1.5
                                   << 100 << 4 << 4 << 0 << 100.0f << 0.0 << 240.0 << 240.0;
    QTest::newRow("960 m, zoom 4, centre 500") << 3 << 960.0 << 4 << 500.0f << 1.5
                                               << 400 << 4 << 16 << 1520 << 100.0f
                                               << 380.0 << 620.0 << 960.0;
    // KU changes only what is drawn: the strides and the first sample match the row above, while
    // the scaled step and the axes are halved.
    QTest::newRow("960 m, zoom 4, centre 500, KU 3,0") << 3 << 960.0 << 4 << 500.0f << 3.0
                                                       << 400 << 4 << 16 << 1520 << 50.0f
                                                       << 190.0 << 310.0 << 480.0;
    // The spacing is 50 cm here, so the strides are 50 / 50 = 1 and 8000 / 50 = 160, and the
    // window's start of 4000 cm is sample 80.
    QTest::newRow("19200 m, zoom 128") << 3 << 19200.0 << 128 << 100.0f << 1.5
                                       << 8000 << 1 << 160 << 80 << 50.0f
                                       << 40.0 << 160.0 << 19200.0;
    QTest::newRow("Kostra-2 50400 m, zoom 128") << 4 << 50400.0 << 128 << 25000.0f << 1.5
                                                << 21000 << 1 << 210 << 24880 << 100.0f
                                                << 24880.0 << 25120.0 << 50400.0;
    // Types without a step table read Kostra's; scaleMax 0 gives no span to divide.
    QTest::newRow("Varnel type index") << 0 << 60.0 << 1 << 0.0f << 1.5
                                       << 25 << 1 << 1 << 0 << 25.0f << 0.0 << 60.0 << 60.0;
    // The window keeps its width of 240 steps of 25 cm but must end at 0, so it starts at -60 m,
    // which is sample -240. Both strides are 0.
    QTest::newRow("scaleMax 0") << 3 << 0.0 << 1 << 0.0f << 1.5
                                << 0 << 0 << 0 << -240 << 25.0f << -60.0 << 0.0 << 0.0;
}

void TestKostraPelion::kostraRedraw()
{
    QFETCH(int, deviceType);
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(float, centre);
    QFETCH(double, ku);
    QFETCH(int, ovStep);
    QFETCH(int, dMain);
    QFETCH(int, dOverview);
    QFETCH(int, first);

    const Kostra::Redraw r = Kostra::MakeRedraw(deviceType, scaleMax, zoom, centre, ku);
    QCOMPARE(r.ovStep, ovStep);
    QCOMPARE(r.dMain, dMain);
    QCOMPARE(r.dOverview, dOverview);
    QCOMPARE(r.first, first);
    checkZoomRedraw(r);
}

void TestKostraPelion::kostraTrace_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("centre");
    QTest::addColumn<double>("ku");
    QTest::addColumn<int>("sdvig");
    QTest::addColumn<QByteArray>("points");
    // Each probe is a point index, its x in metres and its y, which is the trace's shift plus the
    // sample. Main point i reads sample first + i * dMain, overview point i reads i * dOverview.
    QTest::addColumn<Probes>("probes");

    QTest::newRow("60 m, zoom 1")
        << 3 << 60.0 << 1 << 30.0f << 1.5 << 0 << record(240)
        << Probes{mn(0, 0, at(0)), mn(1, 0.25, at(1)), mn(239, 59.75, at(239)),
                  ov(0, 0, at(0)), ov(1, 0.25, at(1)), ov(239, 59.75, at(239))};
    // Main point 1 reads sample 1520 + 4 = 1524, drawn at 381 m; overview point 1 reads sample 16,
    // drawn at 4 m.
    QTest::newRow("960 m, zoom 4, centre 500")
        << 3 << 960.0 << 4 << 500.0f << 1.5 << 0 << record(3840)
        << Probes{mn(0, 380, at(1520)), mn(1, 381, at(1524)), mn(239, 619, at(2476)),
                  ov(1, 4, at(16)), ov(239, 956, at(3824))};
    // The same samples as in the row above, at half the distance.
    QTest::newRow("960 m, zoom 4, centre 500, KU 3,0")
        << 3 << 960.0 << 4 << 500.0f << 3.0 << 0 << record(3840)
        << Probes{mn(0, 190, at(1520)), mn(239, 309.5, at(2476)), ov(239, 478, at(3824))};
    QTest::newRow("Kostra-2 50400 m, zoom 128, centre 25000")
        << 4 << 50400.0 << 128 << 25000.0f << 1.5 << 0 << record(50400)
        << Probes{mn(0, 24880, at(24880)), mn(1, 24881, at(24881)), mn(239, 25119, at(25119)),
                  ov(1, 210, at(210)), ov(239, 50190, at(50190))};
    // The 60 m trace fills the first quarter, flat at its shift beyond.
    QTest::newRow("60 m comparison beside 240 m")
        << 3 << 240.0 << 1 << 0.0f << 1.5 << 5 << record(240)
        << Probes{mn(59, 59, 5 + at(236)), mn(60, 60, 5), mn(239, 239, 5),
                  ov(59, 59, 5 + at(236)), ov(60, 60, 5), ov(239, 239, 5)};
    // Main point 119 reads sample 1520 + 119 * 4 = 1996, the last one within the 2000 present;
    // point 120 would need sample 2000 and lies flat at the shift. The overview runs out at the
    // same 500 m, at point 125.
    QTest::newRow("shorter than its range")
        << 3 << 960.0 << 4 << 500.0f << 1.5 << 2 << record(2000)
        << Probes{mn(119, 499, 2 + at(1996)), mn(120, 500, 2), mn(239, 619, 2),
                  ov(124, 496, 2 + at(1984)), ov(125, 500, 2)};
    // The number of points is fixed, so the 60 samples beyond the range are never reached.
    QTest::newRow("longer than its range")
        << 3 << 60.0 << 1 << 0.0f << 1.5 << 0 << record(300)
        << Probes{mn(239, 59.75, at(239)), ov(239, 59.75, at(239))};
    // The filler is not zero, so header bytes mistaken for samples would lift the trace off its
    // shift.
    QTest::newRow("shorter than its header")
        << 3 << 60.0 << 1 << 0.0f << 1.5 << -7 << QByteArray(100, '\x33')
        << Probes{mn(0, 0, -7), mn(239, 59.75, -7), ov(0, 0, -7), ov(239, 59.75, -7)};
    QTest::newRow("no POINTS")
        << 3 << 60.0 << 1 << 0.0f << 1.5 << 3 << QByteArray()
        << Probes{mn(0, 0, 3), ov(239, 59.75, 3)};
    // Both ends of the signed range: -128 + 1 = -127 and 127 + 1 = 128. The shift is added after
    // the sign conversion and the sum is not cut to the sample range.
    QTest::newRow("0x80 and 0x7F")
        << 3 << 60.0 << 1 << 0.0f << 1.5 << 1 << QByteArray(512, '\0') + QByteArray("\x80\x7f", 2)
        << Probes{mn(0, 0, -127), mn(1, 0.25, 128), ov(0, 0, -127), ov(1, 0.25, 128)};
}

void TestKostraPelion::kostraTrace()
{
    QFETCH(int, deviceType);
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(float, centre);
    QFETCH(double, ku);
    QFETCH(int, sdvig);
    QFETCH(QByteArray, points);
    QFETCH(Probes, probes);

    const Kostra::Redraw r = Kostra::MakeRedraw(deviceType, scaleMax, zoom, centre, ku);
    // The trace's own scale is passed as 0: the points expected of Kostra follow from the redraw
    // and the bytes present. Pelion's rows set it, because there it decides where the trace ends.
    checkTrace(Kostra::TraceRule(row(0, sdvig, points), r), 240, 240, probes);
}

// --- Pelion --------------------------------------------------------------------

void TestKostraPelion::pelionRedraw_data()
{
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("centre");
    QTest::addColumn<double>("ku");
    // Samples per overview point, the range's 8000 or fewer samples spread over 500 points: 1000 m
    // gives 8000 / 500 = 16, 125 m gives 1000 / 500 = 2.
    QTest::addColumn<int>("overviewStride");
    addZoomRedrawColumns();

    QTest::newRow("62,5 m, zoom 1") << 62.5 << 1 << 0.0f << 1.5 << 1 << 12.5f << 0.0 << 62.5 << 62.5;
    QTest::newRow("125 m, zoom 1") << 125.0 << 1 << 0.0f << 1.5 << 2 << 25.0f << 0.0 << 125.0 << 125.0;
    QTest::newRow("1000 m, zoom 16, centre 500") << 1000.0 << 16 << 500.0f << 1.5
                                                 << 16 << 12.5f << 468.75 << 531.25 << 1000.0;
    // KU 3.0 halves the scaled step and the axes, while the stride, which counts samples, stays
    // 16.
    QTest::newRow("1000 m, zoom 16, centre 500, KU 3,0") << 1000.0 << 16 << 500.0f << 3.0
                                                         << 16 << 6.25f << 234.375 << 265.625
                                                         << 500.0;
    QTest::newRow("64000 m, zoom 1") << 64000.0 << 1 << 0.0f << 1.5
                                     << 16 << 12800.0f << 0.0 << 64000.0 << 64000.0;
}

void TestKostraPelion::pelionRedraw()
{
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(float, centre);
    QFETCH(double, ku);
    QFETCH(int, overviewStride);

    const Pelion::Redraw r = Pelion::MakeRedraw(scaleMax, zoom, centre, ku);
    QCOMPARE(r.overviewStride, overviewStride);
    checkZoomRedraw(r);
}

void TestKostraPelion::pelionTrace_data()
{
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("centre");
    QTest::addColumn<double>("ku");
    // The range the trace itself was taken at. It can differ from scaleMax, the range of the
    // chart, when a comparison trace is drawn beside another.
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("sdvig");
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<Probes>("probes");

    QTest::newRow("62,5 m, zoom 1")
        << 62.5 << 1 << 0.0f << 1.5 << 62.5 << 0 << record(8000)
        << Probes{mn(0, 0, at(0)), mn(1, 0.125, at(1)), mn(499, 62.375, at(499)),
                  ov(1, 0.125, at(1)), ov(499, 62.375, at(499))};
    // The window starts at 46875 cm, and 46875 / 12.5 = 3750 is the sample of main point 0. The
    // overview takes every 16th sample, so its point 1 is at 2 m.
    QTest::newRow("1000 m, zoom 16, centre 500")
        << 1000.0 << 16 << 500.0f << 1.5 << 1000.0 << 0 << record(8000)
        << Probes{mn(0, 468.75, at(3750)), mn(1, 468.875, at(3751)), mn(499, 531.125, at(4249)),
                  ov(1, 2, at(16)), ov(499, 998, at(7984))};
    QTest::newRow("1000 m, zoom 16, centre 500, KU 3,0")
        << 1000.0 << 16 << 500.0f << 3.0 << 1000.0 << 0 << record(8000)
        << Probes{mn(0, 234.375, at(3750)), mn(499, 265.5625, at(4249)), ov(499, 499, at(7984))};
    // Its 1000 samples end at 125 m; the file's later bytes are not drawn.
    QTest::newRow("125 m comparison beside 1000 m")
        << 1000.0 << 1 << 0.0f << 1.5 << 125.0 << 3 << record(8000)
        << Probes{mn(62, 124, 3 + at(992)), mn(63, 126, 3), mn(499, 998, 3),
                  ov(62, 124, 3 + at(992)), ov(63, 126, 3)};
    // The trace ends at 125 m, before the window starts at 468.75 m. The row expects the overview
    // to be flat as well: its point 0 is 3, not 3 + at(0) = 4.
    QTest::newRow("125 m comparison, window past its range")
        << 1000.0 << 16 << 500.0f << 1.5 << 125.0 << 3 << record(8000)
        << Probes{mn(0, 468.75, 3), mn(499, 531.125, 3), ov(0, 0, 3), ov(499, 998, 3)};
    // Spacing 25 cm: every 32nd sample at a step of 8 m.
    QTest::newRow("2000 m comparison beside 4000 m")
        << 4000.0 << 1 << 0.0f << 1.5 << 2000.0 << 0 << record(8000)
        << Probes{mn(1, 8, at(32)), mn(249, 1992, at(7968)), mn(250, 2000, 0), ov(250, 2000, 0)};
    // Taken at 12.5 cm spacing: 800 samples.
    QTest::newRow("SCALE 100 is not a Pelion range")
        << 1000.0 << 1 << 0.0f << 1.5 << 100.0 << 0 << record(8000)
        << Probes{mn(1, 2, at(16)), mn(49, 98, at(784)), mn(50, 100, 0)};
    // Point 249 reads sample 249 * 16 = 3984; point 250 would need sample 4000, the first one
    // absent.
    QTest::newRow("shorter than its range")
        << 1000.0 << 1 << 0.0f << 1.5 << 1000.0 << 4 << record(4000)
        << Probes{mn(249, 498, 4 + at(3984)), mn(250, 500, 4), ov(249, 498, 4 + at(3984)),
                  ov(250, 500, 4)};
    QTest::newRow("shorter than its header")
        << 1000.0 << 1 << 0.0f << 1.5 << 1000.0 << 4 << QByteArray(100, '\x33')
        << Probes{mn(0, 0, 4), mn(499, 998, 4), ov(0, 0, 4), ov(499, 998, 4)};
    // SCALE 3000 counts 24000 samples at 12.5 cm, but a record holds 8000.
    QTest::newRow("longer than 8000 samples")
        << 2000.0 << 1 << 0.0f << 1.5 << 3000.0 << 0 << record(16000)
        << Probes{mn(249, 996, at(7968)), mn(250, 1000, 0), mn(499, 1996, 0),
                  ov(250, 1000, at(4000))};
}

void TestKostraPelion::pelionTrace()
{
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(float, centre);
    QFETCH(double, ku);
    QFETCH(double, scale);
    QFETCH(int, sdvig);
    QFETCH(QByteArray, points);
    QFETCH(Probes, probes);

    const Pelion::Redraw r = Pelion::MakeRedraw(scaleMax, zoom, centre, ku);
    checkTrace(Pelion::TraceRule(row(scale, sdvig, points), r), 500, 500, probes);
}

// --- Level envelope ------------------------------------------------------------

void TestKostraPelion::envelopeParameter_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<int>("e");

    // 32 bytes are the shortest field that holds the parameter, which takes bytes 28 to 31. Four
    // different byte values make a wrong byte order or offset visible.
    QByteArray bytes(32, '\0');
    bytes[28] = '\x78';
    bytes[29] = '\x56';
    bytes[30] = '\x34';
    bytes[31] = '\x12';
    QTest::newRow("little-endian") << bytes << 0x12345678;
    QTest::newRow("negative") << withE(record(8000), -5) << -5;
    QTest::newRow("zero") << record(8000) << 0;
    // One byte short: the result is 0, not a number pieced together from the three bytes left.
    // Zero in turn means no envelope.
    QTest::newRow("field ends inside it") << bytes.left(31) << 0;
    QTest::newRow("empty field") << QByteArray() << 0;
}

void TestKostraPelion::envelopeParameter()
{
    QFETCH(QByteArray, points);
    QFETCH(int, e);
    QCOMPARE(Pelion::EnvelopeParameter(points), qint32(e));
}

void TestKostraPelion::envelope_data()
{
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("ku");
    QTest::addColumn<int>("dlit");
    QTest::addColumn<int>("ampl");
    QTest::addColumn<int>("e");
    QTest::addColumn<EnvelopeProbes>("probes");

    // AMPL 0: g = 10^-1.409235; at distance 0 the curves are 4.286 and -3.333 times g * 255.
    const EnvelopeProbes tenNs{emn(0, 0, 42.59487490674229, -33.12382595990949),
                               emn(499, 62.375, 36.896260096398066, -28.69230865639169),
                               eov(1, 0.125, 42.58261688039894, -33.114293528317695),
                               eov(499, 62.375, 36.896260096398066, -28.69230865639169)};
    QTest::newRow("DLIT 10") << 62.5 << 1 << 1.5 << 10 << 0 << 1000 << tenNs;
    QTest::newRow("DLIT 0 is 10 ns") << 62.5 << 1 << 1.5 << 0 << 0 << 1000 << tenNs;
    // The distance is the one drawn, at the current KU.
    QTest::newRow("KU 3,0") << 62.5 << 1 << 3.0 << 10 << 0 << 1000
                            << EnvelopeProbes{emn(499, 31.1875, 39.64330439472349, -30.82854259160369)};
    // AMPL 100: 646.6 and -502.8 at distance 0, cut to the sample range.
    QTest::newRow("cut at 127 and -128") << 1000.0 << 1 << 1.5 << 10 << 100 << 100
                                         << EnvelopeProbes{eov(0, 0, 127, -128),
                                                           eov(30, 60, 127, -126.30408445097675),
                                                           eov(35, 70, 127, -100.32690044041094),
                                                           eov(36, 72, 123.20667806203303, -95.81144609910318),
                                                           emn(0, 0, 127, -128),
                                                           emn(36, 72, 123.20667806203303, -95.81144609910318)};
}

void TestKostraPelion::envelope()
{
    QFETCH(double, scaleMax);
    QFETCH(int, zoom);
    QFETCH(double, ku);
    QFETCH(int, dlit);
    QFETCH(int, ampl);
    QFETCH(int, e);
    QFETCH(EnvelopeProbes, probes);

    const Pelion::Redraw r = Pelion::MakeRedraw(scaleMax, zoom, 0, ku);
    // The shift of 9 is in none of the expected values: the envelope does not move with the trace.
    const TraceRow t = row(scaleMax, 9, withE(record(8000), e), dlit, ampl);
    const Pelion::Envelope env = Pelion::EnvelopeRule(t, r);
    // The curves lie on the x of the trace points, 500 on each chart.
    const TracePoints trace = Pelion::TraceRule(t, r);
    // Looping over pointers avoids copying the curves into the list.
    for (const TracePoints *curve : {&env.top, &env.bottom}) {
        QCOMPARE(curve->mainX, trace.mainX);
        QCOMPARE(curve->overviewX, trace.overviewX);
        // Checked before the probes index into the curves, so a short curve ends the row here
        // instead of being read past its end.
        QCOMPARE(curve->mainY.size(), qsizetype(500));
        QCOMPARE(curve->overviewY.size(), qsizetype(500));
    }
    for (const EnvelopeProbe &probe : probes) {
        const TracePoints &top = env.top, &bottom = env.bottom;
        const double x = probe.overview ? top.overviewX[probe.index] : top.mainX[probe.index];
        const double y = probe.overview ? top.overviewY[probe.index] : top.mainY[probe.index];
        const double b = probe.overview ? bottom.overviewY[probe.index] : bottom.mainY[probe.index];
        const QByteArray where =
            (probe.overview ? "overview " : "main ") + QByteArray::number(probe.index);
        QVERIFY2(near(x, probe.x), (where + " x " + QByteArray::number(x)).constData());
        // 17 significant digits identify a double exactly, so a failure message shows the value
        // that was compared.
        QVERIFY2(near(y, probe.top), (where + " top " + QByteArray::number(y, 'g', 17)).constData());
        QVERIFY2(near(b, probe.bottom), (where + " bottom " + QByteArray::number(b, 'g', 17)).constData());
    }
}

// No envelope, also where the previous trace had one.
void TestKostraPelion::noEnvelope_data()
{
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<int>("dlit");
    QTest::addColumn<int>("ampl");

    QTest::newRow("E 0") << 1000.0 << record(8000) << 10 << 0;
    // 31 bytes miss the last byte of the parameter, so it reads as 0 as in the row above. The
    // filler is not zero, so a partial read would give a different result.
    QTest::newRow("POINTS shorter than E") << 1000.0 << QByteArray(31, '\x01') << 10 << 0;
    QTest::newRow("negative DLIT") << 1000.0 << withE(record(8000), 1000) << -10 << 0;
    QTest::newRow("AMPL at its largest") << 1000.0 << withE(record(8000), 1000)
                                         << 10 << std::numeric_limits<qint32>::max();
    // E -1 lets the curves grow without bound far out.
    QTest::newRow("E -1 on 64000 m") << 64000.0 << withE(record(8000), -1) << 10 << 0;
}

void TestKostraPelion::noEnvelope()
{
    QFETCH(double, scaleMax);
    QFETCH(QByteArray, points);
    QFETCH(int, dlit);
    QFETCH(int, ampl);

    const Pelion::Redraw r = Pelion::MakeRedraw(scaleMax, 1, 0, 1.5);
    Pelion::Envelope env;
    // Fills the envelope from a valid record first, and checks that it was filled; otherwise the
    // empty result below could simply be the initial state.
    Pelion::EnvelopeRule(row(scaleMax, 0, withE(record(8000), 1000), 10, 0), r, env);
    QVERIFY(!env.isEmpty());

    // Reuses the same object: a rule that returned early without clearing it would leave the
    // previous trace's curves in place.
    Pelion::EnvelopeRule(row(scaleMax, 0, points, dlit, ampl), r, env);
    QVERIFY(env.isEmpty());
    for (const TracePoints *curve : {&env.top, &env.bottom}) {
        QCOMPARE(curve->mainCount(), qsizetype(0));
        QCOMPARE(curve->overviewCount(), qsizetype(0));
        QCOMPARE(curve->mainY.size(), qsizetype(0));
        QCOMPARE(curve->overviewY.size(), qsizetype(0));
    }
    // The trace itself is drawn all the same.
    QCOMPARE(Pelion::TraceRule(row(scaleMax, 0, points), r).mainCount(), qsizetype(500));
}

// Creates no application object, as the rules are checked on plain values without widgets or an
// event loop. The moc include has to follow the class, since Q_OBJECT is used in a source file.
QTEST_APPLESS_MAIN(TestKostraPelion)
#include "tst_kostrapelion.moc"
