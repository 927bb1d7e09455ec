/*
 * Translates between bytes and text with 256-entry tables that Qt's decoders fill once per page.
 * The encoding tables are the decoding tables turned round, and FromOem() reads through a third
 * table derived from both. All are local statics, built on first use and only read afterwards.
 */
#include "CodePages.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace CodePages {

namespace {

using Table = std::array<QChar, 256>;

const char *nameOf(Page page)
{
    return page == Page::Oem866 ? "IBM866" : "windows-1251";
}

Table decodingTable(Page page)
{
    Table table{};
    QStringDecoder decoder(nameOf(page));
    for (int i = 0; i < 256; ++i) {
        const char byte = char(i);
        const QString c = decoder.decode(QByteArrayView(&byte, 1));
        // A byte that does not decode to exactly one UTF-16 unit is shown as "?", so each byte
        // gives one character.
        table[size_t(i)] = c.size() == 1 ? c.at(0) : QChar(u'?');
    }
    return table;
}

const Table &decoding(Page page)
{
    static const Table oem = decodingTable(Page::Oem866);
    static const Table ansi = decodingTable(Page::Ansi1251);
    return page == Page::Oem866 ? oem : ansi;
}

QHash<QChar, char> encodingTable(Page page)
{
    QHash<QChar, char> table;
    const Table &chars = decoding(page);
    // From the top down, so that a character two bytes decode to keeps the lower byte.
    for (int i = 255; i >= 0; --i)
        table.insert(chars[size_t(i)], char(i));
    // Bytes without a character also stand as "?" in the decoding table. Setting the entry anew
    // ties "?" to its own byte, whichever of them was inserted last.
    table.remove(QChar(u'?'));
    table.insert(QChar(u'?'), '?');
    return table;
}

const QHash<QChar, char> &encoding(Page page)
{
    static const QHash<QChar, char> oem = encodingTable(Page::Oem866);
    static const QHash<QChar, char> ansi = encodingTable(Page::Ansi1251);
    return page == Page::Oem866 ? oem : ansi;
}

QString decoded(QByteArrayView bytes, const Table &table)
{
    // One character per byte. The cast to quint8 matters where char is signed: byte 0x80 would
    // otherwise index the table at -128.
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = table[quint8(bytes[i])];
    return text;
}

} // namespace

QString Decode(QByteArrayView bytes, Page page)
{
    return decoded(bytes, decoding(page));
}

QByteArray Encode(const QString &text, Page page)
{
    const QHash<QChar, char> &table = encoding(page);
    QByteArray bytes;
    bytes.reserve(text.size());
    // By code point: a character beyond the 16-bit range is one character, one "?".
    for (const char32_t c : text.toUcs4())
        bytes.append(QChar::requiresSurrogates(c) ? '?' : table.value(QChar(c), '?'));
    return bytes;
}

QString FromOem(QByteArrayView bytes)
{
    static const Table shown = [] {
        Table t = decoding(Page::Oem866);
        const QHash<QChar, char> &ansi = encoding(Page::Ansi1251);
        for (QChar &c : t)
            if (!ansi.contains(c))
                c = QChar(u'?');
        return t;
    }();
    return decoded(bytes, shown);
}

} // namespace CodePages
