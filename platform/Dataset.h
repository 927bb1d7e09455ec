#pragma once
#include "Connection.h"

#include <QByteArray>
#include <QObject>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <exception>
#include <functional>
#include <memory>

// What follows a dataset (the data sources of grids and handlers): told of every
// data change (the column, or -1 for the row or the rows), of every change of state,
// and when the dataset goes.
class DatasetFollower
{
public:
    virtual void datasetDataChanged(int field) = 0;
    virtual void datasetStateChanged() = 0;
    virtual void datasetDestroyed() = 0;

protected:
    ~DatasetFollower() = default;
};

// What the data module's rules make of a dataset's next move.
enum class MoveTag {
    UserMove,    // the user's move: the rules follow it
    RangeProbe,  // a move of the comparison list only probes its largest range
    ProgramMove, // the program's own move: the next reaction is skipped
};

// The ordered rows of one table, or of a filter over one table (a live query: its
// rows can be edited, appended and deleted), with a current row. Scalar columns
// stored before the first blob are held in memory; blobs and the columns after
// them are read from the file only when asked for.
//
// Events fire synchronously inside each operation, in this order:
//   open:   rows read; afterOpen; data sources told; afterScroll
//   move:   pending change posted; beforeScroll; move; data sources told; afterScroll
//   append: pending change posted; beforeScroll; new row (insert state); told; afterInsert; afterScroll
//   edit:   beforeEdit; edit state
//   post:   beforePost (false refuses: the change is cancelled); write (a failed
//           write cancels the change, then throws); browse; told; afterPost
//   cancel: change dropped; browse; told
//   remove: beforeScroll; delete; told; afterDelete; afterScroll
//   close:  rows dropped; told; afterClose
// While display updates are suspended the data sources are told nothing; resuming
// the last suspension tells them of one data change.
class Dataset : private ConnectionFollower
{
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class FieldType { Integer, Float, Text, Boolean, Blob };
    using Bookmark = qint64;
    // The places of a list read on demand are read this many at a time.
    static constexpr int PageRows = 512;
    using Event = std::function<void(Dataset &)>;
    using PostCheck = std::function<bool(Dataset &)>;

    Dataset(Connection &connection, const QString &name);
    ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    QString name() const { return m_name; }
    Connection *connection() const { return m_connection; }

