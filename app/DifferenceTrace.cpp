#include "DifferenceTrace.h"
#include "Chart.h"
#include "TraceCharts.h"
#include "Velmar21.h"

namespace {

void keysAndValues(const Chart &chart, int series, QVector<double> &x, QVector<double> &y)
{
    const auto data = chart.graph(series)->data();
    x.resize(data->size());
    y.resize(data->size());
    qsizetype i = 0;
    for (const QCPGraphData &d : *data) {
        x[i] = d.key;
        y[i] = d.value;
        ++i;
    }
}

} // namespace

DifferenceTrace::DifferenceTrace(TForm1 &form)
    : QObject(&form),
      m_form(form),
      m_targets{{form.TDBChart1, traceGroup(0).main, traceGroup(1).main, -1},
                {form.DBChart1, traceGroup(0).overview, traceGroup(1).overview, -1}}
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
    for (Target &target : m_targets)
        if (target.difference >= 0)
            refill(target);
}

void DifferenceTrace::refill(Target &target)
{
    Chart &chart = *target.chart;
    const bool drawn = m_shown && chart.seriesActive(target.current) && chart.seriesActive(target.row1);
    if (drawn) {
        // Draws as the traces do: steps or lines, in the same direction.
        chart.setStepDrawing(target.difference, chart.stepDrawing(target.current));
        chart.setStepsInverted(target.difference, chart.stepsInverted(target.current));
        keysAndValues(chart, target.current, m_current.x, m_current.y);
        keysAndValues(chart, target.row1, m_row1.x, m_row1.y);
        Plot::DifferenceOf(m_current.x, m_current.y, m_row1.x, m_row1.y, m_line);
        chart.setSeriesData(target.difference, m_line.x, m_line.y);
    }
    chart.setSeriesActive(target.difference, drawn);
    chart.replot(QCustomPlot::rpQueuedReplot);
}
