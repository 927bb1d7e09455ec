// The two measuring cursors on the main chart and the report, their readings and
// the distance between them.

#include "TraceRedraw.h"
#include "Chart.h"
#include "CursorMath.h"
#include "FamilyTables.h"
#include "KostraPlot.h"
#include "NumberText.h"
#include "TraceCharts.h"

#include <QLineEdit>

TraceRedraw::TraceRedraw(DisplayState &display) : m_display(display) {}

void TraceRedraw::drawCursorLine(Chart *chart, double x, int series, QLineEdit *box) const
{
    const QCPRange amplitude = m_charts.main[0]->axisRange(Chart::Axis::Left);
    chart->setSeriesData(series, {x, x}, {amplitude.lower, amplitude.upper});
    box->setText(Cursor::ReadingText(x));
}

void TraceRedraw::writeDistance() const
{
    m_readouts.distance->setText(Cursor::ReadingText(
        Cursor::DistanceHundredths(m_display.readingK1.value(), m_display.readingK2.value()) * 0.01));
}

void TraceRedraw::positionsFromReadings(const Plot::PlotGeometry &geometry)
{
    const float r1 = float(m_display.readingK1.value() * 100);
    const float r2 = float(m_display.readingK2.value() * 100);
    m_display.posK1 = Cursor::PositionOf(r1, geometry);
    m_display.posK2 = Cursor::PositionOf(r2, geometry);
    // The lines keep the x at which they stand: that is the reading.
    m_readouts.k1->setText(Cursor::ReadingText(r1 * 0.01));
    m_readouts.k2->setText(Cursor::ReadingText(r2 * 0.01));
    writeDistance();
}

void TraceRedraw::readingsFromPositions(const Plot::PlotGeometry &geometry) const
{
    if (geometry.step == 0)
        return;
    const double x1 = Cursor::ReadingOf(m_display.posK1, geometry);
    const double x2 = Cursor::ReadingOf(m_display.posK2, geometry);
    for (Chart *chart : m_charts.main) {
        drawCursorLine(chart, x1, MainSeries::K1, m_readouts.k1);
        drawCursorLine(chart, x2, MainSeries::K2, m_readouts.k2);
    }
    writeDistance();
    m_charts.main[0]->replotQueued();
}

void TraceRedraw::moveCursor(float range, int zoom, int &position, int series, int type, QLineEdit *box) const
{
    position = Cursor::Clamped(position, Family::CursorLimit(type));
    double x;
    if (Family::ZoomOf(type) == Family::Zoom::Instrument) {
        // The step of the last plot, as the redraw's readings use it: a comparison row
        // of a longer range must not make the line jump by another step.
        x = Cursor::ReadingOf(position, lastGeometry);
    } else {
        const Plot::ZoomWindow window = Plot::ZoomWindowOf(type, range, zoom, m_display.zoomCenter);
        const double ku = Plot::UsableKu(m_display.velocityFactor.value());
        x = (Plot::AtKu(window.start, ku) + position * Plot::AtKu(window.step, ku)) * 0.01;
    }
    for (Chart *chart : m_charts.main)
        drawCursorLine(chart, x, series, box);
    writeDistance();
    m_charts.main[0]->replotQueued();
}
