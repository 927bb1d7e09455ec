/*
 * Inverts the reading formula for the last plot and rounds to the nearest point; step and
 * scaledStep are both divisors, hence the zero checks.
 */
#include "CursorPick.h"

#include <cmath>

namespace Cursor {

int PositionAt(double metres, const Plot::PlotGeometry &geometry)
{
    if (geometry.step == 0 || geometry.scaledStep == 0)
        return 0;
    // reading(p) = (p * scaledStep + start * scaledStep / step) * 0.01
    const double left = double(geometry.start) * double(geometry.scaledStep) / geometry.step;
    return Plot::Trunc32(std::round((metres * 100 - left) / double(geometry.scaledStep)));
}

} // namespace Cursor
