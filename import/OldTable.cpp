/*
 * Reads the loosely typed cells of old tables as whole numbers, texts, dates or bytes, and finds
 * columns by name and rows by key. MemoryTable keeps Integer columns as plain numbers with null
 * marks and other columns as QVariants; its readers pass through at() for the bounds check and
 * then convert by the stored type. The lookups fill mutable caches even on a const table, so fill
 * a table before looking up keys, and do not share it between threads without a lock.
 */
#include "OldTable.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// The whole part of a number, when it lies within the 64-bit range.
std::optional<qint64> wholePart(double d)
{
    // Converting a double beyond the qint64 range is undefined, so the limit sits a little inside
    // the true one of about 9.22e18. NaN and infinity are refused too.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        return std::nullopt;
    return qint64(std::trunc(d));
}

// Whole numbers of an old table may be texts or numbers with a fraction; the
// fraction is dropped, as the old programs read them.
std::optional<qint64> integerOfText(const QString &text)
{
    // The exact parse comes first because a double cannot hold every whole number above 2^53.
    // "1,5" fails it, goes on to WholePartOf and gives 1.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return whole;
    return WholePartOf(t.toUtf8());
}

} // namespace

std::optional<qint64> WholePartOf(QByteArray number)
{
    // Only a decimal comma is understood: "1.234,5" becomes "1.234.5", which is no number, and
    // gives nothing.
    number.replace(',', '.');
    bool ok = false;
    const double d = number.toDouble(&ok);
    return ok ? wholePart(d) : std::nullopt;
}

int OldTable::columnIndex(const QString &name) const
{
    if (!m_columnIndex) {
        m_columnIndex.emplace();
        const QStringList names = columnNames();
        for (int i = names.size() - 1; i >= 0; --i) // the first of two equal names wins
            m_columnIndex->insert(names[i].toCaseFolded(), i);
    }
    return m_columnIndex->value(name.toCaseFolded(), -1);
}

const std::vector<int> &OldTable::rowsWithKey(int column, qint64 key) const
{
    // One column is indexed at a time. Asking for another rebuilds the index and invalidates
    // references returned earlier, and rows appended after indexing are not found. Rows with an
    // empty key are left out.
    if (m_indexedColumn != column) {
        m_index.clear();
        const int rows = rowCount();
        for (int row = 0; row < rows; ++row)
            if (const std::optional<qint64> k = integer(row, column))
                m_index[*k].push_back(row);
        m_indexedColumn = column;
    }
    // Static, so that the reference returned for an unknown key stays valid after the call.
    static const std::vector<int> none;
    const auto it = m_index.constFind(key);
    return it == m_index.cend() ? none : *it;
}

std::optional<QDateTime> ParseOldDateTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    // The count of digits decides, not the value: "49" gives 2049, "50" gives 1950, and "0050"
    // stays the year 50.
    if (m.captured(3).size() <= 2)
        year += year < 50 ? 2000 : 1900; // two-digit years of the old programs
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    // Groups that did not match convert to 0, so a text without a time reads as midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the count of digits; "31.02.1998" or an hour of 25 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC); // UTC: no local clock change can shift it
}

MemoryTable::MemoryTable(const std::vector<Column> &columns)
{
    for (const Column &c : columns)
        m_columns.push_back(Store{c, {}, {}, {}});
}

void MemoryTable::reserve(int rows)
{
    for (Store &s : m_columns) {
        if (s.column.kind == Kind::Integer) {
            s.integers.reserve(size_t(rows));
            s.nulls.reserve(size_t(rows));
        } else {
            s.values.reserve(size_t(rows));
        }
    }
}

void MemoryTable::appendRow(const QVariantList &values)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Store &s = m_columns[i];
        // A short row is filled up with nulls, and values beyond the last column are ignored.
        const QVariant v = int(i) < values.size() ? values[int(i)] : QVariant();
        if (s.column.kind == Kind::Integer) {
            bool ok = v.isValid() && !v.isNull();
            const qint64 n = ok ? v.toLongLong(&ok) : 0;
            // A null or unconvertible value still takes a place, as 0 with its null mark, so that
            // positions in both vectors stay equal to row numbers.
            s.integers.push_back(ok ? n : 0);
            s.nulls.push_back(!ok);
        } else {
            s.values.push_back(v);
        }
    }
    ++m_rows;
}

QStringList MemoryTable::columnNames() const
{
    QStringList names;
    for (const Store &s : m_columns)
        names << s.column.name;
    return names;
}

// Returns the whole column's store, not the cell; the caller indexes it by the row checked here.
// The -1 that columnIndex gives for a missing name throws.
const MemoryTable::Store &MemoryTable::at(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || size_t(column) >= m_columns.size())
        throw OldDatabaseError(QStringLiteral("Нет строки %1 или столбца %2 в таблице").arg(row).arg(column));
    return m_columns[size_t(column)];
}

std::optional<qint64> MemoryTable::integer(int row, int column) const
{
    const Store &s = at(row, column);
    if (s.column.kind == Kind::Integer)
        return s.nulls[size_t(row)] ? std::nullopt : std::optional<qint64>(s.integers[size_t(row)]);
    // Only doubles, texts and booleans convert here. A whole number put into a column of kind
    // Other reads as nothing, so such columns must be declared Integer.
    const QVariant &v = s.values[size_t(row)];
    if (v.metaType().id() == QMetaType::Double)
        return wholePart(v.toDouble());
    if (v.metaType().id() == QMetaType::QString)
        return integerOfText(v.toString());
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return std::nullopt;
}

QString MemoryTable::text(int row, int column) const
{
    const Store &s = at(row, column);
    if (s.column.kind == Kind::Integer)
        return s.nulls[size_t(row)] ? QString() : QString::number(s.integers[size_t(row)]);
    const QVariant &v = s.values[size_t(row)];
    // Written in a form that ParseOldDateTime can read back; milliseconds are lost.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return v.toString();
}

std::optional<QDateTime> MemoryTable::dateTime(int row, int column) const
{
    const Store &s = at(row, column);
    if (s.column.kind == Kind::Integer)
        return std::nullopt;
    const QVariant &v = s.values[size_t(row)];
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().isValid() ? std::optional<QDateTime>(v.toDateTime()) : std::nullopt;
    if (v.metaType().id() == QMetaType::QString)
        return ParseOldDateTime(v.toString());
    return std::nullopt;
}

QByteArray MemoryTable::bytes(int row, int column) const
{
    const Store &s = at(row, column);
    // Gives the decimal digits, not the binary value: 12 becomes the two characters "12".
    if (s.column.kind == Kind::Integer)
        return text(row, column).toLatin1();
    const QVariant &v = s.values[size_t(row)];
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}
