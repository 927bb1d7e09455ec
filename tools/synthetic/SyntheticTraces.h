#pragma once
#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <random>

// Traces with known reflections, for measuring the event finder and for the
// emulator's memory: a launch pulse, reflections of the probing pulse (flat top,
// raised-cosine edges), attenuation along the cable, a drifting baseline, white and
// 1/f noise, and samples rounded to signed bytes as the instruments store them.
// The same TraceRecipe gives the same bytes: the random numbers come from
// std::mt19937, whose sequence the standard fixes, through conversions of our own
// rather than the library's distributions, which differ between libraries.
namespace Synthetic {

struct Reflection {
    double start = 0;        // samples from the first; where the reflection begins
    double coefficient = 0;  // of the impedance change: + towards an open, - towards a short
};

struct TraceRecipe {
    int sampleCount = 0;
    double pulseSamples = 1;       // the probing pulse's width
    double riseSamples = 1;        // its edges at the start of the cable
    double risePerSample = 0;      // how much the cable widens the edges per sample of distance
    double launchAmplitude = 100;  // the launch pulse's height, steps of a sample
    double recoverySamples = 0;    // the receiver's recovery after the launch pulse
    double lossPerSample = 0;      // attenuation there and back, nepers per sample of distance
    double baseline = 0;           // steps
    double driftAmplitude = 0;     // a slow swing of the baseline over the record, steps
    double driftPeriods = 0.5;     // periods of the swing over the record
    double driftPhase = 0;
    double whiteSigma = 0;         // steps
    double pinkSigma = 0;          // steps, the 1/f noise
    double undershoot = 0;         // of each reflection's height: the swing past the baseline after
                                   // it that a receiver passing no direct current shows, decaying
                                   // over a pulse
    std::uint32_t seed = 1;
    QVector<Reflection> reflections;
};

struct Trace {
    QByteArray samples;                    // one signed byte per point
    QVector<double> amplitudes;            // of each reflection in the trace, steps, signed
    double noiseSigma = 0;                 // white, 1/f and rounding together, steps
};

// The amplitude a reflection of the trace shows at its start, steps (signed).
double AmplitudeAt(const TraceRecipe &recipe, const Reflection &reflection);
// The samples from the first that the launch pulse and the receiver's recovery cover.
double DeadZoneOf(const TraceRecipe &recipe);

Trace Generate(const TraceRecipe &recipe);

// Random numbers drawn alike everywhere.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    double uniform(double lo, double hi);  // [lo, hi)
    int below(int n);                      // 0..n-1
    double normal();
    std::uint32_t raw() { return m_engine(); }

private:
    std::mt19937 m_engine;
    bool m_hasSpare = false;
    double m_spare = 0;
};

// A trace of a device type at one of its ranges and pulse widths, as a technician
// would take it: the range, the pulse (one that spans `fewestSamples` samples at
// least: an instrument samples its pulse several times), the cable's length and loss, the drift and
// the noise drawn at random; `faults` reflections of coefficients 0.02..1 of either
// sign between the dead zone and the far end, apart by two pulses at least, and the
// far end itself (an open, a short, or beyond the record) as the last reflection
// unless `withFarEnd` is false.
struct Shot {
    TraceRecipe recipe;
    int deviceType = 0;
    double scale = 0;         // the range, as SCALE keeps it
    int pulseNs = 0;
    double spacingRefCm = 0;  // between samples, reference centimetres
    int faults = 0;           // reflections[0..faults) are the faults, any after is the far end
};
Shot RandomShot(int deviceType, int faults, bool withFarEnd, Random &random, double fewestSamples = 3);

// The pulse widths a device type is used with, nanoseconds.
QVector<int> PulseWidthsOf(int deviceType);

} // namespace Synthetic
