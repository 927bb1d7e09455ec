#include "TraceDifference.h"

#include <algorithm>

namespace Plot {

namespace {

// Interpolates at every distance of `at` within [x.front(), x.back()], walking
// both in increasing order; `take` receives the index into `at` and the value.
template <typename Take>
void interpolate(const QVector<double> &x, const QVector<double> &y, const QVector<double> &at, Take take)
{
    const qsizetype n = std::min(x.size(), y.size());
    if (n == 0)
        return;
    qsizetype j = 0;
    for (qsizetype i = 0; i < at.size(); ++i) {
        const double d = at[i];
        if (d < x[0] || d > x[n - 1])
            continue;
        // Points at distances that only grow: j never moves back for an increasing `at`.
        if (j > 0 && x[j - 1] > d)
            j = 0;
        while (j < n && x[j] < d)
            ++j;
        if (j < n && x[j] == d) {
            take(i, y[j]);
            continue;
        }
        // x[j - 1] < d < x[j]: j is at least 1 because d >= x[0] and x[0] != d.
        const double x0 = x[j - 1], x1 = x[j];
        const double t = (d - x0) / (x1 - x0);
        take(i, y[j - 1] + t * (y[j] - y[j - 1]));
    }
}

} // namespace

QVector<double> ResampleOnto(const QVector<double> &x, const QVector<double> &y, const QVector<double> &at,
                             QVector<int> *kept)
{
    QVector<double> values;
    values.reserve(at.size());
    if (kept)
        kept->clear();
    interpolate(x, y, at, [&](qsizetype i, double v) {
        values.append(v);
        if (kept)
            kept->append(int(i));
    });
    return values;
}

void DifferenceOf(const QVector<double> &ax, const QVector<double> &ay, const QVector<double> &bx,
                  const QVector<double> &by, Polyline &out)
{
    out.x.resize(0);
    out.y.resize(0);
    const qsizetype n = std::min(ax.size(), ay.size());
    out.x.reserve(n);
    out.y.reserve(n);
    interpolate(bx, by, ax, [&](qsizetype i, double b) {
        if (i < n) {
            out.x.append(ax[i]);
            out.y.append(ay[i] - b);
        }
    });
}

} // namespace Plot
