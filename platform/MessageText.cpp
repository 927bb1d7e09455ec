#include "MessageText.h"

namespace MessageText {

QString Shortened(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    // Never between the two halves of a surrogate pair.
    const int cut = text.at(length - 1).isHighSurrogate() ? length - 1 : length;
    return text.left(cut) + QChar(0x2026);
}

} // namespace MessageText
