/*
 * Keeps deleted trace rows in memory and writes them back on request. A row is a plain list of
 * values in the order of Master::All; the same column list builds the SELECT and the INSERT, so
 * position alone ties a value to its column, and the record number must stay first. The caller
 * reads rows before deleting them, and restoring empties the list.
 */
#include "DeletedTraces.h"
#include "Columns.h"
#include "DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Columns;

QVariantList DeletedTraces::readRow(const QSqlDatabase &db, const QString &context, const QString &table, qint64 recId)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(Master::All.join(QLatin1Char(',')), table, Master::RecId)))
        throwSqlError(context, table, q.lastError());
    q.addBindValue(recId);
    if (!q.exec())
        throwSqlError(context, table, q.lastError());
    if (!q.next()) {
        // next() returns false both for a missing row and for a failed fetch; only lastError()
        // tells them apart.
        if (q.lastError().isValid())
            throwSqlError(context, table, q.lastError());
        throw DatabaseError(QStringLiteral("%1: рефлектограммы № %2 нет в таблице «%3»").arg(context).arg(recId).arg(table));
    }
    QVariantList row;
    for (int i = 0; i < Master::All.size(); ++i)
        row << q.value(i);
    return row;
}

std::optional<qint64> DeletedTraces::largestNumber() const
{
    if (m_rows.isEmpty())
        return std::nullopt;
    // Starts from a held number, not 0, so that numbers -7 and -3 give -3.
    qint64 largest = m_rows.first().first().toLongLong();
    for (const QVariantList &row : m_rows)
        largest = std::max(largest, row.first().toLongLong());
    return largest;
}

qint64 DeletedTraces::firstNumber() const
{
    return m_rows.isEmpty() ? 0 : m_rows.first().first().toLongLong();
}

void DeletedTraces::restore(const QSqlDatabase &db, const QString &context, const QString &table)
{
    // transaction(), commit() and rollback() are not const; the copy still refers to the same
    // connection.
    QSqlDatabase writer = db;
    QStringList marks;
    for (int i = 0; i < Master::All.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery taken(writer);
    QSqlQuery insert(writer);
    // If the first prepare fails, the second is not run, so insert has no error and that of taken
    // is reported.
    if (!taken.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, Master::RecId))
        || !insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, Master::All.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throwSqlError(context, table, insert.lastError().isValid() ? insert.lastError() : taken.lastError());
    if (!writer.transaction())
        throwSqlError(context, table, writer.lastError());
    try {
        for (const QVariantList &row : m_rows) {
            // Checked inside the transaction, so a number repeated among the held rows clashes
            // too.
            taken.addBindValue(row.first());
            if (!taken.exec())
                throwSqlError(context, table, taken.lastError());
            const bool clash = taken.next();
            taken.finish();
            if (clash)
                throw DatabaseError(QStringLiteral("%1: номер %2 уже занят другой рефлектограммой")
                                        .arg(context)
                                        .arg(row.first().toLongLong()));
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row[i]);
            if (!insert.exec())
                throwSqlError(context, table, insert.lastError());
        }
        if (!writer.commit())
            throwSqlError(context, table, writer.lastError());
    } catch (...) {
        // Also reached when the commit fails. The rows stay held, so the restore can be tried
        // again.
        writer.rollback();
        throw;
    }
    m_rows.clear();
}
