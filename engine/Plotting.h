#pragma once
#include "TracePoints.h"

class Chart;
class Dataset;

// The four charts that show the traces: the main window's main and overview charts
// and the report's. The same points go to all of them, so the report always
// matches the screen.
struct ChartSet {
    Chart *main[2];
    Chart *overview[2];

    static ChartSet ofWindows();

    // Fills the trace group of a slot (0 the current trace, 1 to 3 the comparison
    // rows) on both windows and makes it active.
    void showGroup(int slot, const Plot::TracePoints &points) const;
    void hideGroup(int slot) const;
    bool groupShown(int slot) const;
    // The main charts' window and the overviews' whole range, in metres.
    void setWindow(double left, double right) const;
    void setOverviewRange(double right) const;
    // The frame of the main chart's window on both overviews, without envelopes.
    void showFrame(const Plot::WindowFrame &frame) const;
    void replotScreen() const;
};

// A row of the trace table as the plotters read it; the samples are read once.
Plot::TraceRow traceRowOf(const Dataset &dataset);