    // All rows of a table.
    void setTableName(const QString &table);
    // Rows of the table that satisfy `where`; values go in as bound parameters.
    void setFilter(const QString &where, const QVariantList &params = {});
    QString tableName() const { return m_table; }
    QString sqlText() const;
    // Only the rows' places are held, and every value is read from the file when
    // asked for: for a table of every trace that is only appended to. Takes effect
    // at the next open, where the table's key is its row number (or it has none).
    void setValuesOnDemand(bool onDemand) { m_onDemand = onDemand; }
    // The count of the rows such a list holds as the file keeps it: `sql` reads one
    // number (no row for none), read at the open in place of counting the rows. A file
    // without it (the query fails) has its rows counted. Empty: always counted. On a
    // server `sql` must not fail: it is read with the last place, in one statement.
    void setKeptCount(const QString &sql, const QVariantList &params = {})
    {
        m_keptCount = sql;
        m_keptCountParams = params;
    }
    // Text form of a number column with a fixed count of decimals ("1,500").
    void setFieldDecimals(const QString &field, int decimals);

    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    int recordCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int recNo() const { return m_current; } // 0-based, -1 when empty
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    void first();
    void last();
    void next();
    void prior();
    Bookmark bookmark() const;
    // The bookmark of any row, for grids: a click names a row by its position.
    Bookmark bookmarkAt(int row) const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark);

    void append();
    void edit();
    bool post(); // false when beforePost refused the row
    void cancel();
    void remove();

    int fieldCount() const { return m_fields.size(); }
    QString fieldName(int index) const;
    FieldType fieldType(int index) const;
    int fieldIndex(const QString &name) const; // throws DatabaseError when missing

    QVariant value(int index) const;
    QVariant value(const QString &name) const { return value(fieldIndex(name)); }
    QString asString(int index) const;
    QString asString(const QString &name) const { return asString(fieldIndex(name)); }
    qint64 asInteger(const QString &name) const;
    double asFloat(const QString &name) const;
    bool asBoolean(const QString &name) const;
    QByteArray asBytes(int index) const;
    QByteArray asBytes(const QString &name) const { return asBytes(fieldIndex(name)); }

    // Any row, for grids: blob columns read as null; the row being edited shows its pending values.
    QVariant valueAt(int row, int index) const;
    QString textAt(int row, int index) const;
    // Any row's number read as a whole number, and any row's bytes, blobs included:
    // for readers that take every row without moving.
    qint64 integerAt(int row, int index) const;
    QByteArray bytesAt(int row, int index) const;

    // Only in edit or insert state.
    void setValue(int index, const QVariant &value);
    void setValue(const QString &name, const QVariant &value) { setValue(fieldIndex(name), value); }
    // Parses the text as the column's type (decimal comma for numbers).
    void setAsString(int index, const QString &text);
    void setAsString(const QString &name, const QString &text) { setAsString(fieldIndex(name), text); }

    // Grows with every change of the rows' contents (open, close, append, assign,
    // post, cancel, delete), not with moves: a view that saw this value before a
    // data change knows whether only the current row moved.
    quint64 contentVersion() const { return m_version; }
    // The row whose contents every change since `version` touched (a row edited and
    // posted, or cancelled), or -1 when the changes since then reached other rows or
    // moved them: a view repaints that row alone.
    int onlyRowChangedSince(quint64 version) const
    {
        return m_touchedRow >= 0 && version >= m_touchedFrom ? m_touchedRow : -1;
    }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Set by hand, ProgramMove is a single skip: the reaction it skips takes it back
    // to UserMove (takeProgramMove). Within a ProgramMoves scope every move is skipped.
    MoveTag tag = MoveTag::UserMove;
    // Whether the rules skip this move, the program's own; a single skip is taken.
    bool takeProgramMove();

    Event afterOpen;
    Event beforeScroll;
    Event afterScroll;
    Event afterInsert;
    Event beforeEdit;
    PostCheck beforePost;
    Event afterPost;
    Event afterDelete;
    Event afterClose;
    // Values that do not read as their column's type (text in a number column) are
    // read as empty; at the end of each open this is told which ones, one line each.
    std::function<void(Dataset &, const QStringList &)> onDamagedValues;
    // A read on demand met a server connection that is gone: the rows read as empty,
    // and this is told so once an opening, after the read, with the text to show.
    std::function<void(Dataset &, const QString &)> onConnectionLost;

    // The data sources, told in the order they were added.
    void addFollower(DatasetFollower *follower);
    void removeFollower(DatasetFollower *follower);

