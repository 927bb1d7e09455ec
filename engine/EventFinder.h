#pragma once
#include "TracePoints.h"

#include <QVector>

// The events of one trace: every reflection the trace shows beyond its dead zone,
// and its far end. Pure code, tested on traces built by hand and measured on
// generated ones (bench/eventfinder_bench).
//
// The rules:
// - Baseline and noise are local: the median and the median absolute deviation
//   (as a standard deviation, never below a quarter of one sample step) of windows
//   several pulses wide, half a window apart, linear between their centres. The
//   dead zone takes no part in them.
// - The dead zone runs from the first sample over deadZoneSamples, and on while the
//   launch pulse's tail is still outside the noise band and not growing again.
// - An event is a run of samples at least `thresholdSigma` noise deviations from
//   the baseline, all on one side of it; a run that dips by the threshold and rises
//   again holds two. Its peak is its sample farthest from the baseline, its
//   amplitude the peak's deviation, its confidence that in noise deviations.
// - Its start is where the trace first leaves the noise band before the peak: the
//   tangent at the steepest sample of the leading edge, followed back to the
//   baseline, never before the last sample inside the band.
// - Up is above the baseline as the chart draws it (higher impedance, towards an
//   open), down below it (lower impedance, towards a short).
// - The far end: the last event, when the trace stays within the noise band after
//   it over at least three pulse widths to the record's end; otherwise the record
//   ends first, and a last entry at the last sample with `recordEnd` says so.
namespace Events {

enum class Polarity { Up, Down };

struct TraceEventInput {
    QVector<double> samples;     // as the chart draws them, shift included
    double metresPerSample = 0;  // at the velocity factor shown
    double startMetres = 0;      // the distance of sample 0
    int deadZoneSamples = 0;     // the launch pulse and the receiver's recovery
    int pulseSamples = 0;        // the probing pulse's width; 0: the dead zone's
};

struct TraceEvent {
    int startIndex = 0;
    int peakIndex = 0;
    double startMetres = 0;
    double peakMetres = 0;
    Polarity polarity = Polarity::Up;
    double amplitude = 0;   // peak minus the local baseline, in samples' units (signed)
    double confidence = 0;  // |amplitude| in local noise deviations
    bool farEnd = false;    // the cable's far end as the trace shows it
    bool recordEnd = false; // the record ends before the trace goes flat: no reflection
};

struct EventFinderSettings {
    double thresholdSigma = 5.5;
};

QVector<TraceEvent> FindTraceEvents(const TraceEventInput &input, const EventFinderSettings &settings = {});

// The dead zone of a stored row in its own samples, from the family table: the
// launch pulse of the row's pulse width and the receiver's recovery, at the row's
// sample spacing; 0 when the type records nothing.
int DeadZoneSamples(int deviceType, const Plot::TraceRow &row);

// The input for a stored row at velocity factor ku: its recorded samples with
// its shift, their step and first distance, its dead zone and pulse width.
TraceEventInput InputOf(int deviceType, const Plot::TraceRow &row, double ku);

} // namespace Events
