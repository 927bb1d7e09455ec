#pragma once
#include <QVector>

// The difference of two traces as drawn: the current trace minus comparison row 1.
// Traces of different ranges have their points at different distances, so the
// subtrahend is resampled onto the current trace's points first.
namespace Plot {

// Values of the polyline (x, y) at the distances `at`, by linear interpolation
// between its neighbouring points; an exact x gives its own value. `x` must
// increase. A distance outside the polyline has no value: it is left out, and
// `kept` (when given) receives the indices of `at` that were kept.
QVector<double> ResampleOnto(const QVector<double> &x, const QVector<double> &y, const QVector<double> &at,
                             QVector<int> *kept = nullptr);

struct Polyline {
    QVector<double> x, y;
};

// a - b at the points of a that lie within b's range; empty when either is empty.
void DifferenceOf(const QVector<double> &ax, const QVector<double> &ay, const QVector<double> &bx,
                  const QVector<double> &by, Polyline &out);

} // namespace Plot
