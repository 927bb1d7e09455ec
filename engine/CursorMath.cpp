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
    return Plot::Trunc32((double(hundredths) - windowLeft(g)) / double(g.scaledStep));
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
