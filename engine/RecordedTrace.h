#pragma once
#include "TraceDifference.h"
#include "TracePoints.h"

// The samples a row recorded, at its own distances, without the flat runs at its
// shift that the charts draw before and after them so that every trace of a redraw
// spans the largest range shown. What the CSV export writes for the whole range,
// and where the difference trace is drawn.
namespace Plot {

// Sample s (0 <= s < count) of a row lies at distance(origin + s), metres at the
// velocity factor shown; its byte is POINTS[offset + s].
struct RecordedLayout {
    qint64 origin = 0;
    qint64 count = 0;
    double spacing = 0;    // between two samples, centimetres at the velocity factor shown
    qsizetype offset = 0;  // of sample 0 in POINTS

    bool isEmpty() const { return count <= 0; }
    // Multiplied in the order the plotters use, so that a Varnel sample lands on its chart point.
    double distance(qint64 index) const { return double(index) * spacing * 0.01; }
    double first() const { return distance(origin); }
    double last() const { return distance(origin + count - 1); }
};

// The layout of a row of a device type at velocity factor ku (as UsableKu):
// - Varnel: the N samples of the row's window at its own step, from START_PLAN on;
// - Kostra: the samples of the row's range at its spacing, from 0 on;
// - Pelion: the samples of the row's range at its spacing (at most 8000), from 0 on.
// Never more samples than POINTS holds: a short field records no more than it has.
// An unknown type, or a Varnel row whose step is 0, records nothing.
RecordedLayout RecordedLayoutOf(int deviceType, const TraceRow &row, double ku);

// Every recorded sample of the row with its shift added, at its distance.
Polyline RecordedTrace(int deviceType, const TraceRow &row, double ku);

// The distances from a row's first recorded sample to its last, widened by a
// millionth of its spacing so that a chart point computed in another order still
// falls inside; empty when it recorded nothing.
Span RecordedSpan(const RecordedLayout &layout);
// Where both rows recorded samples.
Span OverlapOf(const RecordedLayout &a, const RecordedLayout &b);

} // namespace Plot
