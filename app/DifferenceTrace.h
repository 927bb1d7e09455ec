#pragma once
#include "TraceDifference.h"
#include "TracePoints.h"

#include <QObject>

class Chart;
class TForm1;
class TraceRedraw;
struct DrawnTraces;

// The current trace minus comparison row 1, as a white line on both charts of the
// main window, while the user has it on and the set holds a row 1, over the
// distances where both recorded samples. Its series are added to the charts the
// first time it is turned on and follow every redraw.
class DifferenceTrace : public QObject
{
    Q_OBJECT
public:
    explicit DifferenceTrace(TForm1 &form);

    void setShown(bool shown);
    // Recomputes the line from the traces the last redraw drew.
    void update();

    static constexpr const char *SeriesTitle = "Разность";

private:
    struct Target {
        Chart *chart;
        int current;     // series of the current trace
        bool overview;   // the overview, which draws the whole range
        int difference;  // -1 until it is added
    };
    // The two traces the line is drawn from; none while it is not drawn.
    struct Drawn {
        const Plot::TracePoints *current = nullptr;
        const Plot::TracePoints *row1 = nullptr;
        const DrawnTraces *traces = nullptr;
    };
    void addSeries();
    void refill(Target &target, const Drawn &drawn, const Plot::Span &where);

    const TraceRedraw &m_redraw;
    bool m_shown = false;
    Target m_targets[2];
    Plot::Polyline m_line; // reused by every redraw
};
