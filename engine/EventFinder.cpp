#include "EventFinder.h"

#include "FamilyTables.h"
#include "RecordedTrace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Events {

namespace {

constexpr double kBandSigma = 2.0;      // the noise band: deviations this small are noise
constexpr double kMadToSigma = 1.4826;  // the MAD of normal noise times this is its deviation
constexpr double kSigmaFloor = 0.25;    // of a sample step: a trace that never moves still has its rounding
constexpr int kMinWindow = 32;
constexpr int kWindowPulses = 8;
constexpr int kFlatPulses = 3;

// The baseline and the noise deviation at every sample.
struct LocalLevels {
    std::vector<double> baseline, sigma;
};

double medianOf(std::vector<double> &values)
{
    const auto mid = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// The deviation of noise of the values in `scratch` (taken apart): from their
// median absolute value, or, where the MAD of rounded samples is 0 while the noise
// is not, from what lies within three of them (or a step and a half).
double noiseOf(std::vector<double> &scratch)
{
    for (double &v : scratch)
        v = std::abs(v);
    const double madSigma = kMadToSigma * medianOf(scratch);
    const double clip = std::max(3 * madSigma, 1.5);
    double sum = 0;
    int count = 0;
    for (double v : scratch) {
        if (v <= clip) {
            sum += v * v;
            ++count;
        }
    }
    const double rms = count > 0 ? std::sqrt(sum / count) : 0;
    return std::max({madSigma, rms, kSigmaFloor});
}

// Linear between the values at the centres; beyond the outer ones level, or where
// `extend`, along the line of the outer two (a drift goes on to the trace's ends).
void interpolate(const std::vector<double> &centres, const std::vector<double> &values, std::vector<double> &out,
                 bool extend)
{
    const std::size_t last = centres.size() - 1;
    std::size_t k = 0;
    for (int i = 0; i < int(out.size()); ++i) {
        while (k + 1 < last && centres[k + 1] <= i)
            ++k;
        if (last == 0) {
            out[i] = values[0];
            continue;
        }
        double t = (i - centres[k]) / (centres[k + 1] - centres[k]);
        if (!extend)
            t = std::clamp(t, 0.0, 1.0);
        out[i] = values[k] + t * (values[k + 1] - values[k]);
    }
}

// Levels from windows of `window` samples half a window apart over [from, n): the
// baseline from their medians, then the noise from each window's deviations from
// that baseline, so that a drift within a window does not count as noise.
LocalLevels localLevels(const std::vector<double> &y, int from, int window)
{
    const int n = int(y.size());
    LocalLevels levels;
    levels.baseline.assign(n, 0);
    levels.sigma.assign(n, kSigmaFloor);
    if (from >= n)
        return levels;
    const int w = std::min(window, n - from);
    const int stride = std::max(w / 2, 1);
    std::vector<int> starts;
    std::vector<double> centres, values, scratch;
    for (int s = from;; s += stride) {
        if (s + w > n)
            s = n - w;
        starts.push_back(s);
        centres.push_back(s + (w - 1) / 2.0);
        scratch.assign(y.begin() + s, y.begin() + s + w);
        values.push_back(medianOf(scratch));
        if (s + w >= n)
            break;
    }
    interpolate(centres, values, levels.baseline, true);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        scratch.resize(w);
        for (int i = 0; i < w; ++i)
            scratch[i] = y[starts[k] + i] - levels.baseline[starts[k] + i];
        values[k] = noiseOf(scratch);
    }
    interpolate(centres, values, levels.sigma, false);
    return levels;
}

// The centred moving average of `width` samples (fewer at the ends).
std::vector<double> smoothed(const QVector<double> &y, int width)
{
    const int n = int(y.size());
    std::vector<double> out(y.begin(), y.end());
    const int half = width / 2;
    if (half <= 0 || n == 0)
        return out;
    std::vector<double> sum(n + 1, 0);
    for (int i = 0; i < n; ++i)
        sum[i + 1] = sum[i] + y[i];
    for (int i = 0; i < n; ++i) {
        const int a = std::max(i - half, 0), b = std::min(i + half + 1, n);
        out[i] = (sum[b] - sum[a]) / (b - a);
    }
    return out;
}

// A part of a run that holds one event: samples [first, last].
struct Stretch {
    int first, last;
};

// Splits the run [first, last] where it dips by the threshold and rises by it again.
void splitRun(const std::vector<double> &dev, const std::vector<double> &sigma, int first, int last, double threshold,
              std::vector<Stretch> &out)
{
    int begin = first, peak = first, valley = -1;
    for (int i = first; i <= last; ++i) {
        const double level = threshold * sigma[i];
        if (valley < 0) {
            if (dev[i] >= dev[peak])
                peak = i;
            else if (dev[peak] - dev[i] >= level)
                valley = i;
        } else if (dev[i] < dev[valley]) {
            valley = i;
        } else if (dev[i] - dev[valley] >= level) {
            out.push_back({begin, valley - 1});
            begin = valley;
            peak = i;
            valley = -1;
        }
    }
    out.push_back({begin, last});
}

} // namespace

