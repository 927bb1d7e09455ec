#include "TraceCharts.h"
#include "Fonts.h"

using Axis = Chart::Axis;

namespace {

const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kCursorBlue(0, 128, 255);
const QColor kAqua(0, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

// Slot colours match the row colours of the comparison list.
const QColor kSlotColours[TraceSlotCount] = {kLime, QColor(128, 255, 255), QColor(255, 128, 255),
                                             QColor(255, 128, 64)};

// Amplitudes are signed bytes plus a small shift.
constexpr double kAmplitudeLimit = 130;
// Distance range until the first trace is drawn.
constexpr double kInitialRange = 240;

Chart::Colours coloursFor(ChartSurface surface, bool overview)
{
    if (surface == ChartSurface::Screen)
        return {QColor(32, 32, 32), Qt::black, QColor(200, 200, 200), QColor(96, 96, 96)};
    // The printed overview stands on silver, the main chart on white.
    const QColor paper = overview ? kSilver : QColor(Qt::white);
    return {paper, paper, Qt::black, Qt::black};
}

void setupAxes(Chart &chart, ChartSurface surface, bool overview)
{
    chart.setColours(coloursFor(surface, overview));
    chart.setAxisRange(Axis::Left, -kAmplitudeLimit, kAmplitudeLimit);
    chart.setAxisTitle(Axis::Left, QStringLiteral("амплитуда, (усл. ед.)"));
    chart.setGrid(Axis::Left, Chart::Grid::Major);
}

// The four trace slots, then the spare fourth comparison series, never drawn.
void addTraceSeries(Chart &chart, ChartSurface surface, Axis keyAxis)
{
    static const char *const titles[TraceSlotCount] = {"ниж", "№ 1", "№ 2", "№ 3"};
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        const int i = chart.addSeries(QString::fromUtf8(titles[slot]), kSlotColours[slot]);
        chart.setSeriesKeyAxis(i, keyAxis);
        if (surface == ChartSurface::Page)
            chart.setSeriesWidth(i, 2);
    }
    chart.setSeriesActive(chart.addSeries(QStringLiteral("№ 4"), kGrey), false);
}

void addEnvelopes(Chart &chart)
{
    chart.addSeries(QStringLiteral("Top"), kAqua);
    chart.addSeries(QStringLiteral("Bottom"), kAqua);
}

} // namespace

TraceGroup traceGroup(int slot)
{
    Q_ASSERT(slot >= 0 && slot < TraceSlotCount);
    return {MainSeries::Trace + slot, OverviewSeries::Trace + slot};
}

void setupMainChart(Chart &chart, ChartSurface surface)
{
    setupAxes(chart, surface, false);
    const int k1 = chart.addSeries(QStringLiteral("K1"), kYellow);
    chart.setSeriesMarks(k1, Chart::Marks{Qt::black, kYellow});
    const int k2 = chart.addSeries(QStringLiteral("K2"), kCursorBlue);
    chart.setSeriesMarks(k2, Chart::Marks{Qt::white, kCursorBlue});
    addTraceSeries(chart, surface, Axis::Bottom);
    addEnvelopes(chart);

    chart.setAxisRange(Axis::Bottom, 0, kInitialRange);
    chart.setAxisTitle(Axis::Bottom, QStringLiteral("масштаб, (м)"));
    chart.setGrid(Axis::Bottom, Chart::Grid::MajorAndMinor);
    chart.setVerticalDrag(true);
    chart.setCursor(Qt::CrossCursor);
    chart.setTitle(QStringLiteral(" "));
}

void setupOverviewChart(Chart &chart, ChartSurface surface)
{
    setupAxes(chart, surface, true);
    addTraceSeries(chart, surface, Axis::Top);
    // The window frame: dashed silver on the screen; dotted on the page, in black,
    // since silver would not show on the page's silver.
    for (int n = OverviewSeries::FrameRight; n <= OverviewSeries::FrameTop; ++n) {
        const bool page = surface == ChartSurface::Page;
        const int edge = chart.addSeries(QString(), page ? QColor(Qt::black) : kSilver);
        chart.setSeriesKeyAxis(edge, Axis::Top);
        chart.setSeriesPenStyle(edge, page ? Qt::DotLine : Qt::DashLine);
    }
    addEnvelopes(chart);

    // Distances are read off the top axis, which the traces and the frame use.
    chart.setAxisRange(Axis::Top, 0, kInitialRange);
    chart.setGrid(Axis::Top, Chart::Grid::Major);
    chart.setGrid(Axis::Bottom, Chart::Grid::None);
    chart.setTicksShown(Axis::Bottom, false);
    // The strip is short: the narrow face keeps the amplitude title within its height.
    chart.setTextFont(Fonts::narrow());
}

void applyStepDrawing(Chart &chart, bool steps)
{
    for (int i = 0; i < chart.seriesCount(); ++i)
        chart.setStepDrawing(i, steps);
}

void setTraceStepsInverted(Chart &main, Chart &overview, bool inverted)
{
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        const TraceGroup group = traceGroup(slot);
        main.setStepsInverted(group.main, inverted);
        overview.setStepsInverted(group.overview, inverted);
    }
}
