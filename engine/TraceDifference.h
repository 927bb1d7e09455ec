#pragma once
#include <QVector>

#include <algorithm>
#include <limits>

// The difference of two traces as drawn: the current trace minus comparison row 1.
// Traces of different ranges have their points at different distances, so the
// subtrahend is resampled onto the current trace's points first.
namespace Plot {

struct Polyline {
    QVector<double> x, y;
};

// Distances from lower to upper, both included; everywhere unless told otherwise.
struct Span {
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();

    static Span Nowhere() { return {0, -1}; }
    bool contains(double x) const { return lower <= x && x <= upper; }
};

// Points as the resampling reads them: size(), key(i) increasing, value(i). The
// chart's own data is read through one of these, without a copy.
struct VectorPoints {
    const QVector<double> &x;
    const QVector<double> &y;
    qsizetype size() const { return std::min(x.size(), y.size()); }
    double key(qsizetype i) const { return x[i]; }
    double value(qsizetype i) const { return y[i]; }
};

// The value of `source` at each key of `at` within its range, by linear
// interpolation between its neighbouring points (an equal key gives its own
// value); a key outside that range is skipped. `take(i, value)` receives each,
// i indexing `at`. Each point is found by a binary search from the last one, so a
// short run of targets costs little against a long source.
template <typename Source, typename Targets, typename Take>
void InterpolateAt(const Source &source, const Targets &at, Take take)
{
    const qsizetype n = source.size();
    if (n == 0)
        return;
    const double first = source.key(0), last = source.key(n - 1);
    qsizetype j = 0;
    for (qsizetype i = 0; i < at.size(); ++i) {
        const double d = at.key(i);
        if (d < first || d > last)
            continue;
        if (j > 0 && source.key(j - 1) >= d)
            j = 0; // the targets went back: search from the start
        // The first source point at or after d, by halving [j, n).
        qsizetype lo = j, hi = n;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (source.key(mid) < d)
                lo = mid + 1;
            else
                hi = mid;
        }
        j = lo;
        if (source.key(j) == d) {
            take(i, source.value(j));
            continue;
        }
        // key(j - 1) < d < key(j): j is at least 1 because d >= first and d != key(0).
        const double x0 = source.key(j - 1), x1 = source.key(j);
        const double t = (d - x0) / (x1 - x0);
        take(i, source.value(j - 1) + t * (source.value(j) - source.value(j - 1)));
    }
}

// a - b at the points of a that lie within b's range and within `where`; empty
// when either is empty. The charts draw a trace flat at its shift where it has no
// samples, so the window passes where both have them.
template <typename A, typename B>
void DifferenceOf(const A &a, const B &b, Polyline &out, const Span &where = {})
{
    out.x.resize(0);
    out.y.resize(0);
    out.x.reserve(a.size());
    out.y.reserve(a.size());
    InterpolateAt(b, a, [&](qsizetype i, double value) {
        if (!where.contains(a.key(i)))
            return;
        out.x.append(a.key(i));
        out.y.append(a.value(i) - value);
    });
}

} // namespace Plot