private:
    void connectionClosing() override;
    void connectionDestroyed() override;
    // The database as a message names it first; the dataset goes in its details.
    QString subject() const;

    struct Field {
        QString name;
        FieldType type;
        int decimals = -1;
        bool onDemand = false; // stored after a blob: read from the file when asked for
    };
    // A row's values behind one pointer: a list of a million rows whose values are
    // read on demand holds little more than their places.
    class HeldValues
    {
    public:
        HeldValues() = default;
        HeldValues(const HeldValues &other) : m_values(other.m_values ? new QVector<QVariant>(*other.m_values) : nullptr) {}
        HeldValues(HeldValues &&other) noexcept = default;
        HeldValues &operator=(const HeldValues &other) { return *this = HeldValues(other); }
        HeldValues &operator=(HeldValues &&other) noexcept = default;
        void resize(int count)
        {
            if (!m_values)
                m_values = std::make_unique<QVector<QVariant>>();
            m_values->resize(count);
        }
        void clear() { m_values.reset(); }
        QVariant &operator[](int index) { return (*m_values)[index]; }
        const QVariant &operator[](int index) const { return (*m_values)[index]; }

    private:
        std::unique_ptr<QVector<QVariant>> m_values;
    };
    struct Row {
        qint64 rowid = 0;  // 0 for a row not yet posted, or a place a lost server did not give
        HeldValues values; // blob columns stay null: read on demand; empty when every value is
    };
    friend class QTypeInfo<Row>;
    // The rows in their order. A list that reads its values on demand knows how many
    // rows it has and holds the places of a few pages of them, around the rows last
    // reached; a row elsewhere is found in the database by its page, from the nearest
    // page held or by its position, through selectPlaces on a file and a server alike.
    // The list is the rows the database held at the open (up to the last place then)
    // with the list's own changes: rows it adds past that place are held apart, after
    // the others. Any other list holds every row.
    class Rows
    {
    public:
        static constexpr int Page = PageRows;
        static constexpr int HeldPages = 8; // the most pages of places held at once

        explicit Rows(const Dataset &owner) : m_owner(owner) {}
        void clear(); // every row held, none yet
        void openPaged(int count, qint64 lastPlace);
        int size() const { return m_fileCount + int(m_tail.size()); }
        bool isEmpty() const { return size() == 0; }
        Row &operator[](int row);
        void append(Row row);
        void insert(int row, Row value); // a list that holds every row
        int insertPlaced(Row row);       // a paged list: where its place puts it
        void removeAt(int row);
        int indexOf(qint64 rowid);

    private:
        void reach(int row);
        int placesBefore(qint64 place) const;
        QVector<qint64> readPage(const QString &condition, const QVector<qint64> &values, bool descending,
                                 int count, int offset) const;

        const Dataset &m_owner;
        bool m_paged = false;
        int m_fileCount = 0;   // the rows up to the last place
        qint64 m_lastPlace = 0;
        int m_start = 0;       // the position of the first held row
        QVector<Row> m_held;
        QVector<Row> m_tail;   // rows added past the last place, and a row being inserted
    };
    // A row's values as read from the file on demand, and the columns among them the
    // file holds in another form.
    struct ReadRow {
        QVector<QVariant> values;
        QVector<int> loose;
    };

    QString textOf(int index, const QVariant &value) const;
    void requireActive() const;
    void requireRow() const;
    void readFields();
    void readServerFields();
    // One column of the table as the backend describes it.
    struct ColumnRead {
        QString name;    // as the program's names spell it
        FieldType type;
        bool key;        // the primary key, or part of it
        bool integerKey; // a key that names the row's place
    };
    // The fields from the rows of the executed `q`, each described by `column`; no row:
    // the table is not there.
    void takeColumns(QSqlQuery &q, const std::function<ColumnRead(const QSqlQuery &)> &column);
    // A column's name as the statements write it, and the column naming a row's place.
    QString column(const QString &name) const;
    QString placeColumn() const;
    // The operator that matches a value or NULL alike.
    QString sameAs() const;
    QStringList readRows(); // the values read as empty
    void readPlaces();
    // Runs `SELECT <columns> FROM table WHERE <filter> AND <condition> <tail>` on the
    // list's backend, the columns' `columnValues`, the filter's values and then `values`
    // bound: the numbers it reads, row after row. `onDemand`: a read while the list is
    // shown, not at its open.
    QVector<qint64> selectPlaces(const QString &columns, const QString &condition, const QVector<qint64> &values,
                                 const QString &tail, bool onDemand, const QVariantList &columnValues = {}) const;
    template<typename Values>
    QString damageText(qint64 rowid, const Values &values, int field, const QVariant &stored) const;
    void tellDamage(const QString &damage) const;
    // Whether `error` of a read on demand is a lost server connection; told once then.
    bool readLost(const QSqlError &error) const;
    QString rowMatch(const Row &row, QVariantList &values) const;
    QVariant held(int row, int index) const;
    QVariant readStored(qint64 rowid, int index) const;
    const ReadRow &readRow(qint64 rowid) const;
    void keepWritten(qint64 rowid);
    [[noreturn]] void changedBehind();
    [[noreturn]] void writeFailed(const QSqlError &error) const;
    void postPending();
    void moveTo(int row);
    void writeRow();
    int sortedPosition(const Row &row) const;
    void changedRows();         // the rows' contents changed, or their places
    void changedRow(int row);   // one row's contents changed, in its place
    void notifyDataChange(int field = -1);
    void notifyState();
    void fire(const Event &event);

    Connection *m_connection;
    QString m_name;
    QString m_table;
    QString m_where;
    QVariantList m_params;
    QString m_keptCount;
    QVariantList m_keptCountParams;
    QHash<QString, int> m_decimals;
    QVector<Field> m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_keyField = -1;
    bool m_keyIsRowid = false; // an INTEGER PRIMARY KEY names the row's place itself
    bool m_server = false;     // the table is on a server: its key is the row's place
    bool m_onDemand = false;
    bool m_lazy = false;       // on demand in effect since the last open

    State m_state = State::Inactive;
    mutable Rows m_rows{*this}; // a paged list reads its places as they are reached
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    Row m_buffer;                  // the row being edited or inserted
    QVector<bool> m_modified;      // which columns of the buffer were assigned
    int m_disabled = 0;
    quint64 m_version = 0;
    int m_touchedRow = -1;      // the one row the changes since m_touchedFrom touched
    quint64 m_touchedFrom = 0;
    mutable QHash<int, QSqlQuery> m_blobQueries; // by column; -1 reads a row's values
    QSqlQuery m_insert;  // the last append's statement, prepared from m_insertSql
    QString m_insertSql;
    mutable QStringList m_damageToTell;          // found by reads on demand, told after them
    mutable std::unique_ptr<QObject> m_tellContext;      // drops a telling still due when the dataset goes
    mutable bool m_lostTold = false;                     // since the last open
    mutable ReadRow m_lostRow;                           // what a row reads as then
    mutable QHash<qint64, ReadRow> m_readRows;    // the rows last read on demand, by place
    QHash<qint64, QVector<int>> m_looseFields; // per row: columns the file holds in another form
    QVector<DatasetFollower *> m_followers;
    int m_programMoves = 0; // ProgramMoves scopes open on this dataset
    friend class ProgramMoves;
};

