#pragma once
#include "TracePoints.h"

#include <QString>

// Cursor positions and readings. A position is a point index of the main chart's
// window; its reading is the distance in metres at the current velocity factor.
namespace Cursor {

// Metres at which position p of the last plot's window stands.
double ReadingOf(int position, const Plot::PlotGeometry &geometry);
// The position of a reading given in hundredths of a metre (held as a single
// float); not clamped. A reading shown for a position gives that position back:
// of the positions whose reading shows as the given one, the nearest is taken, so
// that redraws and restarts never move a cursor. Any other reading gives the whole
// part of its place in the window. The geometry must have a step.
qint32 PositionOf(float hundredths, const Plot::PlotGeometry &geometry);
// The position whose reading lies nearest to `metres` (a bottom-axis value: a click
// or a drag on the main chart) in the window of the last plot; not clamped. 0 when
// the geometry has no step.
int PositionAt(double metres, const Plot::PlotGeometry &geometry);
// Positions run from 0 to the type's cursor limit.
int Clamped(int position, int limit);
// The distance of two shown readings, exact in whole hundredths: readings 1,15 and
// 0,15 are 1,00 apart, not 0,99 as a difference of binary fractions would give.
qint64 DistanceHundredths(double a, double b);
// The reading format: fixed, two decimals, precision 7 ("123,45").
QString ReadingText(double metres);

} // namespace Cursor
