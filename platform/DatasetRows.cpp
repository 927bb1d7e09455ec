#include "Dataset.h"

#include <algorithm>

void Dataset::Rows::clear()
{
    m_paged = false;
    m_fileCount = 0;
    m_lastPlace = 0;
    m_start = 0;
    m_held.clear();
    m_tail.clear();
}

void Dataset::Rows::openPaged(int count, qint64 lastPlace)
{
    clear();
    m_paged = true;
    m_fileCount = count;
    m_lastPlace = lastPlace;
}

Dataset::Row &Dataset::Rows::operator[](int row)
{
    if (row >= m_fileCount)
        return m_tail[row - m_fileCount];
    if (m_paged && (row < m_start || row >= m_start + m_held.size()))
        reach(row);
    return m_held[row - m_start];
}

void Dataset::Rows::append(Row row)
{
    if (m_paged) {
        m_tail.append(std::move(row));
        return;
    }
    m_held.append(std::move(row));
    ++m_fileCount;
}

void Dataset::Rows::insert(int row, Row value)
{
    m_held.insert(row, std::move(value));
    ++m_fileCount;
}

// A row just written to the file: past the last place it goes among the rows held
// apart, else where the rows before it in the file put it.
int Dataset::Rows::insertPlaced(Row row)
{
    if (row.rowid > m_lastPlace) {
        const auto at = std::upper_bound(m_tail.begin(), m_tail.end(), row.rowid,
                                         [](qint64 place, const Row &r) { return place < r.rowid; });
        const int tailRow = int(at - m_tail.begin());
        m_tail.insert(tailRow, std::move(row));
        return m_fileCount + tailRow;
    }
    const int before = placesBefore(row.rowid);
    ++m_fileCount;
    if (before < m_start)
        ++m_start;
    else if (before <= m_start + m_held.size())
        m_held.insert(before - m_start, std::move(row));
    return before;
}

void Dataset::Rows::removeAt(int row)
{
    if (row >= m_fileCount) {
        m_tail.removeAt(row - m_fileCount);
        return;
    }
    --m_fileCount;
    if (row < m_start)
        --m_start;
    else if (row < m_start + m_held.size())
        m_held.removeAt(row - m_start);
}

// Among the rows held first; a paged list then counts the rows before the place in
// the file, through its index, and checks that the row there is the one asked for.
int Dataset::Rows::indexOf(qint64 rowid)
{
    if (rowid == 0)
        return -1;
    const auto held = std::find_if(m_held.cbegin(), m_held.cend(), [rowid](const Row &r) { return r.rowid == rowid; });
    if (held != m_held.cend())
        return m_start + int(held - m_held.cbegin());
    const auto tail = std::find_if(m_tail.cbegin(), m_tail.cend(), [rowid](const Row &r) { return r.rowid == rowid; });
    if (tail != m_tail.cend())
        return m_fileCount + int(tail - m_tail.cbegin());
    if (!m_paged || rowid > m_lastPlace)
        return -1;
    const int before = placesBefore(rowid);
    return before < m_fileCount && (*this)[before].rowid == rowid ? before : -1;
}

// The places before `place` among the list's rows up to the last place, counted
// through the index.
int Dataset::Rows::placesBefore(qint64 place) const
{
    const QString column = m_owner.placeColumn();
    return int(m_owner
                   .selectPlaces(QStringLiteral("count(*)"), QStringLiteral("%1 < ? AND %1 <= ?").arg(column),
                                 {place, m_lastPlace}, {}, true)
                   .value(0));
}

QVector<qint64> Dataset::Rows::readPage(const QString &condition, const QVector<qint64> &values, bool descending,
                                        int count, int offset) const
{
    const QString column = m_owner.placeColumn();
    return m_owner.selectPlaces(column, condition.arg(column), values,
                                QStringLiteral("ORDER BY %1 %2 LIMIT %3 OFFSET %4")
                                    .arg(column, descending ? QStringLiteral("DESC") : QStringLiteral("ASC"))
                                    .arg(count)
                                    .arg(offset),
                                true);
}

// The page of places that holds `row`: the next or previous page by place when it
// borders the places held, else the page at its position counted from the nearer end
// of the list. Rows gone from the file behind the list's back leave places of no row,
// which read as empty.
void Dataset::Rows::reach(int row)
{
    const int heldEnd = m_start + int(m_held.size());
    // A page beside those held is read from the place next to it, so that rows another
    // program removed before it meanwhile do not shift it.
    const QString upTo = QStringLiteral("%1 <= ?");
    if (!m_held.isEmpty() && row >= heldEnd && row < heldEnd + Page && m_held.last().rowid != 0) {
        const int count = std::min(Page, m_fileCount - heldEnd);
        const QVector<qint64> places =
            readPage(QStringLiteral("%1 > ? AND ") + upTo, {m_held.last().rowid, m_lastPlace}, false, count, 0);
        for (int i = 0; i < count; ++i)
            m_held.append(Row{i < places.size() ? places[i] : 0, {}});
    } else if (!m_held.isEmpty() && row < m_start && row >= m_start - Page && m_held.first().rowid != 0) {
        const int count = std::min(Page, m_start);
        const QVector<qint64> places =
            readPage(QStringLiteral("%1 < ? AND ") + upTo, {m_held.first().rowid, m_lastPlace}, true, count, 0);
        QVector<Row> page(count);
        for (int i = 0; i < places.size() && i < count; ++i)
            page[count - 1 - i].rowid = places[i];
        m_held = page + m_held;
        m_start -= count;
    } else {
        const int first = row / Page * Page;
        const int count = std::min(Page, m_fileCount - first);
        const int fromEnd = m_fileCount - first - count;
        const bool fromStart = first <= fromEnd;
        QVector<qint64> places = readPage(upTo, {m_lastPlace}, !fromStart, count, fromStart ? first : fromEnd);
        if (!fromStart)
            std::reverse(places.begin(), places.end());
        m_held = QVector<Row>(count);
        for (int i = 0; i < places.size() && i < count; ++i)
            m_held[i].rowid = places[i];
        m_start = first;
    }
    // The pages away from the row reached are let go.
    constexpr int kMostHeld = Page * HeldPages;
    if (m_held.size() > kMostHeld) {
        if (row - m_start >= kMostHeld / 2) {
            const int drop = std::min(int(m_held.size()) - kMostHeld, row - m_start - Page);
            m_held.remove(0, drop);
            m_start += drop;
        } else {
            m_held.resize(kMostHeld);
        }
    }
}
