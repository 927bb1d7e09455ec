#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>
#include <vector>

// An old database that cannot be read: a missing or damaged file, a missing table.
class OldDatabaseError : public std::runtime_error
{
public:
    explicit OldDatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// One table of an old database, read-only: its columns, its rows in file order and
// the values of one row and column. Values that are empty (null) read as nothing.
class OldTable
{
public:
    virtual ~OldTable() = default;

    virtual QStringList columnNames() const = 0;
    virtual int rowCount() const = 0;

    virtual std::optional<qint64> integer(int row, int column) const = 0;
    virtual QString text(int row, int column) const = 0;
    // Dates stored as dates, and texts "dd.mm.yyyy hh:mm:ss" or "dd.mm.yyyy"; in UTC,
    // so that a time that a clock change skips still reads as written.
    virtual std::optional<QDateTime> dateTime(int row, int column) const = 0;
    virtual QByteArray bytes(int row, int column) const = 0;

    // The column's position, without regard to letter case; -1 when the table has none.
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    // The rows whose `column` holds `key`, in file order. The table is indexed on
    // that column once, at the first call, so a walk over every key costs one pass.
    const std::vector<int> &rowsWithKey(int column, qint64 key) const;

private:
    // Column positions by case-folded name, made at the first lookup: a conversion
    // looks up some twenty columns for every record.
    mutable std::optional<QHash<QString, int>> m_columnIndex;
    mutable int m_indexedColumn = -1;
    mutable QHash<qint64, std::vector<int>> m_index;
};

// The whole part of a number with a decimal point or comma ("-3.75", "1,5"), as
// the old programs read whole numbers; nothing when it is no number or lies
// beyond the 64-bit range.
std::optional<qint64> WholePartOf(QByteArray number);

// The date and time of an old date text: "dd.mm.yyyy hh:mm:ss", "dd.mm.yyyy hh:mm"
// or "dd.mm.yyyy", with or without leading zeros. Nothing for any other text.
std::optional<QDateTime> ParseOldDateTime(const QString &text);

// A table held in memory, filled row by row: the Access reader's tables, and the
// tables that tests make. Whole numbers are kept apart from other values, so a
// detail table of millions of rows stays small.
class MemoryTable : public OldTable
{
public:
    enum class Kind { Integer, Other };
    struct Column {
        QString name;
        Kind kind = Kind::Other;
    };

    explicit MemoryTable(const std::vector<Column> &columns);

    // A row of values in column order; an invalid QVariant is null.
    void appendRow(const QVariantList &values);
    void reserve(int rows);

    QStringList columnNames() const override;
    int rowCount() const override { return m_rows; }
    std::optional<qint64> integer(int row, int column) const override;
    QString text(int row, int column) const override;
    std::optional<QDateTime> dateTime(int row, int column) const override;
    QByteArray bytes(int row, int column) const override;

private:
    struct Store {
        Column column;
        std::vector<qint64> integers;
        std::vector<bool> nulls;
        std::vector<QVariant> values;
    };
    const Store &at(int row, int column) const;
    std::vector<Store> m_columns;
    int m_rows = 0;
};
