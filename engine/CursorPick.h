#pragma once
#include "TracePoints.h"

// From a place on the main chart to a cursor position: the inverse of the
// reading of a position, for a click or a drag on the chart.
namespace Cursor {

// The position whose reading lies nearest to `metres` (a bottom-axis value) in
// the window of the last plot; not clamped. 0 when the geometry has no step.
int PositionAt(double metres, const Plot::PlotGeometry &geometry);

} // namespace Cursor
