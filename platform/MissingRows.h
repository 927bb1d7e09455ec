#pragma once
#include <QString>
#include <QStringList>

// Rows of one table carried from a database file into another of the same layout,
// never changing a row that is there. A row is there when one row of the target has
// the same values in every column but the key: a row changed in one copy only (its
// note edited) counts as missing, so both versions are kept.
namespace MissingRows {

struct Table {
    QString name;
    QStringList columns; // every column, the key among them
    QString key;         // takes a new value in the target
};

// The rows of the table in a file that may lie in a read-only folder; -1 when the file
// cannot be read as such a database.
int Count(const QString &file, const Table &table);
// How many rows of `source` the `target` lacks. Throws std::runtime_error with a
// Russian text naming the file that cannot be read.
int CountMissing(const QString &target, const QString &source, const Table &table);
// Appends those rows to `target` in one transaction (all or none), in the source's
// key order, and returns how many.
int AppendMissing(const QString &target, const QString &source, const Table &table);

} // namespace MissingRows
