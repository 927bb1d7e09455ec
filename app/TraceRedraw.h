#pragma once
#include "DisplayState.h"
#include "Plotting.h"

#include "PelionPlot.h"
#include "RecordedTrace.h"
#include "TraceDifference.h"
#include "TracePoints.h"

#include <optional>

class Chart;
class QLineEdit;
class TDataModule1;

// What the last redraw drew: the points of each trace group (0 the current trace,
// 1 to 3 the comparison rows) as the plotters laid them out, whether the group is
// shown, and the distances the main chart's window and the overview span. The
// export, the difference trace and the report read it rather than the charts.
struct DrawnTraces {
    static constexpr int SlotCount = 4;
    Plot::TracePoints traces[SlotCount];
    bool shown[SlotCount] = {};
    QString names[SlotCount]; // the name of the row each shown group draws
    Plot::Span window;   // the main chart's distance axis
    Plot::Span overview; // the overview's distance axis

    // A group's points as the charts hold them: in increasing distance. The charts
    // sort points that come otherwise; sorted here only when read, so that a redraw
    // pays nothing for it.
    Plot::TracePoints inKeyOrder(int slot) const;
};

// The window side of a redraw: the family plotters, which read the data module's
// lists and fill the chart set (the main window's and the report's charts), and the
// measuring cursors with their readouts. It is handed its charts, boxes, data module
// and the display state, and reaches for no window.
class TraceRedraw
{
public:
    // The boxes that show the two readings and the distance between them.
    struct Readouts {
        QLineEdit *k1 = nullptr;
        QLineEdit *k2 = nullptr;
        QLineEdit *distance = nullptr;
    };

    explicit TraceRedraw(DisplayState &display);
    // Both are given once their windows exist; nothing is drawn before.
    void setReadouts(const Readouts &readouts) { m_readouts = readouts; }
    void setCharts(const ChartSet &charts);
    void setDataModule(TDataModule1 &data) { m_data = &data; }
    const ChartSet &charts() const { return m_charts; }

    // What the last plot drew on the main chart.
    Plot::PlotGeometry lastGeometry;
    // The points and windows the last redraw drew.
    const DrawnTraces &drawn() const { return m_drawn; }

    // The largest range of the current row, the comparison set and the type's default.
    void probeScaleMax(int type);
    // Each family's plot of the current trace and the comparison rows for a device
    // type; an empty geometry when nothing was drawn.
    Plot::PlotGeometry plotVarnel(int type);
    Plot::PlotGeometry plotKostra(int type);
    Plot::PlotGeometry plotPelion(int type);

    // The row a trace group shows (0 the current trace, 1 to 3 the comparison rows),
    // read by position; none when the group shows no row.
    std::optional<Plot::TraceRow> rowOfGroup(int slot) const;
    // Where that row's recorded samples lie at the type and velocity factor shown;
    // empty when the group shows no row.
    Plot::RecordedLayout recordedLayout(int slot) const;
    // Those samples, each with the row's shift, at its distance.
    Plot::Polyline recordedTrace(int slot) const;

    // The main charts' window, in metres, as a redraw sets it.
    void showWindow(double left, double right);

    // Steps or straight lines for every series of the four charts.
    void setStepDrawing(bool steps) const;
    // The step direction of the trace series, the other way for the families that zoom on screen.
    void setTraceStepsInverted(bool inverted) const;

    // A cursor line at reading x on one chart, its reading shown in box.
    void drawCursorLine(Chart *chart, double x, int series, QLineEdit *box) const;
    // The positions from the readings the lines keep, after a plot of geometry.
    void positionsFromReadings(const Plot::PlotGeometry &geometry);
    // The lines and readings from the positions, after a plot of geometry.
    void readingsFromPositions(const Plot::PlotGeometry &geometry) const;
    // Clamps a cursor position for the type and draws its line on both main charts.
    void moveCursor(float range, int zoom, int &position, int series, int type, QLineEdit *box) const;

private:
    void writeDistance() const;
    Plot::PlotGeometry plotTraces(const TracePlan &plan);
    void keepReadingsInWindow(const Plot::PlotGeometry &geometry) const;
    // Shows m_points as a slot's group and keeps them as drawn; m_points takes the
    // slot's previous storage for the next trace.
    void showGroup(int slot);
    void hideGroup(int slot);
    void showOverviewRange(double right);

    DisplayState &m_display;
    Readouts m_readouts;
    ChartSet m_charts{};
    TDataModule1 *m_data = nullptr;
    Plot::TracePoints m_points; // reused by every trace of a redraw
    DrawnTraces m_drawn;
    Plot::Pelion::Envelope m_envelope;
};
