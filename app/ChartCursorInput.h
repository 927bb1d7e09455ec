#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>

class TForm1;

// Puts a cursor at the point of the last plot's window nearest to a distance in
// metres, as a click at that distance does; nothing while nothing has been drawn.
void placeCursorAt(TForm1 &form, bool k2, double metres);

// Cursors by mouse and keys on the main chart. A click in the plotting rectangle
// puts the active cursor at that distance; pressing on a cursor line and dragging
// moves that line; with the chart focused, Left and Right step the active cursor
// one point, ten with Shift. Each goes through the same clamping and readout as a
// button step. A drag that starts off the lines still pans the chart vertically.
class ChartCursorInput : public QObject
{
    Q_OBJECT
public:
    explicit ChartCursorInput(TForm1 &form);

    // How near (pixels) a press must be to a line to take hold of it.
    static constexpr int GrabDistance = 4;
    // A press that moves no further than this before its release is a click.
    static constexpr int ClickSlack = 3;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Hold { None, Click, K1, K2 };
    // The cursor whose line is within reach of x, if any.
    Hold lineAt(int x) const;
    void placeAt(bool k2, const QPoint &pixel);
    bool insidePlot(const QPoint &pixel) const;

    TForm1 &m_form;
    // The chart watched, held apart from the window: while the window is torn down its
    // children still send events here after the window's own part is gone.
    QPointer<QObject> m_chart;
    Hold m_hold = Hold::None;
    QPoint m_pressedAt;
    bool m_dragWasOn = false;
};
