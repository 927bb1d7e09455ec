#include "DifferenceTrace.h"
#include "Chart.h"
#include "TraceCharts.h"
#include "TraceRedraw.h"
#include "Velmar21.h"

#include <algorithm>

namespace {

// A run of a trace's drawn points, read in place.
struct DrawnRun {
    const double *x;
    const double *y;
    qsizetype count;
    qsizetype size() const { return count; }
    double key(qsizetype i) const { return x[i]; }
    double value(qsizetype i) const { return y[i]; }
};

DrawnRun allPoints(const QVector<double> &x, const QVector<double> &y)
{
    return {x.constData(), y.constData(), std::min(x.size(), y.size())};
}

// The points over the distances a chart shows, with the one point beyond each end
// that a line to the edge needs. A Varnel trace lies over the whole range while the
// main chart shows its window only, and the window changes only with a redraw,
// which computes the line again.
DrawnRun shownPoints(const QVector<double> &x, const QVector<double> &y, const Plot::Span &shown)
{
    const DrawnRun all = allPoints(x, y);
    const double *end = all.x + all.count;
    const double *first = std::lower_bound(all.x, end, shown.lower);
    if (first != all.x)
        --first;
    const double *last = std::upper_bound(all.x, end, shown.upper);
    if (last != end)
        ++last;
    const qsizetype from = first - all.x;
    return {first, all.y + from, std::max<qsizetype>(last - first, 0)};
}

} // namespace

DifferenceTrace::DifferenceTrace(TForm1 &form)
    : QObject(&form), m_redraw(form.traceRedraw()),
      m_targets{{form.mainChart(), traceGroup(0).main, false, -1},
                {form.overviewChart(), traceGroup(0).overview, true, -1}}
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
    const DrawnTraces &traces = m_redraw.drawn();
    const bool drawn = m_shown && traces.shown[0] && traces.shown[1];
    const Plot::TracePoints current = drawn ? traces.inKeyOrder(0) : Plot::TracePoints();
    const Plot::TracePoints row1 = drawn ? traces.inKeyOrder(1) : Plot::TracePoints();
    for (Target &target : m_targets)
        if (target.difference >= 0)
            refill(target, drawn ? Drawn{&current, &row1, &traces} : Drawn{}, where);
}

void DifferenceTrace::refill(Target &target, const Drawn &drawn, const Plot::Span &where)
{
    Chart &chart = *target.chart;
    if (drawn.current) {
        // Draws as the traces do: steps or lines, in the same direction.
        chart.setStepDrawing(target.difference, chart.stepDrawing(target.current));
        chart.setStepsInverted(target.difference, chart.stepsInverted(target.current));
        const Plot::TracePoints &current = *drawn.current, &row1 = *drawn.row1;
        if (target.overview)
            Plot::DifferenceOf(shownPoints(current.overviewX, current.overviewY, drawn.traces->overview),
                               allPoints(row1.overviewX, row1.overviewY), m_line, where);
        else
            Plot::DifferenceOf(shownPoints(current.mainX, current.mainY, drawn.traces->window),
                               allPoints(row1.mainX, row1.mainY), m_line, where);
        chart.setSeriesData(target.difference, m_line.x, m_line.y);
    }
    chart.setSeriesActive(target.difference, drawn.current != nullptr);
    chart.replot(QCustomPlot::rpQueuedReplot);
}
