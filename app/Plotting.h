#pragma once
#include "KostraPlot.h"
#include "TracePoints.h"
#include "VarnelPlot.h"

#include <functional>

class Chart;
class Dataset;

// The four charts that show the traces: the main window's main and overview charts
// and the report's. The same points go to all of them, so the report always
// matches the screen.
struct ChartSet {
    Chart *main[2];
    Chart *overview[2];

    // Fills the trace group of a slot (0 the current trace, 1 to 3 the comparison
    // rows) on both windows and makes it active.
    void showGroup(int slot, const Plot::TracePoints &points) const;
    void hideGroup(int slot) const;
    bool groupShown(int slot) const;
    // The main charts' window and the overviews' whole range, in metres.
    void setWindow(double left, double right) const;
    void setOverviewRange(double right) const;
    // The frame of the main chart's window on both overviews.
    void showFrame(const Plot::WindowFrame &frame) const;
    // The level envelope: upper and lower curves on all four charts.
    void clearEnvelopes() const;
    void showEnvelope(const Plot::TracePoints &top, const Plot::TracePoints &bottom) const;
    void replotScreen() const;
};

// What a family's plotter hands to the frame that every plotter shares.
struct TracePlan {
    Plot::PlotGeometry geometry;
    double winLeft = 0;          // window of the main chart, reference cm at the current KU
    double winRight = 0;
    double ovK = 0;              // overview step at the current KU
    double overviewAxisMax = 0;  // metres
    std::function<void(const Plot::TraceRow &, Plot::TracePoints &)> trace;
    std::function<void(const Plot::TraceRow &)> afterCurrent; // after the current trace is drawn
    bool drawFrame = true;
    bool frameClearsEnvelopes = true;
};

// A family's trace rule bound to the values its redraw shares.
template <typename Redraw>
auto traceRuleOf(const Redraw &redraw)
{
    return [redraw](const Plot::TraceRow &row, Plot::TracePoints &out) { TraceRule(row, redraw, out); };
}

// The plan of a Varnel redraw: the window of the current list's row.
TracePlan varnelPlan(const Plot::Varnel::Redraw &redraw, const Plot::Varnel::Window &window);
// The families that magnify on screen lay every trace out on the window of scaleMax.
TracePlan zoomPlanOf(const Plot::ZoomRedraw &redraw);

// A row of the trace table as the plotters read it. A row looked at only for its
// window skips its samples, so that a redraw reads each blob once.
enum class Samples { Read, Skip };
Plot::TraceRow traceRowOf(const Dataset &dataset, Samples samples = Samples::Read);
// Any row of `dataset`, read without moving to it.
Plot::TraceRow traceRowAt(const Dataset &dataset, int row, Samples samples = Samples::Read);
