// The family plotters of the redraw object: read the display state and the data
// module's lists, have the pure plot code compute the points, and fill the chart set.

#include "TraceRedraw.h"
#include "Chart.h"
#include "Dataset.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "CursorMath.h"
#include "TraceCharts.h"
#include "PelionPlot.h"
#include "VarnelPlot.h"
#include "Columns.h"

#include <QLineEdit>

#include <algorithm>
#include <numeric>
#include <utility>

using namespace Columns;

static_assert(DrawnTraces::SlotCount == TraceSlotCount);

namespace {

void keyOrder(QVector<double> &x, QVector<double> &y)
{
    if (std::is_sorted(x.cbegin(), x.cend()))
        return;
    const qsizetype n = std::min(x.size(), y.size());
    QVector<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&x](qsizetype a, qsizetype b) { return x[a] < x[b]; });
    QVector<double> sortedX(n), sortedY(n);
    for (qsizetype i = 0; i < n; ++i) {
        sortedX[i] = x[order[i]];
        sortedY[i] = y[order[i]];
    }
    x = std::move(sortedX);
    y = std::move(sortedY);
}

Plot::Span spanOf(const QCPRange &range)
{
    return {range.lower, range.upper};
}

} // namespace

Plot::TracePoints DrawnTraces::inKeyOrder(int slot) const
{
    Plot::TracePoints points = traces[slot]; // shared with the drawn points, copied only when out of order
    keyOrder(points.mainX, points.mainY);
    keyOrder(points.overviewX, points.overviewY);
    return points;
}

void TraceRedraw::setCharts(const ChartSet &charts)
{
    // Until the first redraw the screen's charts show what they were set up with;
    // the report's charts joining the set change nothing drawn.
    if (charts.main[0] != m_charts.main[0]) {
        m_drawn = {};
        for (int slot = 0; slot < TraceSlotCount; ++slot)
            m_drawn.shown[slot] = charts.groupShown(slot);
        m_drawn.window = spanOf(charts.main[0]->axisRange(Chart::Axis::Bottom));
        m_drawn.overview = spanOf(charts.overview[0]->axisRange(Chart::Axis::Top));
    }
    m_charts = charts;
}

void TraceRedraw::showGroup(int slot)
{
    m_charts.showGroup(slot, m_points);
    std::swap(m_drawn.traces[slot], m_points);
    m_drawn.shown[slot] = true;
}

void TraceRedraw::hideGroup(int slot)
{
    m_charts.hideGroup(slot);
    m_drawn.shown[slot] = false;
    m_drawn.names[slot].clear();
}

// An axis keeps its range when handed an empty one: what it holds is what is shown.
void TraceRedraw::showOverviewRange(double right)
{
    m_charts.setOverviewRange(right);
    m_drawn.overview = spanOf(m_charts.overview[0]->axisRange(Chart::Axis::Top));
}

void TraceRedraw::showWindow(double left, double right)
{
    m_charts.setWindow(left, right);
    m_drawn.window = spanOf(m_charts.main[0]->axisRange(Chart::Axis::Bottom));
}

// Read by position: finding the largest range moves no list.
void TraceRedraw::probeScaleMax(int type)
{
    TDataModule1 &dm = *m_data;
    Dataset &picture = dm.t_picture;
    if (const std::optional<double> range = Family::DefaultScaleMax(type))
        m_display.scaleMax = float(*range);
    if (!picture.isEmpty()) {
        const int scale = picture.fieldIndex(Master::Scale);
        for (int row = 0; row < picture.recordCount(); ++row)
            m_display.scaleMax = std::max(m_display.scaleMax, float(picture.integerAt(row, scale)));
    }
    dm.probeComparisonRanges();
    if (dm.MasterCount > 0) {
        const qint64 scale = dm.t_master.asInteger(Master::Scale);
        if (scale > m_display.scaleMax)
            m_display.scaleMax = float(scale);
    }
}

// Draws the comparison rows and the current trace with the family's trace rule,
// sets the axes and the window frame: the frame every family's plotter shares.
Plot::PlotGeometry TraceRedraw::plotTraces(const TracePlan &plan)
{
    TDataModule1 &dm = *m_data;
    const ChartSet &charts = m_charts;
    Dataset &picture = dm.t_picture;
    // The comparison rows, read by position: drawing them moves no list.
    const int rows = std::min(picture.recordCount(), TraceSlotCount - 1);
    const int pictureMemo = picture.fieldIndex(Master::Memo);
    for (int slot = 1; slot <= rows; ++slot) {
        plan.trace(traceRowAt(picture, slot - 1), m_points);
        showGroup(slot);
        m_drawn.names[slot] = picture.textAt(slot - 1, pictureMemo);
    }
    for (int slot = rows + 1; slot < TraceSlotCount; ++slot)
        if (charts.groupShown(slot))
            hideGroup(slot);
    dm.comparisonDrawn();

    if (!dm.t_master.isEmpty()) {
        const Plot::TraceRow current = traceRowOf(dm.t_master);
        plan.trace(current, m_points);
        showGroup(0);
        m_drawn.names[0] = dm.t_master.asString(Master::Memo);
        if (plan.afterCurrent)
            plan.afterCurrent(current);
    } else {
        hideGroup(0);
    }

    showOverviewRange(plan.overviewAxisMax);
    showWindow(plan.winLeft * 0.01, plan.winRight * 0.01);
    if (plan.drawFrame) {
        const QCPRange amplitude = m_charts.overview[0]->axisRange(Chart::Axis::Left);
        if (plan.frameClearsEnvelopes)
            charts.clearEnvelopes();
        charts.showFrame(Plot::WindowFrameOf(plan.winLeft, plan.winRight, plan.ovK, amplitude.lower, amplitude.upper));
    }
    keepReadingsInWindow(plan.geometry);
    charts.replotScreen();
    return plan.geometry;
}

