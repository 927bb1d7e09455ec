#include "ChartCursorInput.h"
#include "Chart.h"
#include "CursorMath.h"
#include "TraceCharts.h"
#include "Velmar21.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

ChartCursorInput::ChartCursorInput(TForm1 &form) : QObject(&form), m_form(form), m_chart(form.mainChart())
{
    // A click or Tab gives the chart the keyboard, for the arrow keys.
    form.mainChart()->setFocusPolicy(Qt::StrongFocus);
    form.mainChart()->installEventFilter(this);
}

bool ChartCursorInput::insidePlot(const QPoint &pixel) const
{
    return m_form.mainChart()->plotRect().contains(pixel);
}

ChartCursorInput::Hold ChartCursorInput::lineAt(int x) const
{
    const Chart &chart = *m_form.mainChart();
    Hold nearest = Hold::None;
    double best = GrabDistance + 1;
    for (const auto &[series, hold] : {std::pair{MainSeries::K1, Hold::K1}, std::pair{MainSeries::K2, Hold::K2}}) {
        if (!chart.seriesActive(series) || chart.pointCount(series) == 0)
            continue;
        const double lineX = chart.xAxis->coordToPixel(chart.graph(series)->data()->constBegin()->key);
        const double distance = std::abs(lineX - x);
        if (distance <= GrabDistance && distance < best) {
            best = distance;
            nearest = hold;
        }
    }
    return nearest;
}

void placeCursorAt(TForm1 &form, bool k2, double metres)
{
    // Nothing drawn yet: no window to measure in.
    if (form.traceRedraw().lastGeometry.scaledStep == 0)
        return;
    form.placeCursor(k2, Cursor::PositionAt(metres, form.traceRedraw().lastGeometry));
}

void ChartCursorInput::placeAt(bool k2, const QPoint &pixel)
{
    placeCursorAt(m_form, k2, m_form.mainChart()->pixelToCoord(pixel).x());
}

bool ChartCursorInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_chart)
        return false;
    // Only input is handled; the other events include those a chart sends while it is
    // torn down, when it is a chart no longer.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    Chart &chart = *static_cast<Chart *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() != Qt::LeftButton || !insidePlot(at))
            return false;
        m_pressedAt = at;
        m_hold = lineAt(at.x());
        if (m_hold == Hold::None) {
            m_hold = Hold::Click; // the chart may still pan if the mouse moves on
            return false;
        }
        // A line taken hold of moves sideways; the chart must not pan meanwhile.
        m_dragWasOn = chart.verticalDrag();
        chart.setVerticalDrag(false);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->position().toPoint();
        if (m_hold == Hold::K1 || m_hold == Hold::K2) {
            placeAt(m_hold == Hold::K2, at);
            return false; // the position readout in the status bar follows as well
        }
        if (m_hold == Hold::Click && (at - m_pressedAt).manhattanLength() > ClickSlack)
            m_hold = Hold::None; // a pan, not a click
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        const Hold hold = m_hold;
        m_hold = Hold::None;
        if (hold == Hold::K1 || hold == Hold::K2) {
            chart.setVerticalDrag(m_dragWasOn);
            return true;
        }
        if (hold == Hold::Click)
            placeAt(!m_form.K1Active(), m_pressedAt);
        return false;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
            return false;
        if (m_form.traceRedraw().lastGeometry.scaledStep == 0)
            return true;
        const bool k2 = !m_form.K1Active();
        const int step = (key->modifiers() & Qt::ShiftModifier) ? 10 : 1;
        const int direction = key->key() == Qt::Key_Right ? 1 : -1;
        const DisplayState &shown = m_form.displayState();
        m_form.placeCursor(k2, (k2 ? shown.posK2 : shown.posK1) + direction * step);
        return true;
    }
    default:
        return false;
    }
}
