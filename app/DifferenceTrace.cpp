#include "DifferenceTrace.h"
#include "Chart.h"
#include "TraceCharts.h"
#include "TraceRedraw.h"
#include "Velmar21.h"

namespace {

// A run of a series' own points, read in place.
struct GraphPoints {
    QCPGraphDataContainer::const_iterator begin;
    qsizetype count;
    qsizetype size() const { return count; }
    double key(qsizetype i) const { return begin[i].key; }
    double value(qsizetype i) const { return begin[i].value; }
};

// The points of a series over the keys the chart shows, with the one point beyond
// each end that a line to the edge needs. A Varnel trace lies over the whole range
// while the main chart shows its window only, and the window changes only with a
// redraw, which computes the line again.
GraphPoints shownPoints(const Chart &chart, int series, const QCPRange &shown)
{
    const auto data = chart.graph(series)->data();
    const auto begin = data->findBegin(shown.lower, true);
    return {begin, data->findEnd(shown.upper, true) - begin};
}

GraphPoints allPoints(const Chart &chart, int series)
{
    const auto data = chart.graph(series)->data();
    return {data->constBegin(), data->size()};
}

} // namespace

DifferenceTrace::DifferenceTrace(TForm1 &form)
    : QObject(&form), m_redraw(form.traceRedraw()),
      m_targets{{form.mainChart(), traceGroup(0).main, traceGroup(1).main, -1},
                {form.overviewChart(), traceGroup(0).overview, traceGroup(1).overview, -1}}
{
    connect(&form, &TForm1::tracesRedrawn, this, [this] {
        if (m_shown)
            update();
    });
}

void DifferenceTrace::setShown(bool shown)
{
    m_shown = shown;
    if (shown)
        addSeries();
    update();
}

void DifferenceTrace::addSeries()
{
    for (Target &target : m_targets) {
        if (target.difference >= 0)
            continue;
        Chart &chart = *target.chart;
        target.difference = chart.addSeries(QString::fromUtf8(SeriesTitle), Qt::white);
        chart.setSeriesKeyAxis(target.difference, chart.seriesKeyAxis(target.current));
        chart.setStepDrawing(target.difference, chart.stepDrawing(target.current));
    }
}

void DifferenceTrace::update()
{
    // Where either trace recorded nothing the charts draw it flat at its shift.
    const Plot::Span where =
        m_shown ? Plot::OverlapOf(m_redraw.recordedLayout(0), m_redraw.recordedLayout(1)) : Plot::Span::Nowhere();
    for (Target &target : m_targets)
        if (target.difference >= 0)
            refill(target, where);
}

void DifferenceTrace::refill(Target &target, const Plot::Span &where)
{
    Chart &chart = *target.chart;
    const bool drawn = m_shown && chart.seriesActive(target.current) && chart.seriesActive(target.row1);
    if (drawn) {
        // Draws as the traces do: steps or lines, in the same direction.
        chart.setStepDrawing(target.difference, chart.stepDrawing(target.current));
        chart.setStepsInverted(target.difference, chart.stepsInverted(target.current));
        const QCPRange shown = chart.axisRange(chart.seriesKeyAxis(target.current));
        Plot::DifferenceOf(shownPoints(chart, target.current, shown), allPoints(chart, target.row1), m_line, where);
        chart.setSeriesData(target.difference, m_line.x, m_line.y);
    }
    chart.setSeriesActive(target.difference, drawn);
    chart.replot(QCustomPlot::rpQueuedReplot);
}
