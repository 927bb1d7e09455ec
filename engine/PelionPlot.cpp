/*
 * Turns a row's stored bytes and a Redraw into chart points. MakeRedraw comes first and fixes the
 * window, the point count and the overview figures. TraceRule and EnvelopeRule then take their x
 * values from that Redraw and fill in the y values, so envelope and trace line up in distance.
 * Nothing is kept between calls; results go into objects the caller owns.
 */
#include "PelionPlot.h"

#include "FamilyTables.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace Plot::Pelion {
namespace {

constexpr int kPelionType = Family::PelionV1;

// Upper and lower curve of one chart at the xs of its points; false when a
// point is not finite before the cut to the sample range.
bool envelopeCurves(const QVector<double> &xs, double e, double gain, double rootPulse,
                    double *top, double *bottom)
{
    for (qsizetype m = 0; m < xs.size(); ++m) {
        // The factor 0.001 turns metres into kilometres. At x = 0 fall is 1, so with a gain of 0.1
        // the curves start near -85 and 109.
        const double a = 2 * (xs[m] * 0.001) / rootPulse;
        const double b = a / e;
        const double fall = std::pow(10.0, b * 0.05);
        const double lower = -3.333 / fall * gain * 255;
        const double upper = 4.286 / fall * gain * 255;
        // Tested before the cut, since max and min would turn an infinity into a plausible -128 or
        // 127.
        if (!std::isfinite(lower) || !std::isfinite(upper))
            return false;
        bottom[m] = std::max(lower, -128.0);
        top[m] = std::min(upper, 127.0);
    }
    return true;
}

} // namespace

Redraw MakeRedraw(double scaleMax, int zoomFactor, float zoomCenter, double ku)
{
    Redraw r{ZoomRedrawOf(kPelionType, scaleMax, zoomFactor, zoomCenter, ku)};
    r.ovK = AtKu(scaleMax * 100 / r.n, r.ku);
    // Integer division: 8000 stored samples over 500 points give 16.
    r.overviewStride = r.window.count / r.n;
    return r;
}

void TraceRule(const TraceRow &row, const Redraw &redraw, TracePoints &out)
{
    // Has to precede the data() calls below, which need the vectors at their final size.
    LayOutPoints(redraw, out);
    const RecordSamples samples(row.points, redraw.sampleOffset, RecordSampleCount);
    // The row's own range decides which samples exist and at what spacing.
    const double spacing = Family::Spacing(kPelionType, Family::ScaleIndex(kPelionType, row.scale));
    const qint64 rowCount = Trunc32(row.scale * 100 / spacing);
    const qint64 first = Trunc32(redraw.window.start / spacing);
    // With a spacing of 50, a start of 10000 and a step of 200, first is 200 and d is 4, so point
    // 3 reads sample 212.
    const qint64 d = Trunc32(redraw.window.step / spacing);
    const double y0 = row.sdvig;
    double *mainY = out.mainY.data();
    double *overviewY = out.overviewY.data();
    for (int m = 0; m < redraw.n; ++m) {
        const qint64 i = first + m * d;
        if (i < rowCount) {
            mainY[m] = y0 + samples.at(i);
            overviewY[m] = y0 + samples.at(qint64(redraw.overviewStride) * m);
        } else {
            mainY[m] = y0;
            overviewY[m] = y0;
        }
    }
}

TracePoints TraceRule(const TraceRow &row, const Redraw &redraw)
{
    TracePoints points;
    TraceRule(row, redraw, points);
    return points;
}

qint32 EnvelopeParameter(const QByteArray &points)
{
    if (points.size() < EnvelopeParameterOffset + qsizetype(sizeof(qint32)))
        return 0;
    return qFromLittleEndian<qint32>(points.constData() + EnvelopeParameterOffset);
}

void EnvelopeRule(const TraceRow &row, const Redraw &redraw, Envelope &out)
{
    // Cleared before the early return, so that a reused Envelope is empty when E is 0.
    out.top.clear();
    out.bottom.clear();
    const qint32 e = EnvelopeParameter(row.points);
    if (e == 0)
        return;
    // DLIT 0 counts as the narrowest pulse, 10 ns: a width of 0 would divide by zero.
    const double pulse = 1e-9 * (row.dlit == 0 ? 10 : row.dlit);
    const double gain =
        std::pow(10.0, ((row.ampl * 0.004734576757532282 - 0.653) * 49.9 + 4.4) * 0.05);
    const double rootPulse = std::sqrt(pulse);  // NaN for a negative DLIT: no envelope

    LayOutPoints(redraw, out.top);
    LayOutPoints(redraw, out.bottom);
    // Evaluating at the x of top serves bottom too, as both were laid out from one redraw. A
    // failure can leave the y values half filled, hence the clearing below.
    const bool finite =
        envelopeCurves(out.top.mainX, e, gain, rootPulse, out.top.mainY.data(),
                       out.bottom.mainY.data())
        && envelopeCurves(out.top.overviewX, e, gain, rootPulse, out.top.overviewY.data(),
                          out.bottom.overviewY.data());
    if (!finite) {
        out.top.clear();
        out.bottom.clear();
    }
}

Envelope EnvelopeRule(const TraceRow &row, const Redraw &redraw)
{
    Envelope envelope;
    EnvelopeRule(row, redraw, envelope);
    return envelope;
}

} // namespace Plot::Pelion
