/*
 * Collects what InterpolateAt yields; targets outside the source's range add no value, so kept
 * records the index in at that each value belongs to.
 */
#include "TraceDifference.h"

namespace Plot {

QVector<double> ResampleOnto(const QVector<double> &x, const QVector<double> &y, const QVector<double> &at,
                             QVector<int> *kept)
{
    QVector<double> values;
    values.reserve(at.size());
    if (kept)
        kept->clear();
    InterpolateAt(VectorPoints{x, y}, VectorPoints{at, at}, [&](qsizetype i, double v) {
        values.append(v);
        if (kept)
            kept->append(int(i));
    });
    return values;
}

} // namespace Plot
