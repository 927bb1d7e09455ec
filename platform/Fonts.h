#pragma once
#include <QFont>

// The interface's fonts. The windows lay out their captions and columns in pixels, for
// an 11-pixel face: in it every caption, date and text keeps to the width it is given.
namespace Fonts {

QFont interface();
// The same face condensed, where a text must keep to a short strip.
QFont narrow();

} // namespace Fonts
