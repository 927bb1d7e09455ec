#pragma once
#include "KostraPlot.h"

// The pure part of PlotPelion, device type index 5: the window of 500 points
// (the window rule shared with Kostra, ZoomWindowOf), the trace rule and the
// level envelope of the current trace. The window code runs ProbeScaleMax,
// parses KU, reads the rows into Plot::TraceRow values (SCALE, SDVIG, POINTS;
// for the current trace DLIT and AMPL too) and hands the points to the series.
//
// Faults of the rule as first written, mended here:
// - A POINTS field shorter than its header draws as zeros and gives E = 0 (no
//   envelope); nothing is read outside the field or past the 8000 samples.
// - DLIT 0 is taken as 10 ns, so the envelope never divides by a zero pulse
//   width; E = 0 draws no envelope, so it is never divided by either.
// - A negative DLIT, an AMPL out of all proportion, or any input for which a
//   point of the envelope is NaN or infinite draws no envelope at all, rather
//   than curves of NaN or cut infinities.
namespace Plot::Pelion {

// A trace file stores its samples after the header, always this many.
inline constexpr qint64 RecordSampleCount = 8000;
// The envelope parameter E: a 32-bit signed little-endian integer in the header.
inline constexpr qsizetype EnvelopeParameterOffset = 28;

// One Pelion redraw: the window rule at 500 points, the overview at the
// spacing of scaleMax.
struct Redraw : ZoomRedraw {
    qint32 overviewStride = 0;  // count div 500: stored samples per overview point
};

// ovK is scaleMax * 100 / 500 at KU, not truncated.
Redraw MakeRedraw(double scaleMax, int zoomFactor, float zoomCenter, double ku);

// The trace rule: 500 points per chart. The main chart takes the row's
// samples at the row's own spacing (a SCALE that is not a Pelion range counts
// as 62.5 m for it), so rows of different ranges line up in distance; the
// overview takes every overviewStride-th sample. Both go flat at SDVIG once
// the main chart's sample has run past the row's range. out is cleared first.
void TraceRule(const TraceRow &row, const Redraw &redraw, TracePoints &out);
TracePoints TraceRule(const TraceRow &row, const Redraw &redraw);

// E of a POINTS field; 0 when the field is too short to hold it.
qint32 EnvelopeParameter(const QByteArray &points);

// The level envelope of the current trace, the upper curve ("Top": main
// series 7, overview series 9) and the lower one ("Bottom": 8 and 10), at the
// x of the trace points. Empty when E is 0 or a point would not be finite.
struct Envelope {
    TracePoints top;
    TracePoints bottom;

    bool isEmpty() const { return top.mainCount() == 0; }
};

void EnvelopeRule(const TraceRow &row, const Redraw &redraw, Envelope &out);
Envelope EnvelopeRule(const TraceRow &row, const Redraw &redraw);

} // namespace Plot::Pelion
