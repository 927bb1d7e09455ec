/*
 * Decodes all bytes one way: a single invalid UTF-8 sequence sends the whole input to 1251.
 */
#include "LegacyText.h"
#include "CodePages.h"

#include <QStringDecoder>

QString DecodeUtf8Or1251(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return CodePages::Decode(bytes, CodePages::Page::Ansi1251);
}
