/*
 * Works out which samples a row really holds and at what distances, then gives them as a polyline
 * or a span. RecordedLayoutOf alone knows the differences between device types; RecordedTrace and
 * RecordedSpan work from its layout, and OverlapOf intersects two such spans. An empty layout
 * becomes an empty polyline or an empty span.
 */
#include "RecordedTrace.h"

#include "FamilyTables.h"
#include "PelionPlot.h"
#include "VarnelPlot.h"

#include <algorithm>

namespace Plot {

namespace {

qint64 samplesAfter(const QByteArray &points, qsizetype offset)
{
    // A field shorter than the offset would give a negative count, so it counts as holding none.
    return std::max<qint64>(points.size() - offset, 0);
}

} // namespace

RecordedLayout RecordedLayoutOf(int deviceType, const TraceRow &row, double ku)
{
    RecordedLayout layout;
    // The samples as the type's plotter reads them.
    const std::optional<Family::Plotter> plotter = Family::PlotterOf(deviceType);
    if (!plotter)
        return layout;
    switch (*plotter) {
    case Family::Plotter::Varnel: {
        const int n = Family::PointsPerScreen(deviceType);
        const qint64 step = Varnel::RowStep(row, n);
        // The step divides START_PLAN below, so zero has to leave here.
        if (step <= 0)
            return layout;
        layout.spacing = AtKu(double(step), ku);
        // Whole steps from distance 0: a START_PLAN of 12.5 m at step 50 gives 1250 / 50 = 25. A
        // remainder is dropped, which keeps samples on multiples of the step.
        layout.origin = qint64(Trunc32(row.startPlan * 100)) / step;
        layout.count = std::min<qint64>(n, samplesAfter(row.points, 0));
        break;
    }
    case Family::Plotter::Kostra: {
        const int i = Family::ScaleIndex(deviceType, row.scale);
        layout.offset = Family::SampleOffset(deviceType);
        layout.spacing = AtKu(Family::Spacing(deviceType, i), ku);
        layout.count = std::min<qint64>(Family::StoredSamples(deviceType, i), samplesAfter(row.points, layout.offset));
        break;
    }
    case Family::Plotter::Pelion: {
        // The range's samples at the range's spacing.
        const double spacing = Family::Spacing(deviceType, Family::ScaleIndex(deviceType, row.scale));
        // A negative SCALE would give a negative count; it is raised to 0.
        const qint64 rowCount = std::max(Trunc32(row.scale * 100 / spacing), 0);
        layout.offset = Family::SampleOffset(deviceType);
        layout.spacing = AtKu(spacing, ku);
        layout.count = std::min({rowCount, Pelion::RecordSampleCount, samplesAfter(row.points, layout.offset)});
        break;
    }
    }
    return layout;
}

Polyline RecordedTrace(int deviceType, const TraceRow &row, double ku)
{
    const RecordedLayout layout = RecordedLayoutOf(deviceType, row, ku);
    Polyline line;
    if (layout.isEmpty())
        return line;
    const SampleView samples(row.points, layout.offset);
    line.x.resize(layout.count);
    line.y.resize(layout.count);
    // s counts from the row's first sample, while distances count from 0, hence origin is added
    // for x only.
    for (qint64 s = 0; s < layout.count; ++s) {
        line.x[s] = layout.distance(layout.origin + s);
        line.y[s] = row.sdvig + samples.at(s);
    }
    return line;
}

Span RecordedSpan(const RecordedLayout &layout)
{
    if (layout.isEmpty())
        return Span::Nowhere();
    const double margin = layout.spacing * 0.01 * 1e-6;
    return {layout.first() - margin, layout.last() + margin};
}

Span OverlapOf(const RecordedLayout &a, const RecordedLayout &b)
{
    const Span sa = RecordedSpan(a), sb = RecordedSpan(b);
    // Rows that do not meet give lower > upper, a span that contains nothing. Nowhere, 0 to -1,
    // stays empty against any other span for the same reason.
    return {std::max(sa.lower, sb.lower), std::min(sa.upper, sb.upper)};
}

} // namespace Plot