// A row moves as its bytes: a list of a million rows grows in place.
Q_DECLARE_TYPEINFO(Dataset::Row, Q_RELOCATABLE_TYPE);

// Fills and posts the pending row; when filling or posting fails the row is dropped,
// so that no later move posts it half-built.
template <typename Fill>
void postOrCancel(Dataset &dataset, Fill &&fill)
{
    try {
        fill();
        dataset.post();
    } catch (...) {
        dataset.cancel();
        throw;
    }
}

// Makes every move of a dataset within a scope the program's own: the rules that
// follow the dataset's moves skip them, including the change the end of a display
// suspension opened within the scope tells of. When the outermost scope ends, the
// next move is the user's again, as after the last of a run of single skips.
class ProgramMoves
{
public:
    explicit ProgramMoves(Dataset &dataset) : m_dataset(dataset)
    {
        ++m_dataset.m_programMoves;
        m_dataset.tag = MoveTag::ProgramMove;
    }
    ~ProgramMoves()
    {
        if (--m_dataset.m_programMoves == 0)
            m_dataset.tag = MoveTag::UserMove;
    }
    ProgramMoves(const ProgramMoves &) = delete;
    ProgramMoves &operator=(const ProgramMoves &) = delete;

private:
    Dataset &m_dataset;
};

// Suspends a dataset's display updates for a scope: they resume however it ends.
// Resuming runs the data sources' reactions, which may fail: their error passes on
// when the scope ends normally, and is dropped when the scope is already left by
// another error (two at once would end the program).
class SuspendedDisplay
{
public:
    explicit SuspendedDisplay(Dataset &dataset) : m_dataset(dataset), m_errors(std::uncaught_exceptions())
    {
        m_dataset.disableControls();
    }
    ~SuspendedDisplay() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_errors) {
            m_dataset.enableControls();
            return;
        }
        try {
            m_dataset.enableControls();
        } catch (...) {
        }
    }
    SuspendedDisplay(const SuspendedDisplay &) = delete;
    SuspendedDisplay &operator=(const SuspendedDisplay &) = delete;

private:
    Dataset &m_dataset;
    int m_errors;
};
