#pragma once
#include "TracePoints.h"

// The pure part of PlotKostra, device type indices 3 and 4, and the pieces it
// shares with PlotPelion (index 5), the other family that magnifies on screen:
// the window rule (used by MoveCursor as well), what one redraw of such a
// family shares, the samples after the record header and the x layout of a
// trace group. The window code runs ProbeScaleMax, parses KU, reads the rows
// into Plot::TraceRow values and hands the points to the series of both windows.
//
// Faults of the rule as first written, mended here:
// - The magnification shown on the zoom button can exceed the largest one of
//   the current range (it is kept when the range shrinks), and the step row
//   (scale index - zoom index) then fell below the table. ZoomWindowOf clamps
//   the zoom index to the scale index, so the window uses the finest step the
//   range allows.
// - A POINTS field shorter than its header draws as zeros, and no sample index
//   reads outside the field or past the range's samples (RecordSamples).
// - The decimation divides by scaleMax * 100 / A; a range that gives no span
//   (scaleMax 0) gives a decimation of 0 instead of a division by zero.
namespace Plot {

// --- Shared by the two families that zoom on screen --------------------------

// The main chart's window of a Kostra or Pelion redraw, reference centimetres.
struct ZoomWindow {
    double step = 0;     // between two main-chart points: A (Kostra, whole) or S (Pelion)
    double spacing = 0;  // between two stored samples of the range scaleMax
    qint32 count = 0;    // stored samples of the range scaleMax
    qint32 start = 0;    // left end of the window
    qint32 end = 0;      // right end of the window
};

// The window rule of the types that zoom on screen: the step of the range scaleMax
// (metres) at the zoom factor shown on the zoom button, and a window of N
// steps (240 Kostra, 500 Pelion) centred on zoomCenter (metres at the
// reference KU), pushed right of 0 and then left of scaleMax. A zoom factor
// not in the family's table counts as 1. Any other device type is read with
// the Kostra tables, so the step is never 0.
ZoomWindow ZoomWindowOf(int deviceType, double scaleMax, int zoomFactor, float zoomCenter);

// What every trace of one Kostra or Pelion redraw shares.
struct ZoomRedraw {
    ZoomWindow window;
    int n = 0;                // points per chart per trace
    double ku = ReferenceKu;  // velocity factor, as UsableKu
    double scaleMax = 0;      // largest range shown, metres
    double k = 0;             // window.step * 1.5 / KU
    double ovK = 0;           // overview step at KU, set by the family
    double winLeft = 0;       // window.start * 1.5 / KU
    double winRight = 0;      // window.end * 1.5 / KU
    int sampleOffset = 0;     // bytes of POINTS before the first sample

    // Never a scaledStep of 0: the window rule's step is always positive.
    PlotGeometry geometry() const
    {
        return {window.step, window.start, float(k), window.count};
    }
    // Bottom axis of both main charts and top axis of both overviews, metres.
    double axisMin() const { return winLeft * 0.01; }
    double axisMax() const { return winRight * 0.01; }
    double overviewAxisMax() const { return n * ovK * 0.01; }
};

// The window rule and its values at KU; ovK is left 0 for the family to set.
ZoomRedraw ZoomRedrawOf(int deviceType, double scaleMax, int zoomFactor, float zoomCenter, double ku);

// Sizes the four vectors of a trace group to n points each and writes the x at
// which every trace of the redraw is drawn: main point M at
// ((M * k) + winLeft) * 0.01, overview point M at M * ovK * 0.01. The family's
// rule then writes the y values.
void LayOutPoints(const ZoomRedraw &redraw, TracePoints &out);

// The samples of a Kostra or Pelion record: POINTS from the type's sample offset
// on, at most limit of them. Any other index reads 0, so a record shorter than its range
// (or than its header) is padded with zeros and a longer one is cut.
class RecordSamples
{
public:
    RecordSamples(const QByteArray &points, int offset, qint64 limit) noexcept
        : m_view(points, offset), m_limit(limit)
    {
    }
    int at(qint64 i) const noexcept { return i < m_limit ? m_view.at(qsizetype(i)) : 0; }

private:
    SampleView m_view;
    qint64 m_limit;
};

} // namespace Plot

namespace Plot::Kostra {

// One Kostra redraw: the window, the overview step and the decimation.
struct Redraw : ZoomRedraw {
    qint32 ovStep = 0;     // trunc(scaleMax * 100 / 240), reference cm per overview point
    qint32 dMain = 0;      // stored samples per main-chart point
    qint32 dOverview = 0;  // stored samples per overview point
    qint32 first = 0;      // stored sample at the window's left end
};

Redraw MakeRedraw(int deviceType, double scaleMax, int zoomFactor, float zoomCenter, double ku);

// The trace rule: exactly 240 points per chart for any row, laid out on the
// geometry of scaleMax, so a row of a shorter range fills the left part and is
// flat at its SDVIG beyond it. Only POINTS and SDVIG of the row are read.
// out is cleared first; its storage is reused.
void TraceRule(const TraceRow &row, const Redraw &redraw, TracePoints &out);
TracePoints TraceRule(const TraceRow &row, const Redraw &redraw);

} // namespace Plot::Kostra
