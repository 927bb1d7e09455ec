#pragma once
#include "TracePoints.h"

// The pure part of PlotVarnel, device type indices 0 to 2: the
// overview step, the window of the current list's row and the trace rule that
// turns one row into the points of one trace group. The window code runs
// ProbeScaleMax, parses KU from Edit_ku, reads the rows into Plot::TraceRow
// values and hands the points to the series of both windows.
//
// Two faults of the rule as first written are mended here:
// - A record made with the instrument's 12.5 magnification got a window of
//   SCALE / 12.5 from the geometry, but the trace rule truncated ZOOM_L to 12
//   and laid its samples out at a coarser step, so they ran past the window.
//   Both now take the row's step from RowStep, trunc(scale100 / ZOOM_L / N) in
//   floating point, and the samples span exactly the window.
// - ZOOM_L below 1 (0 in a row of another family) is taken as 1 by the
//   geometry and the trace rule alike; it is never divided by.
// Every other division is guarded as well; what is drawn then is told at
// MakeRedraw, CurrentWindow and TraceRule.
namespace Plot::Varnel {

// What every trace of one redraw shares (PlotVarnel step 2).
struct Redraw {
    int n = 0;                 // points per screen N (100 or 250); 0 when not usable
    double ku = ReferenceKu;   // velocity factor, as UsableKu
    double scaleMax = 0;       // largest range shown, metres
    qint32 ovStep = 0;         // trunc(scaleMax * 100 / N), reference cm per overview point
    double ovK = 0;            // ovStep * 1.5 / KU
    qint32 overviewEnd = 0;    // trunc(scaleMax * 100 / ovStep): overview points of a trace

    // Top axis of both overview charts: 0 to N * ovK * 0.01.
    double overviewAxisMax() const { return n * ovK * 0.01; }
};

// The overview step from scaleMax (metres), N and KU. N below 1 leaves n 0, and
// then nothing is drawn. A scaleMax too small for one reference centimetre per
// point (ovStep 0) gives ovK 0 and no overview points for any trace; the main
// chart is still drawn.
Redraw MakeRedraw(double scaleMax, int n, double ku);

// The step of a row in reference centimetres: trunc(trunc(SCALE) * 100 /
// ZOOM_L / N) in floating point, ZOOM_L below 1 (or not a number) taken as 1.
// Never negative: a SCALE of 0 or below gives 0. N below 1 gives 0.
qint32 RowStep(const TraceRow &row, int n);

// The window of the current list's row (PlotVarnel step 4).
struct Window {
    PlotGeometry geometry;    // step, start, scaledStep = step * 1.5 / KU, count = N
    double winLeft = 0;       // start * 1.5 / KU
    double winRight = 0;      // (N * step + start) * 1.5 / KU

    // Bottom axis of both main charts, metres.
    double axisMin() const { return winLeft * 0.01; }
    double axisMax() const { return winRight * 0.01; }
};

// A row whose step is 0 (SCALE 0, or a range too short for N reference
// centimetres) gives scaledStep 0, so RedrawTraces leaves the cursor readouts
// as they are; its window is empty (winLeft = winRight at the start).
Window CurrentWindow(const TraceRow &row, const Redraw &redraw);

// The trace rule: the points of one row for its trace group, written into out
// (cleared first; its storage is reused, so keep one TracePoints per slot).
// Overview: flat at SDVIG up to the row's window, the window's samples every
// N div m-th, flat again up to scaleMax; no samples when the window is
// narrower than one overview step (m = 0), no points at all when ovStep is 0.
// Main chart: flat up to the window, the N samples at the row's own step, flat
// up to scaleMax. A row whose step is 0 gets no main-chart points and an
// overview that is flat at its shift over the whole range.
void TraceRule(const TraceRow &row, const Redraw &redraw, TracePoints &out);
TracePoints TraceRule(const TraceRow &row, const Redraw &redraw);

} // namespace Plot::Varnel
