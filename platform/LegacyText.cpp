#include "LegacyText.h"

#include <QStringDecoder>

QString DecodeUtf8Or1251(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? QString(cp1251(bytes)) : text;
}
