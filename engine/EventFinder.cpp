#include "EventFinder.h"

#include "FamilyTables.h"
#include "RecordedTrace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Events {

namespace {

constexpr double kBandSigma = 2.0;      // the noise band: deviations this small are noise
constexpr double kSigmaFloor = 0.25;    // of a sample step: a trace that never moves still has its rounding
// The baseline follows its drift over windows of a few pulses; the noise, which
// changes little along a trace, is read over long ones.
constexpr int kMinBaseWindow = 16;
constexpr int kBaseWindowPulses = 4;
constexpr int kMinNoiseWindow = 256;
constexpr int kNoiseWindowPulses = 64;
constexpr int kWindowSamples = 256;
// Flat for good: over a pulse width (and a few samples) to the record's end at least.
constexpr int kFlatPulses = 1;
constexpr int kFlatSamples = 8;
// The least spread, in samples, of an undershoot's start and rise beyond its reflection's.
constexpr int kMinUndershootSpread = 2;

double medianOf(std::vector<double> &values)
{
    const auto mid = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// The deviation of normal noise from a quantile of its absolute values: a quarter
// of them lie below 0.3186 deviations, half below 0.6745.
struct NoiseQuantile {
    double share, deviations;
};
constexpr NoiseQuantile kMedian{0.5, 0.6745};
constexpr NoiseQuantile kLowerQuartile{0.25, 0.3186};

// The deviation of noise of the values in `scratch` (taken apart) about 0: from a
// quantile of their absolute values, or where larger from the RMS of those within
// 3.5 such deviations (or two and a half steps), which rounded samples need: their
// median is 0 or a whole step. The lower quartile stands the reflections of a
// crowded window, the median reads the noise better where they are masked.
double noiseOf(std::vector<double> &scratch, NoiseQuantile quantile)
{
    for (double &v : scratch)
        v = std::abs(v);
    const auto at = scratch.begin() + std::ptrdiff_t(quantile.share * (scratch.size() - 1));
    std::nth_element(scratch.begin(), at, scratch.end());
    const double fromQuantile = *at / quantile.deviations;
    const double clip = std::max(3.5 * fromQuantile, 2.5);
    double sum = 0;
    int count = 0;
    for (double v : scratch) {
        if (v <= clip) {
            sum += v * v;
            ++count;
        }
    }
    const double rms = count > 0 ? std::sqrt(sum / count) : 0.0;
    // Only a noise below a step is read from the RMS: above it the quantile is exact
    // enough, and the RMS would take in the edges of the reflections.
    return std::max({fromQuantile, fromQuantile < 1 ? std::min(rms, 1.0) : 0.0, kSigmaFloor});
}

// Linear between the values at the centres; beyond the outer ones level, or where
// `extend`, along the line of the outer two (a drift goes on to the trace's ends).
void interpolate(const std::vector<double> &centres, const std::vector<double> &values, std::vector<double> &out,
                 bool extend)
{
    const int n = int(out.size());
    const std::size_t m = centres.size();
    if (m == 1) {
        std::fill(out.begin(), out.end(), values[0]);
        return;
    }
    int i = 0;
    for (std::size_t k = 0; k + 1 < m; ++k) {
        const double span = centres[k + 1] - centres[k];
        const double slope = (values[k + 1] - values[k]) / span;
        const int end = k + 2 == m ? n : std::min(int(std::floor(centres[k + 1])) + 1, n);
        for (; i < end; ++i) {
            const double t = i - centres[k];
            out[i] = values[k] + slope * (extend ? t : std::clamp(t, 0.0, span));
        }
    }
}

// Windows of `window` samples half a window apart over [from, n), each read at
// no more than kWindowSamples of its samples, evenly spread, and at none that
// `masked` marks (the reflections found so far).
class Windows
{
public:
    Windows(int n, int from, int window, const std::vector<char> *masked)
        : m_w(std::min(window, n - from)), m_every((m_w + kWindowSamples - 1) / kWindowSamples), m_masked(masked)
    {
        for (int s = from; m_w > 0; s += std::max(m_w / 2, 1)) {
            if (s + m_w > n)
                s = n - m_w;
            m_starts.push_back(s);
            if (s + m_w >= n)
                break;
        }
    }

    int count() const { return int(m_starts.size()); }
    double centre(int k) const { return m_starts[k] + (m_w - 1) / 2.0; }

    // The values of window k's samples into `out`; false when masks left less than
    // a quarter of them.
    template <typename Value>
    bool read(int k, Value value, std::vector<double> &out) const
    {
        out.clear();
        for (int i = m_starts[k]; i < m_starts[k] + m_w; i += m_every) {
            if (!m_masked || !(*m_masked)[i])
                out.push_back(value(i));
        }
        return !out.empty() && int(out.size()) * 4 >= (m_w + m_every - 1) / m_every;
    }

private:
    int m_w, m_every;
    const std::vector<char> *m_masked;
    std::vector<int> m_starts;
};

// The baseline from the windows' medians; false (and `out` untouched) when every
// window was masked.
bool baselineOf(const std::vector<double> &y, const Windows &windows, std::vector<double> &out)
{
    std::vector<double> centres, values, scratch;
    for (int k = 0; k < windows.count(); ++k) {
        if (windows.read(k, [&](int i) { return y[i]; }, scratch)) {
            centres.push_back(windows.centre(k));
            values.push_back(medianOf(scratch));
        }
    }
    if (centres.empty())
        return windows.count() == 0;
    interpolate(centres, values, out, true);
    return true;
}

// The noise of y about the baseline from each window's deviations, so that a drift
// does not count as noise; false (and `out` untouched) when every window was masked.
bool noiseAbout(const double *y, const std::vector<double> &baseline, const Windows &windows, NoiseQuantile quantile,
                std::vector<double> &out)
{
    std::vector<double> centres, values, scratch;
    for (int k = 0; k < windows.count(); ++k) {
        if (windows.read(k, [&](int i) { return y[i] - baseline[i]; }, scratch)) {
            centres.push_back(windows.centre(k));
            values.push_back(noiseOf(scratch, quantile));
        }
    }
    if (centres.empty())
        return windows.count() == 0;
    interpolate(centres, values, out, false);
    return true;
}

// The moving average of `width` samples about each (fewer at the ends).
std::vector<double> smoothed(const double *y, int n, int width)
{
    std::vector<double> out(y, y + n);
    if (width <= 1)
        return out;
    const int before = (width - 1) / 2, after = width / 2;
    double sum = 0;
    for (int j = 0; j < std::min(after, n); ++j)
        sum += y[j];
    for (int i = 0; i < n; ++i) {
        if (i + after < n)
            sum += y[i + after];
        if (i - before - 1 >= 0)
            sum -= y[i - before - 1];
        out[i] = sum / (std::min(i + after, n - 1) - std::max(i - before, 0) + 1);
    }
    return out;
}

// Samples [first, last] outside the noise band, all on one side of the baseline.
struct Run {
    int first, last;
    bool up;
};

std::vector<Run> runsOf(const std::vector<double> &dev, const std::vector<double> &sigma, int from)
{
    std::vector<Run> runs;
    const int n = int(dev.size());
    auto outside = [&](int i) { return std::abs(dev[i]) >= kBandSigma * sigma[i]; };
    for (int i = from; i < n; ++i) {
        if (!outside(i))
            continue;
        const bool up = dev[i] > 0;
        int j = i;
        while (j + 1 < n && outside(j + 1) && (dev[j + 1] > 0) == up)
            ++j;
        runs.push_back({i, j, up});
        i = j;
    }
    return runs;
}

// A part of a run that holds one event: samples [first, last].
struct Stretch {
    int first, last;
};

// Splits a run where it dips by the threshold and rises by it again; `side(i)` is
// the deviation towards the run's side.
template <typename Side>
void splitRun(Side side, const std::vector<double> &sigma, const Run &run, double threshold, std::vector<Stretch> &out)
{
    int begin = run.first, peak = run.first, valley = -1;
    for (int i = run.first; i <= run.last; ++i) {
        const double level = threshold * sigma[i];
        if (valley < 0) {
            if (side(i) >= side(peak))
                peak = i;
            else if (side(peak) - side(i) >= level)
                valley = i;
        } else if (side(i) < side(valley)) {
            valley = i;
        } else if (side(i) - side(valley) >= level) {
            out.push_back({begin, valley - 1});
            begin = valley;
            peak = i;
            valley = -1;
        }
    }
    out.push_back({begin, run.last});
}

// A trace as the finder reads it: its samples, the trace smoothed over half a
// pulse, which keeps the flat top of the pulse and leaves less of the noise, and the
// levels of both.
struct Reading {
    int n = 0, deadZone = 0, pulse = 1, width = 1;
    const double *input = nullptr;
    std::vector<double> finite;  // the samples, where some were no finite numbers
    std::vector<double> smooth, baseline, sigma, sampleSigma, dev;

    const double *samples() const { return finite.empty() ? input : finite.data(); }
};

Reading readTrace(const TraceEventInput &input, double threshold)
{
    Reading r;
    const int n = r.n = int(input.samples.size());
    r.deadZone = std::clamp(input.deadZoneSamples, 0, n);
    r.pulse = std::clamp(input.pulseSamples > 0 ? input.pulseSamples : r.deadZone, 1, std::max(n, 1));
    r.width = std::max(r.pulse / 2, 1);
    r.input = input.samples.constData();
    // A sample that is no finite number takes the value of the one before it (the
    // first finite one's at the start), so that no median or sum is spoilt.
    const auto isFinite = [](double v) { return std::isfinite(v); };
    if (!std::all_of(r.input, r.input + n, isFinite)) {
        const double *first = std::find_if(r.input, r.input + n, isFinite);
        double last = first == r.input + n ? 0 : *first;
        r.finite.resize(n);
        for (int i = 0; i < n; ++i)
            r.finite[i] = last = std::isfinite(r.input[i]) ? r.input[i] : last;
    }
    const double *raw = r.samples();
    r.smooth = smoothed(raw, n, r.width);
    const int baseWindow = std::max(kMinBaseWindow, kBaseWindowPulses * r.pulse);
    const int noiseWindow = std::max(kMinNoiseWindow, kNoiseWindowPulses * r.pulse);

    // The baseline and the noise once with every sample, then again without the
    // reflections that showed, since a trace crowded with them would lift its
    // medians and widen its noise; the lower quartile of the deviations stands them
    // better than their median until then.
    r.baseline.assign(n, 0);
    r.sigma.assign(n, kSigmaFloor);
    r.dev.resize(n);
    auto deviate = [&] {
        for (int i = 0; i < n; ++i)
            r.dev[i] = r.smooth[i] - r.baseline[i];
    };
    baselineOf(r.smooth, Windows(n, r.deadZone, baseWindow, nullptr), r.baseline);
    noiseAbout(r.smooth.data(), r.baseline, Windows(n, r.deadZone, noiseWindow, nullptr), kLowerQuartile, r.sigma);
    deviate();
    std::vector<char> masked(n, 0);
    const int margin = r.pulse / 2 + 1;
    for (const Run &run : runsOf(r.dev, r.sigma, r.deadZone)) {
        double most = 0;
        for (int k = run.first; k <= run.last; ++k)
            most = std::max(most, std::abs(r.dev[k]) / r.sigma[k]);
        if (most >= threshold)
            std::fill(masked.begin() + std::max(run.first - margin, 0),
                      masked.begin() + std::min(run.last + margin + 1, n), char(1));
    }
    const Windows clearBase(n, r.deadZone, baseWindow, &masked), clearNoise(n, r.deadZone, noiseWindow, &masked);
    if (baselineOf(r.smooth, clearBase, r.baseline)) {
        noiseAbout(r.smooth.data(), r.baseline, clearNoise, kMedian, r.sigma);
        deviate();
    }
    // The band the samples themselves leave, for the start.
    r.sampleSigma = r.sigma;
    if (r.width > 1)
        noiseAbout(raw, r.baseline, clearNoise, kMedian, r.sampleSigma);
    return r;
}

} // namespace

TraceLevels LevelsOf(const TraceEventInput &input, const EventFinderSettings &settings)
{
    TraceLevels levels;
    if (input.samples.isEmpty())
        return levels;
    const Reading r = readTrace(input, std::max(settings.thresholdSigma, kBandSigma));
    levels.baseline = QVector<double>(r.baseline.begin(), r.baseline.end());
    levels.smoothed = QVector<double>(r.smooth.begin(), r.smooth.end());
    levels.sigma = QVector<double>(r.sigma.begin(), r.sigma.end());
    levels.sampleSigma = QVector<double>(r.sampleSigma.begin(), r.sampleSigma.end());
    return levels;
}

QVector<TraceEvent> FindTraceEvents(const TraceEventInput &input, const EventFinderSettings &settings)
{
    QVector<TraceEvent> events;
    const int n = int(input.samples.size());
    if (n == 0)
        return events;
    const double threshold = std::max(settings.thresholdSigma, kBandSigma);
    const Reading r = readTrace(input, threshold);
    const int deadZone = r.deadZone, pulse = r.pulse;
    const double *raw = r.samples();
    const std::vector<double> &baseline = r.baseline, &sigma = r.sigma, &rawSigma = r.sampleSigma, &dev = r.dev;
    auto outside = [&](int i) { return std::abs(dev[i]) >= kBandSigma * sigma[i]; };

    // The launch pulse's tail: outside the band and never growing again.
    int from = deadZone;
    if (deadZone > 0) {
        double least = std::abs(dev[std::min(from, n - 1)]);
        while (from < n && outside(from) && std::abs(dev[from]) <= least + kBandSigma * sigma[from]) {
            least = std::min(least, std::abs(dev[from]));
            ++from;
        }
    }

    int lastRunEnd = -1;
    int bound = from;
    // The undershoot of the last event begins by sample `undershootBy` and reaches
    // half its height within `undershootRise` samples.
    int undershootBy = -1, undershootRise = 0;
    std::vector<Stretch> stretches;
    for (const Run &run : runsOf(dev, sigma, from)) {
        const double sign = run.up ? 1 : -1;
        auto side = [&](int k) { return sign * dev[k]; };
        auto rawSide = [&](int k) { return sign * (raw[k] - baseline[k]); };
        stretches.clear();
        splitRun(side, sigma, run, threshold, stretches);
        // Whether the run's first part may be the undershoot of the event before it.
        const bool followsEvent =
            !events.isEmpty() && (events.last().polarity == Polarity::Up) != run.up && run.first <= undershootBy;
        for (const Stretch &s : stretches) {
            int peak = s.first;
            for (int k = s.first; k <= s.last; ++k) {
                if (side(k) > side(peak))
                    peak = k;
            }
            const double amplitude = side(peak);
            const auto halfHeightAfter = [&](int k) {
                while (k < peak && side(k) < amplitude / 2)
                    ++k;
                return k;
            };
            if (followsEvent && s.first == run.first && amplitude < std::abs(events.last().amplitude)
                && halfHeightAfter(s.first) <= s.first + undershootRise) {
                lastRunEnd = run.last;
                bound = s.last;
                continue;
            }
            const double confidence = amplitude / sigma[peak];
            if (confidence < threshold)
                continue;
            // Back from where the smoothed trace left the band to where the samples
            // left it, then the tangent at the steepest rise of the lower part of the
            // leading edge, followed back to the baseline.
            int first = s.first;
            while (first > bound && rawSide(first - 1) >= kBandSigma * rawSigma[first - 1])
                --first;
            double start = first;
            double steepest = 0;
            for (int k = std::max(first, 1); k <= peak; ++k) {
                const double below = rawSide(k - 1);
                const double rise = rawSide(k) - below;
                if (below <= 0.6 * amplitude && rise > steepest) {
                    steepest = rise;
                    start = (k - 1) - below / rise;
                }
            }
            start = std::clamp(start, double(std::max(first - 1, 0)), double(peak));
            bound = peak;  // the next start walks back no further
            TraceEvent e;
            e.startIndex = int(std::lround(start));
            e.peakIndex = peak;
            e.startMetres = input.startMetres + e.startIndex * input.metresPerSample;
            e.peakMetres = input.startMetres + peak * input.metresPerSample;
            e.polarity = run.up ? Polarity::Up : Polarity::Down;
            e.amplitude = dev[peak];
            e.confidence = confidence;
            events.append(e);
            lastRunEnd = run.last;
            // The reflection falls back as fast as it rose and swings straight on past
            // the baseline: its undershoot begins within the rise (start to half
            // height) and the smoothing's spread after the trailing edge passes half
            // height, and rises as fast itself. A later reflection on the other side,
            // or a baseline that lies off for a while, does neither.
            int trail = peak;
            while (trail < s.last && side(trail + 1) >= amplitude / 2)
                ++trail;
            undershootRise = std::max(halfHeightAfter(s.first) - e.startIndex, 0) + std::max(r.width, kMinUndershootSpread);
            undershootBy = trail + undershootRise;
        }
    }

    if (!events.isEmpty()) {
        if (n - 1 - lastRunEnd >= std::max(kFlatPulses * pulse, kFlatSamples)) {
            events.last().farEnd = true;
        } else if (events.last().peakIndex == n - 1) {
            events.last().farEnd = events.last().recordEnd = true;
        } else {
            TraceEvent end;
            end.startIndex = end.peakIndex = n - 1;
            end.startMetres = end.peakMetres = input.startMetres + (n - 1) * input.metresPerSample;
            end.farEnd = end.recordEnd = true;
            events.append(end);
        }
    }
    return events;
}

int DeadZoneSamples(int deviceType, const Plot::TraceRow &row)
{
    const Plot::RecordedLayout layout = Plot::RecordedLayoutOf(deviceType, row, Plot::ReferenceKu);
    if (layout.isEmpty() || layout.spacing <= 0)
        return 0;
    const double samples = std::ceil(Family::DeadZoneRefCm(deviceType, row.dlit) / layout.spacing);
    return int(std::min<double>(samples, double(layout.count)));
}

TraceEventInput InputOf(int deviceType, const Plot::TraceRow &row, double ku)
{
    TraceEventInput input;
    const Plot::RecordedLayout layout = Plot::RecordedLayoutOf(deviceType, row, ku);
    if (layout.isEmpty())
        return input;
    input.samples = Plot::RecordedTrace(deviceType, row, ku).y;
    input.metresPerSample = layout.spacing * 0.01;
    input.startMetres = layout.first();
    input.deadZoneSamples = DeadZoneSamples(deviceType, row);
    // The pulse at the reference spacing: its length in samples does not depend on the velocity factor.
    const Plot::RecordedLayout reference = Plot::RecordedLayoutOf(deviceType, row, Plot::ReferenceKu);
    if (reference.spacing > 0)
        input.pulseSamples = std::max(1, int(std::ceil(10.0 * std::max(row.dlit, 0) / reference.spacing)));
    return input;
}

} // namespace Events