QVector<TraceEvent> FindTraceEvents(const TraceEventInput &input, const EventFinderSettings &settings)
{
    QVector<TraceEvent> events;
    const int n = int(input.samples.size());
    if (n == 0)
        return events;
    const int deadZone = std::clamp(input.deadZoneSamples, 0, n);
    const int pulse = std::max(input.pulseSamples > 0 ? input.pulseSamples : deadZone, 1);
    const double threshold = std::max(settings.thresholdSigma, kBandSigma);

    // Detection runs on a trace smoothed over a quarter pulse, which keeps the edges
    // of the pulse and leaves less of the noise; the start is found on the samples.
    const std::vector<double> raw(input.samples.begin(), input.samples.end());
    const std::vector<double> smooth = smoothed(input.samples, pulse / 4 * 2 + 1);
    const int window = std::max(kMinWindow, kWindowPulses * pulse);
    const LocalLevels levels = localLevels(smooth, deadZone, window);
    const LocalLevels rawLevels = pulse >= 4 ? localLevels(raw, deadZone, window) : levels;
    std::vector<double> dev(n);  // deviation from the baseline, signed
    for (int i = 0; i < n; ++i)
        dev[i] = smooth[i] - levels.baseline[i];
    auto outside = [&](int i) { return std::abs(dev[i]) >= kBandSigma * levels.sigma[i]; };

    // The launch pulse's tail: outside the band and never growing again.
    int from = deadZone;
    if (deadZone > 0) {
        double least = std::abs(dev[std::min(from, n - 1)]);
        while (from < n && outside(from) && std::abs(dev[from]) <= least + kBandSigma * levels.sigma[from]) {
            least = std::min(least, std::abs(dev[from]));
            ++from;
        }
    }

    int lastRunEnd = -1;
    int bound = from;
    std::vector<Stretch> stretches;
    std::vector<double> side(n);
    for (int i = from; i < n;) {
        if (!outside(i)) {
            ++i;
            continue;
        }
        const bool up = dev[i] > 0;
        int j = i;
        while (j + 1 < n && outside(j + 1) && (dev[j + 1] > 0) == up)
            ++j;
        for (int k = i; k <= j; ++k)
            side[k] = up ? dev[k] : -dev[k];
        stretches.clear();
        splitRun(side, levels.sigma, i, j, threshold, stretches);
        for (const Stretch &s : stretches) {
            int peak = s.first;
            for (int k = s.first; k <= s.last; ++k) {
                if (side[k] > side[peak])
                    peak = k;
            }
            const double confidence = side[peak] / levels.sigma[peak];
            if (confidence < threshold)
                continue;
            // Back from where the smoothed trace left the band to where the samples
            // left it, then the tangent at the steepest rise of the lower part of the
            // leading edge, followed back to the baseline.
            const double amplitude = side[peak];
            auto rawSide = [&](int k) { return (up ? 1 : -1) * (raw[k] - levels.baseline[k]); };
            int first = s.first;
            while (first > bound && rawSide(first - 1) >= kBandSigma * rawLevels.sigma[first - 1])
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
            e.polarity = up ? Polarity::Up : Polarity::Down;
            e.amplitude = dev[peak];
            e.confidence = confidence;
            events.append(e);
            lastRunEnd = j;
        }
        i = j + 1;
    }

    if (!events.isEmpty()) {
        if (n - 1 - lastRunEnd >= kFlatPulses * pulse) {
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
