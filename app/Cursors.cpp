// The two measuring cursors on the main chart and the report, their readings and
// the distance between them, and the position readout under the mouse.

#include "Chart.h"
#include "CursorMath.h"
#include "FamilyTables.h"
#include "KostraPlot.h"
#include "NumberText.h"
#include "TraceCharts.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QLabel>
#include <QLineEdit>

void TForm1::DrawCursorLine(Chart *chart, double x, int series, QLineEdit *box)
{
    const QCPRange amplitude = TDBChart1->axisRange(Chart::Axis::Left);
    chart->setSeriesData(series, {x, x}, {amplitude.lower, amplitude.upper});
    box->setText(Cursor::ReadingText(x));
}

void TForm1::writeDistance()
{
    Edit_l->setText(Cursor::ReadingText(Cursor::DistanceHundredths(m_display.readingK1.value(), m_display.readingK2.value()) * 0.01));
}

void TForm1::PositionsFromReadings(const Plot::PlotGeometry &geometry)
{
    const float r1 = float(m_display.readingK1.value() * 100);
    const float r2 = float(m_display.readingK2.value() * 100);
    posK1 = Cursor::PositionOf(r1, geometry);
    posK2 = Cursor::PositionOf(r2, geometry);
    // The lines keep the x at which they stand: that is the reading.
    Edit_k1->setText(Cursor::ReadingText(r1 * 0.01));
    Edit_k2->setText(Cursor::ReadingText(r2 * 0.01));
    writeDistance();
}

void TForm1::ReadingsFromPositions(const Plot::PlotGeometry &geometry)
{
    if (geometry.step == 0)
        return;
    const double x1 = Cursor::ReadingOf(posK1, geometry);
    const double x2 = Cursor::ReadingOf(posK2, geometry);
    for (Chart *chart : {TDBChart1, form_print->QRChart2}) {
        DrawCursorLine(chart, x1, MainSeries::K1, Edit_k1);
        DrawCursorLine(chart, x2, MainSeries::K2, Edit_k2);
    }
    writeDistance();
    TDBChart1->replot(QCustomPlot::rpQueuedReplot);
}

void TForm1::MoveCursor(float range, int zoom, float, int &position, int series, int type, QLineEdit *box)
{
    position = Cursor::Clamped(position, Family::CursorLimit(type));
    double x;
    if (Family::FamilyOf(type) == Family::Kind::Varnel) {
        // The step of the last plot, as the redraw's readings use it: a comparison row
        // of a longer range must not make the line jump by another step.
        x = Cursor::ReadingOf(position, lastGeometry);
    } else {
        const Plot::ZoomWindow window = Plot::ZoomWindowOf(type, range, zoom, zoomCenter);
        const double ku = Plot::UsableKu(m_display.velocityFactor.value());
        x = (Plot::AtKu(window.start, ku) + position * Plot::AtKu(window.step, ku)) * 0.01;
    }
    DrawCursorLine(TDBChart1, x, series, box);
    DrawCursorLine(form_print->QRChart2, x, series, box);
    writeDistance();
    TDBChart1->replot(QCustomPlot::rpQueuedReplot);
}

void TForm1::TDBChart1MouseMove(const QPoint &position)
{
    const QRect plot = TDBChart1->plotRect();
    // The area below the plotting rectangle counts as well.
    if (!(plot.left() < position.x() && position.x() < plot.right() && plot.top() < position.y()
          && position.y() < 5 * plot.bottom()))
        return;
    const QPointF value = TDBChart1->pixelToCoord(position);
    StatusPanel0->setText(TDBChart1->bottomAxisText(value.x()));
}
