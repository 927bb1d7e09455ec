#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <optional>

// The traces of the last deletion from the trace table, each row as the file held it,
// every column and its number, so that they can be put back as they were.
class DeletedTraces
{
public:
    // Reads the row of `recId` from `table`, before it is deleted. Throws DatabaseError.
    static QVariantList readRow(const QSqlDatabase &db, const QString &context, const QString &table, qint64 recId);

    bool isEmpty() const { return m_rows.isEmpty(); }
    void keep(const QList<QVariantList> &rows) { m_rows = rows; }
    void clear() { m_rows.clear(); }
    // The largest number held: no new trace may take it while it can come back.
    std::optional<qint64> largestNumber() const;
    // The REC_ID of the first row put back.
    qint64 firstNumber() const;

    // Writes the rows back into `table` in one transaction; a number taken since leaves
    // the table as it was and throws DatabaseError. The rows are then forgotten.
    void restore(const QSqlDatabase &db, const QString &context, const QString &table);

private:
    QList<QVariantList> m_rows;
};
