#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The two single-byte code pages of the instruments and the old databases: the OEM
// (DOS) page 866 and the ANSI (Windows) page 1251. One table per page, built once.
namespace CodePages {

enum class Page { Oem866, Ansi1251 };

// Each byte as the character the page gives it.
QString Decode(QByteArrayView bytes, Page page);
// Each character as its byte in the page; a character the page lacks becomes "?".
QByteArray Encode(const QString &text, Page page);
// OEM bytes as the Windows program showed them after its OEM to ANSI conversion: a
// character that the ANSI page lacks becomes "?".
QString FromOem(QByteArrayView bytes);

} // namespace CodePages
