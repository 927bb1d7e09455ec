// The event finder on generated traces whose reflections are known.
//   Quality/T/P     over 2,400 traces, 400 of each type (a third without faults),
//                   their pulses P samples long at least (3: as the instruments
//                   sample them; 1: any pulse of the type's that fits the range;
//                   30: three samples at least, and every reflection followed by
//                   an undershoot of 30 % of its height),
//                   at threshold T tenths of a noise deviation: the share of faults
//                   found with SNR >= 6 and >= 3, the start's error in samples
//                   (median, 95th percentile) of the faults found with SNR >= 6,
//                   false events per trace without faults
//   Find50400       one Kostra-2 trace of its longest range, 50,400 samples
// A fault's SNR is its amplitude in the trace over the deviation of the white, 1/f
// and rounding noise together; a fault is found when an event of its side peaks on
// its pulse, and an event that finds neither a fault nor the far end is false.
//
//   eventfinder_bench [benchmark flags]

#include "EventFinder.h"
#include "FamilyTables.h"
#include "SyntheticTraces.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTracesPerType = 400;
constexpr int kMostFaults = 4;

struct Case {
    Synthetic::Shot shot;
    Synthetic::Trace trace;
    Events::TraceEventInput input;
};

Events::TraceEventInput inputOf(const Synthetic::Shot &shot, const Synthetic::Trace &trace)
{
    Plot::TraceRow row;
    row.scale = shot.scale;
    row.zoomL = 1;
    row.dlit = shot.pulseNs;
    row.points = QByteArray(Family::SampleOffset(shot.deviceType), '\0') + trace.samples;
    return Events::InputOf(shot.deviceType, row, Plot::ReferenceKu);
}

// The traces of pulses that span `fewestSamples` at least, each reflection followed
// by an undershoot of `undershoot` of its height.
std::vector<Case> generated(int fewestSamples, double undershoot = 0)
{
    std::vector<Case> out;
    Synthetic::Random random(20270102);
    for (int type = 0; type < Family::DeviceTypeCount; ++type) {
        for (int k = 0; k < kTracesPerType; ++k) {
            const int faults = k % 3 == 0 ? 0 : 1 + random.below(kMostFaults);
            Case c;
            c.shot = Synthetic::RandomShot(type, faults, true, random, fewestSamples);
            c.shot.recipe.undershoot = undershoot;
            c.trace = Synthetic::Generate(c.shot.recipe);
            c.input = inputOf(c.shot, c.trace);
            out.push_back(std::move(c));
        }
    }
    return out;
}

// 3: pulses of three samples at least; 1: any; 30: three samples at least and an
// undershoot of 30 % after every reflection.
const std::vector<Case> &cases(int kind)
{
    static const std::vector<Case> sampled = generated(3), any = generated(1), undershot = generated(3, 0.3);
    return kind == 30 ? undershot : kind >= 3 ? sampled : any;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * (values.size() - 1) + 0.5))];
}

struct Figures {
    int faults6 = 0, found6 = 0, faults3 = 0, found3 = 0;
    std::vector<double> startErrors;
    int cleanTraces = 0, falseOnClean = 0, falseAll = 0, traces = 0;
};

