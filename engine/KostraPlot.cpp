#include "KostraPlot.h"

#include "FamilyTables.h"

#include <algorithm>

namespace Plot {
namespace {

// The type whose tables the Kostra plotter reads: a Kostra type its own, any other
// index Kostra's.
int kostraType(int deviceType)
{
    return Family::PlotterOf(deviceType) == Family::Plotter::Kostra ? deviceType : Family::KostraV1;
}

// The type whose tables a zooming redraw reads: a type that zooms on screen its own,
// any other index Kostra's (only the types that zoom on screen have step tables).
int zoomTableType(int deviceType)
{
    return Family::ZoomOf(deviceType) == Family::Zoom::Screen ? deviceType : Family::KostraV1;
}

// Stored samples per chart point: trunc(count / (scaleMax * 100 / step)); 0
// when the range gives no span, so that nothing divides by zero.
qint32 samplesPerPoint(qint32 count, double scaleMax, double step)
{
    const double span = scaleMax * 100 / step;
    return span > 0 ? std::max(Trunc32(count / span), 0) : 0;
}

} // namespace

ZoomWindow ZoomWindowOf(int deviceType, double scaleMax, int zoomFactor, float zoomCenter)
{
    const int type = zoomTableType(deviceType);
    const int i = Family::ScaleIndex(type, scaleMax);
    // The zoom button may show more than the range's largest magnification;
    // row i - z must stay inside the step table.
    const int z = std::min(Family::ZoomIndex(*Family::FamilyOf(type), zoomFactor), i);

    ZoomWindow w;
    w.step = Family::Step(type, i, z);
    w.spacing = Family::Spacing(type, i);
    w.count = Family::StoredSamples(type, i);

    // Kostra's step is whole and Pelion's a multiple of 12.5 cm: half the
    // width is exact, and the window is always N steps wide.
    const double width = Family::PointsPerScreen(type) * w.step;
    const double centre = double(zoomCenter) * 100;
    w.start = Trunc32(centre - width / 2);
    w.end = Trunc32(centre + width / 2);
    if (w.start < 0) {
        w.start = 0;
        w.end = Trunc32(width);
    }
    if (w.end > scaleMax * 100) {
        w.end = Trunc32(scaleMax * 100);
        w.start = Trunc32(w.end - width);
    }
    return w;
}

ZoomRedraw ZoomRedrawOf(int deviceType, double scaleMax, int zoomFactor, float zoomCenter, double ku)
{
    ZoomRedraw r;
    r.window = ZoomWindowOf(deviceType, scaleMax, zoomFactor, zoomCenter);
    r.n = Family::PointsPerScreen(zoomTableType(deviceType));
    r.ku = UsableKu(ku);
    r.scaleMax = scaleMax;
    r.k = AtKu(r.window.step, r.ku);
    r.winLeft = AtKu(r.window.start, r.ku);
    r.winRight = AtKu(r.window.end, r.ku);
    r.sampleOffset = Family::SampleOffset(zoomTableType(deviceType));
    return r;
}

void LayOutPoints(const ZoomRedraw &redraw, TracePoints &out)
{
    const int n = redraw.n;
    out.mainX.resize(n);
    out.mainY.resize(n);
    out.overviewX.resize(n);
    out.overviewY.resize(n);
    double *mainX = out.mainX.data();
    double *overviewX = out.overviewX.data();
    for (int m = 0; m < n; ++m) {
        mainX[m] = ((m * redraw.k) + redraw.winLeft) * 0.01;
        overviewX[m] = m * redraw.ovK * 0.01;
    }
}

} // namespace Plot

namespace Plot::Kostra {

Redraw MakeRedraw(int deviceType, double scaleMax, int zoomFactor, float zoomCenter, double ku)
{
    const int type = kostraType(deviceType);
    Redraw r{ZoomRedrawOf(type, scaleMax, zoomFactor, zoomCenter, ku)};
    // The whole range on 240 points.
    r.ovStep = std::max(Trunc32(scaleMax * 100 / r.n), 0);
    r.ovK = AtKu(r.ovStep, r.ku);
    const ZoomWindow &w = r.window;
    r.dMain = samplesPerPoint(w.count, scaleMax, w.step);
    // The overview shows the whole range: the step of the range's own row.
    r.dOverview = samplesPerPoint(w.count, scaleMax, Family::Step(type, Family::ScaleIndex(type, scaleMax), 0));
    r.first = Trunc32(w.start / w.spacing);
    return r;
}

void TraceRule(const TraceRow &row, const Redraw &redraw, TracePoints &out)
{
    LayOutPoints(redraw, out);
    // The buffer of count samples, zeros past the stored ones, without a copy.
    const RecordSamples samples(row.points, redraw.sampleOffset, redraw.window.count);
    const double y0 = row.sdvig;
    double *mainY = out.mainY.data();
    double *overviewY = out.overviewY.data();
    for (int l = 0; l < redraw.n; ++l) {
        mainY[l] = y0 + samples.at(redraw.first + qint64(l) * redraw.dMain);
        overviewY[l] = y0 + samples.at(qint64(l) * redraw.dOverview);
    }
}

TracePoints TraceRule(const TraceRow &row, const Redraw &redraw)
{
    TracePoints points;
    TraceRule(row, redraw, points);
    return points;
}

} // namespace Plot::Kostra
