// The chart set the plotters fill, the plans they hand to the frame every plotter
// shares, and the rows they read.

#include "Plotting.h"
#include "Chart.h"
#include "Dataset.h"
#include "TraceCharts.h"
#include "VarnelPlot.h"
#include "Columns.h"

using namespace Columns;

// Moves trace points, window ranges and envelopes onto the charts, and prepares what a redraw
// works from: a table row becomes a TraceRow, a family's redraw becomes a TracePlan. The chart
// setters write both entries of main and overview alike, which keeps screen and report showing the
// same data. They ask for no repaint themselves; replotScreen does that for entry 0, so it belongs
// after the last change of a redraw.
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

// One chart answers for all four, because showGroup and hideGroup switch a slot's series on every
// chart together.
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
    // Each edge is a line of two points, split below into an x list and a y list: an edge from (2,
    // 0) to (2, 5) becomes x {2, 2} and y {0, 5}.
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
    // The envelopes have their own series numbers on the overview and on the main chart, hence two
    // inner loops.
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
    main[0]->replotQueued();
    overview[0]->replotQueued();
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
    // With Samples::Skip the points keep their initial value, so such a row serves for its window
    // but not for drawing a trace.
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
    // This limit is in metres, whereas winLeft and winRight are in reference cm; the two can't be
    // compared directly.
    plan.overviewAxisMax = redraw.overviewAxisMax();
    // The rule holds its own copy of redraw, so the plan stays usable after the caller's redraw is
    // gone.
    plan.trace = traceRuleOf(redraw);
    return plan;
}

TracePlan zoomPlanOf(const Plot::ZoomRedraw &redraw)
{
    // The trace rule is left empty here, and calling an empty std::function throws, so one has to
    // be assigned before the plan's rule is called.
    TracePlan plan;
    plan.geometry = redraw.geometry();
    plan.winLeft = redraw.winLeft;
    plan.winRight = redraw.winRight;
    plan.ovK = redraw.ovK;
    plan.overviewAxisMax = redraw.overviewAxisMax();
    plan.drawFrame = true;
    return plan;
}
