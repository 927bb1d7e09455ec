// The window side of the plotters: reads the display state and the datasets, has the
// pure plot code compute the points, and fills the charts of both windows.

#include "Plotting.h"
#include "Chart.h"
#include "Dataset.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "NumberText.h"
#include "TraceCharts.h"
#include "PelionPlot.h"
#include "VarnelPlot.h"
#include "TraceRedraw.h"
#include "Columns.h"

#include <QLineEdit>

using namespace Columns;

void ChartSet::showGroup(int slot, const Plot::TracePoints &points) const
{
    const TraceGroup group = traceGroup(slot);
    for (int w = 0; w < 2; ++w) {
        overview[w]->setSeriesData(group.overview, points.overviewX, points.overviewY);
        main[w]->setSeriesData(group.main, points.mainX, points.mainY);
        overview[w]->setSeriesActive(group.overview, true);
        main[w]->setSeriesActive(group.main, true);
    }
}

void ChartSet::hideGroup(int slot) const
{
    const TraceGroup group = traceGroup(slot);
    for (int w = 0; w < 2; ++w) {
        overview[w]->setSeriesActive(group.overview, false);
        main[w]->setSeriesActive(group.main, false);
    }
}

bool ChartSet::groupShown(int slot) const
{
    return main[0]->seriesActive(traceGroup(slot).main);
}

void ChartSet::setWindow(double left, double right) const
{
    for (Chart *chart : main)
        chart->setAxisRange(Chart::Axis::Bottom, left, right);
}

void ChartSet::setOverviewRange(double right) const
{
    // The envelopes sit on the overview's bottom axis, which shows no labels: it
    // spans the same range so that they line up with the traces.
    for (Chart *chart : overview) {
        chart->setAxisRange(Chart::Axis::Top, 0, right);
        chart->setAxisRange(Chart::Axis::Bottom, 0, right);
    }
}

void ChartSet::showFrame(const Plot::WindowFrame &frame) const
{
    const std::pair<int, const Plot::FrameEdge *> edges[] = {{OverviewSeries::FrameRight, &frame.right},
                                                             {OverviewSeries::FrameLeft, &frame.left},
                                                             {OverviewSeries::FrameBottom, &frame.bottom},
                                                             {OverviewSeries::FrameTop, &frame.top}};
    for (Chart *chart : overview)
        for (const auto &[series, edge] : edges)
            chart->setSeriesData(series, {edge->first.x(), edge->second.x()}, {edge->first.y(), edge->second.y()});
}

void ChartSet::clearEnvelopes() const
{
    for (int w = 0; w < 2; ++w) {
        for (int series : {OverviewSeries::UpperEnvelope, OverviewSeries::LowerEnvelope})
            overview[w]->clearSeries(series);
        for (int series : {MainSeries::UpperEnvelope, MainSeries::LowerEnvelope})
            main[w]->clearSeries(series);
    }
}

void ChartSet::showEnvelope(const Plot::TracePoints &top, const Plot::TracePoints &bottom) const
{
    for (int w = 0; w < 2; ++w) {
        overview[w]->setSeriesData(OverviewSeries::UpperEnvelope, top.overviewX, top.overviewY);
        overview[w]->setSeriesData(OverviewSeries::LowerEnvelope, bottom.overviewX, bottom.overviewY);
        main[w]->setSeriesData(MainSeries::UpperEnvelope, top.mainX, top.mainY);
        main[w]->setSeriesData(MainSeries::LowerEnvelope, bottom.mainX, bottom.mainY);
    }
}

void ChartSet::replotScreen() const
{
    // The report's charts only hold their points; they are painted with the page.
    main[0]->replot(QCustomPlot::rpQueuedReplot);
    overview[0]->replot(QCustomPlot::rpQueuedReplot);
}

Plot::TraceRow traceRowOf(const Dataset &d, Samples samples)
{
    return traceRowAt(d, d.recNo(), samples);
}

Plot::TraceRow traceRowAt(const Dataset &d, int rowNo, Samples samples)
{
    Plot::TraceRow row;
    row.scale = d.valueAt(rowNo, d.fieldIndex(Master::Scale)).toDouble();
    row.zoomL = d.valueAt(rowNo, d.fieldIndex(Master::ZoomL)).toDouble();
    row.startPlan = d.valueAt(rowNo, d.fieldIndex(Master::StartPlan)).toDouble();
    row.sdvig = qint32(d.integerAt(rowNo, d.fieldIndex(Master::Sdvig)));
    row.dlit = qint32(d.integerAt(rowNo, d.fieldIndex(Master::Dlit)));
    row.ampl = qint32(d.integerAt(rowNo, d.fieldIndex(Master::Ampl)));
    if (samples == Samples::Read)
        row.points = d.bytesAt(rowNo, d.fieldIndex(Master::Points));
    return row;
}

TracePlan varnelPlan(const Plot::Varnel::Redraw &redraw, const Plot::Varnel::Window &window)
{
    TracePlan plan;
    plan.geometry = window.geometry;
    plan.winLeft = window.winLeft;
    plan.winRight = window.winRight;
    plan.ovK = redraw.ovK;
    plan.overviewAxisMax = redraw.overviewAxisMax();
    plan.trace = traceRuleOf(redraw);
    return plan;
}

TracePlan zoomPlanOf(const Plot::ZoomRedraw &redraw)
{
    TracePlan plan;
    plan.geometry = redraw.geometry();
    plan.winLeft = redraw.winLeft;
    plan.winRight = redraw.winRight;
    plan.ovK = redraw.ovK;
    plan.overviewAxisMax = redraw.overviewAxisMax();
    plan.drawFrame = true;
    return plan;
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
    // Until the next redraw a move of the comparison list by the user only probes its range.
    picture.tag = 1;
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
    for (int slot = 1; slot <= rows; ++slot) {
        plan.trace(traceRowAt(picture, slot - 1), m_points);
        charts.showGroup(slot, m_points);
    }
    for (int slot = rows + 1; slot < TraceSlotCount; ++slot)
        if (charts.groupShown(slot))
            charts.hideGroup(slot);
    // A drawn comparison set ends the range probing: the user's next move of the
    // list shows its row. An empty one keeps the skip for its next change.
    picture.tag = picture.isEmpty() ? 2 : 0;

    if (!dm.t_master.isEmpty()) {
        const Plot::TraceRow current = traceRowOf(dm.t_master);
        plan.trace(current, m_points);
        charts.showGroup(0, m_points);
        if (plan.afterCurrent)
            plan.afterCurrent(current);
    } else {
        charts.hideGroup(0);
    }

    charts.setOverviewRange(plan.overviewAxisMax);
    charts.setWindow(plan.winLeft * 0.01, plan.winRight * 0.01);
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
        charts.hideGroup(0);
        for (int slot = 1; slot < TraceSlotCount; ++slot)
            if (charts.groupShown(slot))
                charts.hideGroup(slot);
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

void TraceRedraw::keepReadingsInWindow(const Plot::PlotGeometry &geometry) const
{
    // A reading left from another range or device type may lie past the window.
    const double windowEnd = double(geometry.count) * double(geometry.scaledStep);
    for (const auto &[reading, box] : {std::pair{&m_display.readingK1, m_readouts.k1}, std::pair{&m_display.readingK2, m_readouts.k2}})
        if (reading->value() > windowEnd)
            box->setText(NumberText::formatFixed(m_charts.main[0]->axisRange(Chart::Axis::Bottom).upper, 7, 2));
}

