/*
 * Converts centimetres to metres and moves both sides inward by ovK: a window of 1000 to 3000 with
 * ovK 20 is framed from 10.2 to 29.8.
 */
#include "TracePoints.h"

namespace Plot {

WindowFrame WindowFrameOf(double winLeft, double winRight, double ovK, double lo, double hi)
{
    const double l = (winLeft + ovK) * 0.01;
    const double r = (winRight - ovK) * 0.01;
    WindowFrame frame;
    frame.right = {QPointF(r, lo), QPointF(r, hi)};
    frame.left = {QPointF(l, lo), QPointF(l, hi)};
    frame.bottom = {QPointF(r, lo + 3), QPointF(l, lo + 3)};
    frame.top = {QPointF(r, hi - 3), QPointF(l, hi - 3)};
    return frame;
}

} // namespace Plot
