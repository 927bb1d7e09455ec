#include "SyntheticTraces.h"

#include "FamilyTables.h"
#include "RecordedTrace.h"

#include <algorithm>
#include <cmath>

namespace Synthetic {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPinkRows = 16;
// Reference centimetres a nanosecond covers there and back.
constexpr double kRefCmPerNs = 10;
// The edges of the probing pulse as it leaves the instrument.
constexpr double kRiseNs = 3;

// The probing pulse's shape from its start: raised-cosine edges of `rise`
// samples around a flat top, `width` samples from the start of one edge to
// the start of the other.
double pulseShape(double t, double width, double rise)
{
    if (t <= 0 || t >= width + rise)
        return 0;
    const double up = t < rise ? 0.5 * (1 - std::cos(kPi * t / rise)) : 1;
    const double down = t <= width ? 1 : 0.5 * (1 + std::cos(kPi * (t - width) / rise));
    return up * down;
}

double riseAt(const TraceRecipe &recipe, double start)
{
    return std::max(recipe.riseSamples + recipe.risePerSample * std::max(start, 0.0), 0.5);
}

// Adds amplitude * the pulse from `start` on to the samples it covers.
void addPulse(QVector<double> &y, double start, double amplitude, double width, double rise)
{
    const int first = std::max(int(std::floor(start)), 0);
    const int last = std::min(int(std::ceil(start + width + rise)), int(y.size()) - 1);
    for (int i = first; i <= last; ++i)
        y[i] += amplitude * pulseShape(i - start, width, rise);
}

// 1/f noise as the sum of rows each drawn anew at half the rate of the one
// before, scaled to `sigma` over the record.
QVector<double> pinkNoise(int n, double sigma, Random &random)
{
    QVector<double> p(n, 0);
    if (n == 0 || sigma <= 0)
        return p;
    double rows[kPinkRows];
    double sum = 0;
    for (double &r : rows) {
        r = random.normal();
        sum += r;
    }
    for (int i = 0; i < n; ++i) {
        // The row of the lowest set bit of i changes.
        int row = 0;
        for (unsigned k = unsigned(i) + 1; (k & 1u) == 0 && row < kPinkRows - 1; k >>= 1)
            ++row;
        sum -= rows[row];
        rows[row] = random.normal();
        sum += rows[row];
        p[i] = sum;
    }
    double mean = 0;
    for (double v : p)
        mean += v;
    mean /= n;
    double var = 0;
    for (double v : p)
        var += (v - mean) * (v - mean);
    const double scale = var > 0 ? sigma / std::sqrt(var / n) : 0;
    for (double &v : p)
        v = (v - mean) * scale;
    return p;
}

} // namespace

double Random::uniform(double lo, double hi)
{
    const std::uint64_t a = m_engine() >> 5, b = m_engine() >> 6;
    const double u = (double(a) * 67108864.0 + double(b)) / 9007199254740992.0;
    return lo + (hi - lo) * u;
}

int Random::below(int n)
{
    return n <= 1 ? 0 : std::min(int(uniform(0, n)), n - 1);
}

double Random::normal()
{
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    // Box and Muller's pair from two uniform numbers, the first kept above 0.
    const double u = uniform(0, 1), v = uniform(0, 1);
    const double r = std::sqrt(-2 * std::log(1 - u));
    m_spare = r * std::sin(2 * kPi * v);
    m_hasSpare = true;
    return r * std::cos(2 * kPi * v);
}

double AmplitudeAt(const TraceRecipe &recipe, const Reflection &reflection)
{
    return reflection.coefficient * recipe.launchAmplitude * std::exp(-recipe.lossPerSample * reflection.start);
}

double DeadZoneOf(const TraceRecipe &recipe)
{
    return recipe.pulseSamples + riseAt(recipe, 0) + recipe.recoverySamples;
}

Trace Generate(const TraceRecipe &recipe)
{
    Trace trace;
    const int n = std::max(recipe.sampleCount, 0);
    Random random(recipe.seed);
    QVector<double> y(n, 0);
    for (int i = 0; i < n; ++i) {
        y[i] = recipe.baseline
            + recipe.driftAmplitude * std::sin(2 * kPi * recipe.driftPeriods * i / std::max(n, 1) + recipe.driftPhase);
    }
    // The launch pulse, and the receiver coming back from it.
    const double rise = riseAt(recipe, 0);
    addPulse(y, 0, recipe.launchAmplitude, recipe.pulseSamples, rise);
    if (recipe.recoverySamples > 0) {
        // From where the launch pulse falls: taken over during its fall, down to a
        // fifth of a step at the recovery's end.
        for (int i = std::max(int(std::ceil(recipe.pulseSamples)), 0); i < n; ++i) {
            const double t = (i - recipe.pulseSamples) / recipe.recoverySamples;
            if (t > 3)
                break;
            const double taken = std::min((i - recipe.pulseSamples) / rise, 1.0);
            y[i] += 0.3 * recipe.launchAmplitude * std::exp(-5 * t) * taken;
        }
    }
    for (const Reflection &r : recipe.reflections) {
        const double amplitude = AmplitudeAt(recipe, r);
        trace.amplitudes.append(amplitude);
        const double rise = riseAt(recipe, r.start);
        addPulse(y, r.start, amplitude, recipe.pulseSamples, rise);
        if (recipe.undershoot > 0) {
            const double end = r.start + recipe.pulseSamples + rise;
            for (int i = std::max(int(std::ceil(end)), 0); i < n && i < end + 6 * recipe.pulseSamples; ++i)
                y[i] -= recipe.undershoot * amplitude * std::exp(-(i - end) / std::max(recipe.pulseSamples, 1.0));
        }
    }
    const QVector<double> pink = pinkNoise(n, recipe.pinkSigma, random);
    trace.samples.resize(n);
    for (int i = 0; i < n; ++i) {
        const double v = y[i] + recipe.whiteSigma * random.normal() + pink[i];
        trace.samples[i] = char(std::clamp(int(std::lround(v)), -128, 127));
    }
    trace.noiseSigma = std::sqrt(recipe.whiteSigma * recipe.whiteSigma + recipe.pinkSigma * recipe.pinkSigma + 1.0 / 12);
    return trace;
}

