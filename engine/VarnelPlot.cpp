#include "VarnelPlot.h"

#include <algorithm>

namespace Plot::Varnel {
namespace {

// Writes the points of one chart's series pair in order; the vectors are sized
// beforehand, so no point allocates.
class PointWriter
{
public:
    PointWriter(QVector<double> &xs, QVector<double> &ys, qsizetype count)
    {
        xs.resize(count);
        ys.resize(count);
        m_x = xs.data();
        m_y = ys.data();
    }
    // The point of index i at x = i * k * 0.01.
    void put(qint64 i, double k, double y)
    {
        *m_x++ = double(i) * k * 0.01;
        *m_y++ = y;
    }

private:
    double *m_x;
    double *m_y;
};

qsizetype runLength(qint64 first, qint64 end)
{
    return qsizetype(std::max<qint64>(end - first, 0));
}

} // namespace

Redraw MakeRedraw(double scaleMax, int n, double ku)
{
    Redraw redraw;
    redraw.ku = UsableKu(ku);
    redraw.scaleMax = scaleMax;
    if (n < 1)
        return redraw;
    redraw.n = n;
    redraw.ovStep = std::max(Trunc32(scaleMax * 100 / n), 0);
    if (redraw.ovStep > 0) {
        redraw.ovK = AtKu(redraw.ovStep, redraw.ku);
        redraw.overviewEnd = std::max(Trunc32(scaleMax * 100 / redraw.ovStep), 0);
    }
    return redraw;
}

qint32 RowStep(const TraceRow &row, int n)
{
    if (n < 1)
        return 0;
    // SCALE is read as a whole number; times 100 it stays exact in a double.
    const double scale100 = double(Trunc32(row.scale)) * 100;
    // ZOOM_L below 1 (or not a number) counts as 1; the test is written so that NaN fails it.
    const double zoom = row.zoomL >= 1 ? row.zoomL : 1.0;
    return std::max(Trunc32(scale100 / zoom / n), 0);
}

Window CurrentWindow(const TraceRow &row, const Redraw &redraw)
{
    Window window;
    const int n = redraw.n;
    if (n < 1)
        return window;
    const qint32 step = RowStep(row, n);
    const qint32 start = Trunc32(row.startPlan * 100);
    const qint64 end = qint64(n) * step + start;
    window.geometry.step = step;
    window.geometry.start = start;
    window.geometry.scaledStep = float(AtKu(step, redraw.ku));
    window.geometry.count = n;
    window.winLeft = AtKu(start, redraw.ku);
    window.winRight = AtKu(double(end), redraw.ku);
    return window;
}

void TraceRule(const TraceRow &row, const Redraw &redraw, TracePoints &out)
{
    out.clear();
    const int n = redraw.n;
    if (n < 1)
        return;
    const qint64 tStep = RowStep(row, n);
    const qint64 tStart = Trunc32(row.startPlan * 100);
    const double y0 = row.sdvig;
    // Varnel samples start at byte 0; only the first N are ever indexed, so the
    // instrument's parameter bytes after them are not read.
    const SampleView samples(row.points);

    // Overview: flat up to the row's window, every d-th sample across it, flat up to scaleMax.
    if (redraw.ovStep > 0) {
        const qint64 a = tStart / redraw.ovStep;
        const qint64 m = qint64(n) * tStep / redraw.ovStep;  // (tEnd - tStart) div ovStep
        const qint64 end = redraw.overviewEnd;
        const double k = redraw.ovK;
        PointWriter w(out.overviewX, out.overviewY,
                      runLength(0, a) + runLength(0, m) + runLength(a + m, end));
        for (qint64 i = 0; i < a; ++i)
            w.put(i, k, y0);
        if (m > 0) {
            // (m - 1) * (N div m) < N: the index stays among the first N samples.
            const qint64 d = n / m;
            for (qint64 i = a; i < a + m; ++i)
                w.put(i, k, y0 + samples.at((i - a) * d));
        }
        for (qint64 i = a + m; i < end; ++i)
            w.put(i, k, y0);
    }

    // Main chart: flat up to the window, the N samples at the row's step, flat up to scaleMax.
    if (tStep > 0) {
        const double k = AtKu(double(tStep), redraw.ku);
        const qint64 b = tStart / tStep;
        const qint64 end = std::max(Trunc32(redraw.scaleMax * 100 / double(tStep)), 0);
        PointWriter w(out.mainX, out.mainY, runLength(0, b) + n + runLength(b + n, end));
        for (qint64 j = 0; j < b; ++j)
            w.put(j, k, y0);
        for (int s = 0; s < n; ++s)
            w.put(b + s, k, y0 + samples.at(s));
        for (qint64 j = b + n; j < end; ++j)
            w.put(j, k, y0);
    }
}

TracePoints TraceRule(const TraceRow &row, const Redraw &redraw)
{
    TracePoints points;
    TraceRule(row, redraw, points);
    return points;
}

} // namespace Plot::Varnel
