#pragma once
#include "TracePoints.h"

#include <QVector>

// The events of one trace: every reflection the trace shows beyond its dead zone,
// and its far end. Pure code, tested on traces built by hand and measured on
// generated ones (bench/eventfinder_bench).
//
// The rules:
// - The trace is first smoothed over half a pulse (the probing pulse's width in
//   samples; the dead zone's when not given), which keeps a pulse's flat top.
// - Baseline and noise are local and read from the trace beyond the dead zone: the
//   baseline is the median of windows four pulses wide (16 samples at least), half
//   a window apart and linear between their centres, so that it follows a drift;
//   the noise deviation comes from the deviations from it over windows 64 pulses
//   wide (256 samples at least), never below a quarter of a sample step. Both are
//   read twice: with every sample (the noise from the lower quartile, which a
//   window crowded with reflections leaves alone), then without the reflections
//   that showed (the noise from the median).
// - The dead zone runs from the first sample over deadZoneSamples, and on while the
//   launch pulse's tail is still outside the noise band and not growing again.
// - The noise band is two noise deviations about the baseline. An event is a run of
//   samples outside it, all on one side, whose farthest sample lies at least
//   `thresholdSigma` deviations from the baseline; a run that dips by the threshold
//   and rises by it again holds two. The peak is that farthest sample, the
//   amplitude its deviation, the confidence that in noise deviations (all of the
//   smoothed trace).
// - A reflection's undershoot is part of it, not an event: the first part of a run
//   on the other side that begins within the reflection's rise (its start to half
//   height) and half a pulse (two samples at least) after its trailing edge passed
//   half height, reaches half its own height as fast, and stays smaller than the
//   reflection. The reflection's run ends where its undershoot's does.
// - The start is where the trace first leaves the noise band before the peak: from
//   where the smoothed trace left it back to where the samples did, then the
//   tangent at the steepest rise of the lower part of the leading edge followed
//   back to the baseline, never before the last sample inside the band, rounded
//   to the nearest sample.
// - Up is above the baseline as the chart draws it (higher impedance, towards an
//   open), down below it (lower impedance, towards a short).
// - The far end: the last event, when no other follows it over a pulse width (eight
//   samples at least) to the record's end (the trace flat there but for its
//   noise); otherwise the record ends first, and a last entry at the last sample
//   with `recordEnd` says so (the last event itself when its peak is the last
//   sample). A trace without events has no far end.
namespace Events {

enum class Polarity { Up, Down };

struct TraceEventInput {
    QVector<double> samples;     // as the chart draws them, shift included; one that is
                                 // no finite number takes the value of the one before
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
    bool recordEnd = false; // the record ends before the trace goes flat: no reflection,
                            // its amplitude and confidence 0 (unless an event's peak is there)
};

struct EventFinderSettings {
    // In noise deviations; never below the noise band's two.
    double thresholdSigma = 5.5;
};

QVector<TraceEvent> FindTraceEvents(const TraceEventInput &input, const EventFinderSettings &settings = {});

// The levels the finder reads at every sample (all empty for an empty trace): the
// local baseline, the trace smoothed over half a pulse, whose deviations from it
// the noise deviation `sigma` measures, and the noise deviation of the samples
// themselves. The noise band is two deviations about the baseline.
struct TraceLevels {
    QVector<double> baseline, smoothed, sigma, sampleSigma;
};
TraceLevels LevelsOf(const TraceEventInput &input, const EventFinderSettings &settings = {});

// The dead zone of a stored row in its own samples, from the family table: the
// launch pulse of the row's pulse width and the receiver's recovery, at the row's
// sample spacing; 0 when the type records nothing.
int DeadZoneSamples(int deviceType, const Plot::TraceRow &row);

// The input for a stored row at velocity factor ku: its recorded samples with
// its shift, their step and first distance, its dead zone and pulse width.
TraceEventInput InputOf(int deviceType, const Plot::TraceRow &row, double ku);

} // namespace Events