QVector<int> PulseWidthsOf(int deviceType)
{
    QVector<int> widths;
    if (Family::FamilyOf(deviceType) == Family::Kind::Varnel) {
        // The Varnel types keep (code + 1) * 10 ns.
        widths = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
    } else {
        for (int code = 0; code < Family::PulseWidthCount; ++code)
            widths.append(Family::PulseWidth(code));
    }
    return widths;
}

Shot RandomShot(int deviceType, int faults, bool withFarEnd, Random &random, double fewestSamples)
{
    Shot shot;
    shot.deviceType = deviceType;
    TraceRecipe &recipe = shot.recipe;
    recipe.seed = random.raw();

    // A range of the type, and how its record lies, as the program reads it.
    const std::optional<Family::Kind> kind = Family::FamilyOf(deviceType);
    const int scales = !kind ? 1
        : *kind == Family::Kind::Varnel ? Family::VarnelScaleCount
        : *kind == Family::Kind::Kostra ? Family::KostraScaleCount
                                        : Family::PelionScaleCount;
    Plot::TraceRow row;
    row.scale = shot.scale = Family::Scale(deviceType, random.below(scales));
    row.zoomL = 1;
    row.points = QByteArray(Family::SampleOffset(deviceType) + 65536, '\0');
    const Plot::RecordedLayout layout = Plot::RecordedLayoutOf(deviceType, row, Plot::ReferenceKu);
    recipe.sampleCount = int(layout.count);
    shot.spacingRefCm = layout.spacing;
    if (layout.isEmpty())
        return shot;
    const int n = recipe.sampleCount;

    // A pulse of the type's that spans `fewestSamples` at least, a two-thousandth of
    // the record at least (the longer the cable, the longer the pulse that reaches
    // its end) and a twentieth at most.
    QVector<int> fitting;
    for (int ns : PulseWidthsOf(deviceType)) {
        const double samples = kRefCmPerNs * ns / layout.spacing;
        if (samples >= std::max(fewestSamples, n / 2000.0) && samples <= n / 20.0)
            fitting.append(ns);
    }
    if (fitting.isEmpty())
        fitting.append(PulseWidthsOf(deviceType).constLast());
    shot.pulseNs = fitting[random.below(int(fitting.size()))];
    recipe.pulseSamples = kRefCmPerNs * shot.pulseNs / layout.spacing;
    recipe.riseSamples = kRefCmPerNs * kRiseNs / layout.spacing;
    // The cable widens the edges by a nanosecond a kilometre (100,000 reference
    // centimetres), which is the same share of a sample at every spacing.
    recipe.risePerSample = kRefCmPerNs / 100000;
    recipe.recoverySamples = kRefCmPerNs * Family::RecoveryNs(deviceType) / layout.spacing;
    recipe.launchAmplitude = random.uniform(80, 120);
    // Up to 30 dB over the record, there and back.
    recipe.lossPerSample = random.uniform(0, 30) / 8.686 / n;
    recipe.baseline = random.uniform(-10, 10);
    recipe.driftAmplitude = random.uniform(0, 8);
    recipe.driftPeriods = random.uniform(0.2, 1.5);
    recipe.driftPhase = random.uniform(0, 2 * kPi);
    recipe.whiteSigma = random.uniform(0.3, 4);
    recipe.pinkSigma = random.uniform(0, 2);

    // The far end within the record (an open or a short), or beyond it.
    const double rise = riseAt(recipe, n);
    const double span = recipe.pulseSamples + rise;
    const double deadZone = DeadZoneOf(recipe);
    double end = n;
    bool farEndSeen = false;
    if (withFarEnd && random.uniform(0, 1) < 0.8) {
        end = random.uniform(0.4, 0.95) * n;
        farEndSeen = end > deadZone + 2 * span;
    }
    // Faults apart by two pulses, clear of the dead zone and the far end.
    const double lo = deadZone + span, hi = end - 2 * span;
    QVector<double> starts;
    for (int tries = 0; int(starts.size()) < faults && tries < 50 * faults && hi > lo; ++tries) {
        const double s = random.uniform(lo, hi);
        if (std::all_of(starts.begin(), starts.end(), [&](double t) { return std::abs(s - t) >= 2 * span; }))
            starts.append(s);
    }
    std::sort(starts.begin(), starts.end());
    for (double s : starts) {
        // Coefficients spread evenly over their logarithm, 0.02 to 1.
        const double magnitude = 0.02 * std::pow(50.0, random.uniform(0, 1));
        recipe.reflections.append({s, random.uniform(0, 1) < 0.5 ? -magnitude : magnitude});
    }
    shot.faults = int(starts.size());
    if (farEndSeen)
        recipe.reflections.append({end, random.uniform(0, 1) < 0.6 ? 1.0 : -1.0});
    return shot;
}

} // namespace Synthetic
