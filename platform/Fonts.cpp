#include "Fonts.h"

namespace Fonts {
namespace {

QFont face(const QString &family)
{
    QFont font(family);
    font.setPixelSize(11);
    // Where the face is missing, a sans-serif one stands in.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

QFont interface()
{
    return face(QStringLiteral("PT Sans"));
}

QFont narrow()
{
    return face(QStringLiteral("PT Sans Narrow"));
}

} // namespace Fonts
