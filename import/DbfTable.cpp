/*
 * Reads a dBASE table by keeping both files whole in memory and cutting values out of them on
 * request. The constructor checks the header, works out each field's place and notes where every
 * undeleted record starts, so row numbers count only those records. After that each getter goes
 * through raw(), which checks row and column and returns a view of the field's bytes, and then
 * interprets these by the field's type letter; memo fields take a further step through memo(). The
 * views point into m_dbf and m_memo and are valid only while the table lives.
 */
#include "DbfTable.h"
#include "CodePages.h"

#include <QFile>
#include <QtEndian>


namespace {

constexpr int kHeaderSize = 32;
constexpr int kFieldSize = 32;

quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw OldDatabaseError(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, f.errorString()));
    return f.readAll();
}

// Cuts spaces and NUL bytes from both ends by narrowing the view; no bytes are copied.
QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\0'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\0'))
        v.chop(1);
    return v;
}

// The whole part of a numeric field ("  12", "-3.75", "1,5"); nothing when blank or
// not a number. Plain digits, by far the most common, are read without a copy.
std::optional<qint64> parseInteger(QByteArrayView v)
{
    v = trimmed(v);
    if (v.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    const bool negative = v[0] == '-';
    if (v[0] == '-' || v[0] == '+')
        ++i;
    qint64 n = 0;
    qsizetype digits = 0;
    // Stops at 18 digits because any such number fits qint64. A 19th digit, like the point in
    // "-3.75", leaves i short of the end, and the text goes to WholePartOf instead. A sign alone
    // gets there too, as digits is still 0.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9' && digits < 18; ++i, ++digits)
        n = n * 10 + (v[i] - '0');
    if (i == v.size() && digits > 0)
        return negative ? -n : n;
    return WholePartOf(v.toByteArray());
}

// Reads the form YYYYMMDD: "20010315" gives 15 March 2001. Blank fields and impossible dates such
// as "20010230" give nothing.
std::optional<QDate> parseDate(QByteArrayView v)
{
    v = trimmed(v);
    if (v.size() != 8)
        return std::nullopt;
    // Each character is checked first because toInt would also take a part with a space or a sign
    // in it.
    for (char c : v)
        if (c < '0' || c > '9')
            return std::nullopt;
    const QDate d(v.sliced(0, 4).toInt(), v.sliced(4, 2).toInt(), v.sliced(6, 2).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

std::unique_ptr<DbfTable> DbfTable::open(const QString &dbfPath, const QString &memoPath)
{
    const QByteArray dbf = readFile(dbfPath);
    const QByteArray memo = memoPath.isEmpty() ? QByteArray() : readFile(memoPath);
    // Only the parsing is wrapped: the errors of readFile name their file already, while those of
    // the constructor do not.
    try {
        return std::make_unique<DbfTable>(dbf, memo);
    } catch (const OldDatabaseError &e) {
        throw OldDatabaseError(QStringLiteral("Файл «%1»: %2").arg(dbfPath, QString::fromStdString(e.what())));
    }
}

DbfTable::DbfTable(const QByteArray &dbf, const QByteArray &memo) : m_dbf(dbf), m_memo(memo)
{
    const auto damaged = [] { return OldDatabaseError(QStringLiteral("это не таблица dBASE или она повреждена")); };
    // With at least 33 bytes present, the fixed header positions read below, the last of them byte
    // 29, need no checks of their own.
    if (m_dbf.size() < kHeaderSize + 1)
        throw damaged();
    const quint8 version = quint8(m_dbf[0]);
    // dBASE III without and with memo, dBASE IV with memo (and its SQL form).
    if (version != 0x03 && version != 0x83 && version != 0x8B && version != 0x8E)
        throw damaged();
    m_dbase4 = version == 0x8B || version == 0x8E;
    const quint32 declared = le32(m_dbf, 4);
    const qsizetype headerLength = le16(m_dbf, 8);
    const qsizetype recordLength = le16(m_dbf, 10);
    if (headerLength < kHeaderSize + 1 || headerLength > m_dbf.size() || recordLength < 1)
        throw damaged();

    // Field descriptors up to the 0x0D mark; each field's place follows from the
    // lengths before it, whatever the descriptor's own offset says.
    int offset = 1;
    // The loop also ends where a whole descriptor no longer fits into the header, so a missing end
    // mark cannot lead it into the records.
    for (qsizetype at = kHeaderSize; at + kFieldSize <= headerLength && m_dbf[at] != '\r'; at += kFieldSize) {
        Field f;
        // A name fills up to 11 bytes and ends at the first NUL, or takes all 11 when there is
        // none.
        const QByteArrayView name(m_dbf.constData() + at, 11);
        const qsizetype end = name.indexOf('\0');
        f.name = QString::fromLatin1(end < 0 ? name : name.first(end));
        f.type = char(QChar::toUpper(uint(quint8(m_dbf[at + 11]))));
        f.length = quint8(m_dbf[at + 16]);
        f.offset = offset;
        offset += f.length;
        m_fields.push_back(f);
    }
    // raw() relies on this check to stay within the record. Fields of 8 and 4 bytes start at 1 and
    // 9 and leave offset at 13, so the record must have at least 13 bytes.
    if (m_fields.empty() || offset > recordLength)
        throw damaged();

    // A file cut short keeps only its whole records.
    const qsizetype whole = (m_dbf.size() - headerLength) / recordLength;
    // The smaller count wins: with 100 records declared, a header of 97 bytes and records of 50, a
    // file of 1000 bytes holds (1000 - 97) / 50 = 18 of them.
    const qsizetype count = qMin<qsizetype>(declared, whole);
    m_records.reserve(size_t(count));
    for (qsizetype r = 0; r < count; ++r) {
        const qsizetype at = headerLength + r * recordLength;
        if (m_dbf[at] != '*')
            m_records.push_back(quint32(at));
    }

    // Only the dBASE IV form states its block size. A value below 16 falls back to 512, which also
    // keeps the divisor in memo() from being zero.
    if (m_memo.size() >= 22 && m_dbase4) {
        const int declaredBlock = le16(m_memo, 20);
        m_blockSize = declaredBlock >= 16 ? declaredBlock : 512;
    }

    const quint8 language = quint8(m_dbf[29]);
    m_windows = language == 0xC9 || language == 0x03 || language == 0x57;
}

QStringList DbfTable::columnNames() const
{
    QStringList names;
    for (const Field &f : m_fields)
        names << f.name;
    return names;
}

const DbfTable::Field &DbfTable::field(int column) const
{
    if (column < 0 || size_t(column) >= m_fields.size())
        throw OldDatabaseError(QStringLiteral("Нет столбца %1 в таблице").arg(column));
    return m_fields[size_t(column)];
}

// The column is checked by field(), the row here; the field's bytes come back untrimmed.
QByteArrayView DbfTable::raw(int row, int column) const
{
    const Field &f = field(column);
    if (row < 0 || size_t(row) >= m_records.size())
        throw OldDatabaseError(QStringLiteral("Нет строки %1 в таблице").arg(row));
    return QByteArrayView(m_dbf.constData() + m_records[size_t(row)] + f.offset, f.length);
}

QString DbfTable::decode(QByteArrayView bytes) const
{
    return CodePages::Decode(bytes, m_windows ? CodePages::Page::Ansi1251 : CodePages::Page::Oem866);
}

QByteArrayView DbfTable::memo(QByteArrayView pointer) const
{
    qint64 block = 0;
    if (pointer.size() == 4 && trimmed(pointer).size() == 4 && !(pointer[0] >= '0' && pointer[0] <= '9'))
        block = qFromLittleEndian<quint32>(pointer.data());
    else
        block = parseInteger(pointer).value_or(0);
    // A blank pointer has become 0 and means no memo. The upper limit keeps the start of the block
    // from lying past the end of the file.
    if (block <= 0 || block > m_memo.size() / m_blockSize)
        return {};
    const qsizetype at = qsizetype(block) * m_blockSize;
    const QByteArrayView rest(m_memo.constData() + at, m_memo.size() - at);
    // The length after the mark counts the 8 header bytes as well: 20 stands for 12 bytes of text.
    // A length reaching past the file's end is cut to what is there.
    if (rest.size() >= 8 && quint8(rest[0]) == 0xFF && quint8(rest[1]) == 0xFF && rest[2] == 0x08 && rest[3] == 0) {
        const quint32 length = qFromLittleEndian<quint32>(rest.data() + 4);
        if (length < 8)
            return {};
        return rest.sliced(8, qMin<qsizetype>(qsizetype(length) - 8, rest.size() - 8));
    }
    const qsizetype end = rest.indexOf('\x1A');
    return end < 0 ? rest : rest.first(end);
}

// Nothing is returned for a blank value or a type without a number, so the caller decides what
// blank means. Character fields are read as numbers too.
std::optional<qint64> DbfTable::integer(int row, int column) const
{
    const QByteArrayView v = raw(row, column);
    switch (field(column).type) {
    case 'I':
        if (v.size() < 4)
            return std::nullopt;
        return qFromLittleEndian<qint32>(v.data());
    case 'L': {
        // A logical field that is blank or holds some other character is unknown, not false.
        const char c = trimmed(v).isEmpty() ? ' ' : trimmed(v).front();
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
            return 1;
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
            return 0;
        return std::nullopt;
    }
    case 'D':
    case 'M':
        return std::nullopt;
    default:
        return parseInteger(v);
    }
}

QString DbfTable::text(int row, int column) const
{
    const QByteArrayView v = raw(row, column);
    switch (field(column).type) {
    case 'M': {
        QByteArrayView m = memo(v);
        while (!m.isEmpty() && m.back() == '\0') // a block's padding, where the length took it in
            m.chop(1);
        return decode(m);
    }
    case 'C': {
        // Leading spaces stay, since they may belong to the text; only the padding at the end
        // goes.
        QByteArrayView t = v;
        while (!t.isEmpty() && (t.back() == ' ' || t.back() == '\0'))
            t.chop(1);
        return decode(t);
    }
    case 'D': {
        const std::optional<QDate> d = parseDate(v);
        return d ? d->toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    case 'I':
    case 'L': {
        const std::optional<qint64> n = integer(row, column);
        return n ? QString::number(*n) : QString();
    }
    default:
        return QString::fromLatin1(trimmed(v));
    }
}

// A date field gives midnight UTC. Character and memo fields can carry a time as well, so their
// text is parsed.
std::optional<QDateTime> DbfTable::dateTime(int row, int column) const
{
    switch (field(column).type) {
    case 'D': {
        const std::optional<QDate> d = parseDate(raw(row, column));
        return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0), Qt::UTC)) : std::nullopt;
    }
    case 'C':
    case 'M':
        return ParseOldDateTime(text(row, column));
    default:
        return std::nullopt;
    }
}

// Returns a copy that outlives the table, with no decoding and no trimming; a memo field gives the
// memo's content, not its pointer.
QByteArray DbfTable::bytes(int row, int column) const
{
    const QByteArrayView v = raw(row, column);
    return field(column).type == 'M' ? memo(v).toByteArray() : v.toByteArray();
}
