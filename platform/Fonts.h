#pragma once
#include <QFont>

// The interface's fonts. The Parts give captions and columns in pixels, laid out for
// an 11-pixel face about as wide as the old desktop's 8-point one: in it every caption,
// date and text keeps to its width.
namespace Fonts {

QFont interface();
// The same face condensed, where a text must keep to a short strip.
QFont narrow();

} // namespace Fonts
