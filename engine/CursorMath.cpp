#include "CursorMath.h"
#include "NumberText.h"

#include <cmath>

namespace Cursor {

namespace {
// The left end of the window, reference centimetres at the current velocity factor.
double windowLeft(const Plot::PlotGeometry &g)
{
    return g.step != 0 ? g.start * double(g.scaledStep) / g.step : 0;
}
} // namespace

double ReadingOf(int position, const Plot::PlotGeometry &g)
{
    return (position * double(g.scaledStep) + windowLeft(g)) * 0.01;
}

qint32 PositionOf(float hundredths, const Plot::PlotGeometry &g)
{
    if (g.scaledStep == 0)
        return 0;
    const double place = (double(hundredths) - windowLeft(g)) / double(g.scaledStep);
    const qint32 whole = Plot::Trunc32(place);
    // A shown reading is rounded to hundredths, so the position it came from lies
    // within one step of its place, on either side.
    const QString shown = ReadingText(double(hundredths) * 0.01);
    qint32 nearest = whole;
    double distance = -1;
    for (qint32 p = whole - 1; p <= whole + 1; ++p) {
        if (ReadingText(ReadingOf(p, g)) != shown)
            continue;
        if (distance < 0 || std::abs(p - place) < distance) {
            nearest = p;
            distance = std::abs(p - place);
        }
    }
    return nearest;
}

int PositionAt(double metres, const Plot::PlotGeometry &g)
{
    if (g.step == 0 || g.scaledStep == 0)
        return 0;
    return Plot::Trunc32(std::round((metres * 100 - windowLeft(g)) / double(g.scaledStep)));
}

int Clamped(int position, int limit)
{
    if (position > limit)
        position = limit;
    return position < 0 ? 0 : position;
}

qint64 DistanceHundredths(double a, double b)
{
    return std::llabs(std::llround(a * 100) - std::llround(b * 100));
}

QString ReadingText(double metres)
{
    return NumberText::formatFixed(metres, 7, 2);
}

} // namespace Cursor