Plot::PlotGeometry TraceRedraw::plotVarnel(int type)
{
    using namespace Plot::Varnel;
    TDataModule1 &dm = *m_data;
    probeScaleMax(type);
    const Redraw redraw = MakeRedraw(m_display.scaleMax, Family::PointsPerScreen(type), m_display.velocityFactor.value());

    Dataset &current = m_display.currentList == 1 ? dm.t_master : dm.t_picture;
    if (current.isEmpty()) {
        const ChartSet &charts = m_charts;
        hideGroup(0);
        for (int slot = 1; slot < TraceSlotCount; ++slot)
            if (charts.groupShown(slot))
                hideGroup(slot);
        charts.replotScreen();
        return {};
    }
    // The window needs the row's range and zoom only: its samples are read once, when it is drawn.
    TracePlan plan = varnelPlan(redraw, CurrentWindow(traceRowOf(current, Samples::Skip), redraw));
    plan.drawFrame = dm.MasterCount > 0 || !dm.t_picture.isEmpty();
    plan.frameClearsEnvelopes = true;
    return plotTraces(plan);
}

Plot::PlotGeometry TraceRedraw::plotKostra(int type)
{
    using namespace Plot::Kostra;
    probeScaleMax(type);
    const Redraw redraw = MakeRedraw(type, m_display.scaleMax, m_display.zoomFactor(), m_display.zoomCenter, m_display.velocityFactor.value());
    TracePlan plan = zoomPlanOf(redraw);
    plan.trace = traceRuleOf(redraw);
    plan.frameClearsEnvelopes = true;
    return plotTraces(plan);
}

Plot::PlotGeometry TraceRedraw::plotPelion(int type)
{
    using namespace Plot::Pelion;
    probeScaleMax(type);
    const Redraw redraw = MakeRedraw(m_display.scaleMax, m_display.zoomFactor(), m_display.zoomCenter, m_display.velocityFactor.value());
    TracePlan plan = zoomPlanOf(redraw);
    plan.trace = traceRuleOf(redraw);
    // The envelope belongs to the current trace; with an empty list the last one stays.
    plan.afterCurrent = [this, &redraw](const Plot::TraceRow &current) {
        const ChartSet &charts = m_charts;
        charts.clearEnvelopes();
        EnvelopeRule(current, redraw, m_envelope);
        if (!m_envelope.isEmpty())
            charts.showEnvelope(m_envelope.top, m_envelope.bottom);
    };
    plan.frameClearsEnvelopes = false;
    return plotTraces(plan);
}

std::optional<Plot::TraceRow> TraceRedraw::rowOfGroup(int slot) const
{
    const TDataModule1 &dm = *m_data;
    if (slot == 0)
        return dm.t_master.isEmpty() ? std::nullopt : std::optional(traceRowOf(dm.t_master));
    const Dataset &picture = dm.t_picture;
    if (slot < 1 || slot >= TraceSlotCount || slot > picture.recordCount())
        return std::nullopt;
    return traceRowAt(picture, slot - 1);
}

Plot::RecordedLayout TraceRedraw::recordedLayout(int slot) const
{
    const std::optional<Plot::TraceRow> row = rowOfGroup(slot);
    return row ? Plot::RecordedLayoutOf(m_display.deviceType, *row, m_display.velocityFactor.value())
               : Plot::RecordedLayout();
}

Plot::Polyline TraceRedraw::recordedTrace(int slot) const
{
    const std::optional<Plot::TraceRow> row = rowOfGroup(slot);
    return row ? Plot::RecordedTrace(m_display.deviceType, *row, m_display.velocityFactor.value()) : Plot::Polyline();
}

void TraceRedraw::keepReadingsInWindow(const Plot::PlotGeometry &geometry) const
{
    // A reading left from another range or device type may lie past the window.
    const double windowEnd = double(geometry.count) * double(geometry.scaledStep);
    for (const auto &[reading, box] : {std::pair{&m_display.readingK1, m_readouts.k1}, std::pair{&m_display.readingK2, m_readouts.k2}})
        if (reading->value() > windowEnd)
            box->setText(Cursor::ReadingText(m_drawn.window.upper));
}