// Each known reflection takes the event of its polarity whose peak lies on its pulse
// and whose start is nearest; an event taken by none is a false one.
void score(const Case &c, const QVector<Events::TraceEvent> &events, Figures &f)
{
    const Synthetic::TraceRecipe &recipe = c.shot.recipe;
    std::vector<bool> taken(events.size(), false);
    for (int r = 0; r < recipe.reflections.size(); ++r) {
        const Synthetic::Reflection &known = recipe.reflections[r];
        const double amplitude = c.trace.amplitudes[r];
        const double rise = recipe.riseSamples + recipe.risePerSample * known.start;
        int best = -1;
        for (int e = 0; e < events.size(); ++e) {
            const Events::TraceEvent &ev = events[e];
            if (taken[e] || ev.recordEnd || (ev.polarity == Events::Polarity::Up) != (amplitude > 0))
                continue;
            if (ev.peakIndex < known.start - 2 || ev.peakIndex > known.start + recipe.pulseSamples + rise + 2)
                continue;
            if (best < 0 || std::abs(ev.startIndex - known.start) < std::abs(events[best].startIndex - known.start))
                best = e;
        }
        if (best >= 0)
            taken[best] = true;
        if (r >= c.shot.faults)
            continue; // the far end is no fault, but its event is no false one either
        const double snr = std::abs(amplitude) / c.trace.noiseSigma;
        if (snr >= 3) {
            ++f.faults3;
            f.found3 += best >= 0;
        }
        if (snr >= 6) {
            ++f.faults6;
            f.found6 += best >= 0;
            if (best >= 0)
                f.startErrors.push_back(std::abs(events[best].startIndex - known.start));
        }
    }
    int falseEvents = 0;
    for (int e = 0; e < events.size(); ++e)
        falseEvents += !taken[e] && !events[e].recordEnd;
    ++f.traces;
    f.falseAll += falseEvents;
    if (c.shot.faults == 0) {
        ++f.cleanTraces;
        f.falseOnClean += falseEvents;
    }
}

void BM_Quality(benchmark::State &state)
{
    Events::EventFinderSettings settings;
    settings.thresholdSigma = state.range(0) / 10.0;
    const std::vector<Case> &all = cases(int(state.range(1)));
    Figures f;
    for (auto _ : state) {
        f = {};
        for (const Case &c : all)
            score(c, Events::FindTraceEvents(c.input, settings), f);
    }
    const double median = percentile(f.startErrors, 0.5), p95 = percentile(f.startErrors, 0.95);
    state.counters["found_snr6_pct"] = 100.0 * f.found6 / std::max(f.faults6, 1);
    state.counters["found_snr3_pct"] = 100.0 * f.found3 / std::max(f.faults3, 1);
    state.counters["start_err_median"] = median;
    state.counters["start_err_p95"] = p95;
    state.counters["false_per_clean_trace"] = double(f.falseOnClean) / std::max(f.cleanTraces, 1);
    const int kind = int(state.range(1));
    std::printf("threshold %.1f, pulses of %d samples at least%s: %d traces, %d without faults; found %.2f %% of %d faults with SNR >= 6, %.2f %% of %d "
                "with SNR >= 3; start error median %.2f, 95th percentile %.2f samples; false events %.4f per trace "
                "without faults, %.4f per trace\n",
                settings.thresholdSigma, std::min(kind, 3), kind == 30 ? ", an undershoot of 30 % after each reflection" : "",
                f.traces, f.cleanTraces, 100.0 * f.found6 / std::max(f.faults6, 1),
                f.faults6, 100.0 * f.found3 / std::max(f.faults3, 1), f.faults3, median, p95,
                double(f.falseOnClean) / std::max(f.cleanTraces, 1), double(f.falseAll) / std::max(f.traces, 1));
}
BENCHMARK(BM_Quality)
    ->Name("Quality")
    ->ArgsProduct({benchmark::CreateDenseRange(40, 70, 5), {3}})
    ->Args({55, 1})
    ->Args({55, 30})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Find50400(benchmark::State &state)
{
    Synthetic::Random random(50400);
    Synthetic::Shot shot;
    do
        shot = Synthetic::RandomShot(Family::Kostra2V2, kMostFaults, true, random);
    while (shot.recipe.sampleCount != 50400);
    const Synthetic::Trace trace = Synthetic::Generate(shot.recipe);
    const Events::TraceEventInput input = inputOf(shot, trace);
    for (auto _ : state)
        benchmark::DoNotOptimize(Events::FindTraceEvents(input));
    state.counters["samples"] = double(input.samples.size());
}
BENCHMARK(BM_Find50400)->Name("Find50400")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
