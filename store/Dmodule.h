#pragma once
#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"
#include "DeletedTraces.h"
#include "Rows.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class DataSourceRegistry;
class KeptQuery;

// The texts a trace row gives the value boxes: velocity factor, shift and
// magnification. A row's empty text (never written, or damaged) shows what an
// empty list shows.
struct TraceRowValues
{
    bool hasRow = false;
    QString speed = QStringLiteral("1,5");
    QString shift = QStringLiteral("0");
    QString zoom = QStringLiteral("1");
};

// The columns of a new trace row in table order: `recId`, no tick, no shift, BANK_NUM
// the record's or else `recId`, the others from `record` (an empty one NULL). A
// velocity factor that does not read as a number throws ConversionError.
QVariantList TraceRowOf(const TraceRecord &record, qint64 recId);

// The values of the current row of `dataset`. Every path that shows a row's values
// in the boxes reads them here (start-up, a move or click in either list, the lists
// reopened after a transfer or an import), so that an empty SDVIG or ZOOM_L never
// reaches a box that is read as a number.
TraceRowValues RowValuesOf(const Dataset &dataset);

// The data module: owns the three connections and every dataset on them, and
// reacts to changes of the datasets. It knows no window: what the screen should
// follow it announces by its signals, and the windows react.
class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // The databases are files of `programFolder`; the trace database is the one
    // the registry names.
    TDataModule1(DataSourceRegistry &registry, const QString &programFolder);
    ~TDataModule1() override;

    // Opens the databases at start-up, falling back to the template when the trace
    // database cannot be opened, and announces them open.
    void DataModuleCreate();

    // The trace query lists the traces of one device type; an empty name leaves the
    // query without its value, so that it does not open.
    void setTraceQueryType(const QString &typeName);
    // Makes `typeName` the type of the trace lists: rows of other types at the head of
    // the comparison set go, up to its first row of this type, and the trace query is
    // opened again on the type, unless it has just been opened on it and nothing has
    // changed since. Errors pass on.
    void selectDeviceType(const QString &typeName);

    // Appends a trace: REC_ID is the last row's plus one (1 in an empty table), no
    // tick, no shift, the other columns from `record`. A row that cannot be stored is
    // not left half-built. The trace table returns to the row it was on.
    void appendTrace(const TraceRecord &record);

    // Hands `visit` the REC_ID and date of each row of the trace table of
    // `deviceType`, read in one pass through the index on the type; the samples of
    // the rows `recIds`, one query prepared for them all. What a new trace could
    // repeat is found with them without reading the samples of traces of other
    // dates. Errors are thrown.
    void visitDatesOf(const QString &deviceType,
                      const std::function<void(qint64 recId, const QString &date)> &visit) const;
    void visitSamplesOf(const QList<qint64> &recIds,
                        const std::function<void(qint64 recId, const QByteArray &samples)> &visit) const;

    // The instrument's list of stored traces: replaced as a whole, numbered from 1,
    // or extended by one row numbered after the last.
    void replaceInstrumentList(const std::vector<InstrumentListRow> &rows);
    void appendInstrumentListRow(const InstrumentListRow &row);
    // The velocity-factor table read from the instrument, replaced as a whole and
    // numbered from 1.
    void replaceKuTable(const std::vector<KuTableEntry> &rows);

    // Reconnects the trace database and opens the trace lists again, so that they
    // show the rows appended since.
    void reopenTraces();
    // Makes `path` the trace database. It is checked and named in the registry while
    // the old one is still open: when another copy holds it or the registry cannot be
    // written, the error passes on and the lists stay on the old database. The folder
    // shown is announced before it connects; one another program holds is not kept:
    // the lists go back to the database that was open, and DatabaseBusy passes on.
    void openTraceDatabase(const QString &path);
    // Makes the archive on a PostgreSQL server the trace database, as openTraceDatabase
    // does a file: when the server cannot be used the error passes on and the lists go
    // back to the database that was open.
    // `password`: one the user gave for it already, else libpq's own or the prompt's.
    void openServerArchive(const ServerPlace &place, const QString &password = QString());
    // Asked for a server's password when it wants one (see Connection::askPassword).
    void setPasswordPrompt(std::function<std::optional<QString>(const ServerPlace &, bool wrong)> prompt);

    // The connections, for what only asks about them: the trace database, the
    // comparison set's and the lists'.
    const Connection &traceConnection() const { return Database1; }
    const Connection &comparisonConnection() const { return Database2; }
    const Connection &listConnection() const { return Database3; }

private:
    // Declared before the datasets on them, which are built on them.
    Connection Database1;
    Connection Database2;
    Connection Database3;

public:
    // The rows are written only through the operations of the data module; the
    // windows move the datasets (grids, navigators, walks) and read them.
    Dataset t_master;
    Dataset t_master2;
    Dataset t_picture;
    Dataset t_ku_list;
    Dataset t_ku_list_temp;
    Dataset t_refl_list;

    DataSource ds_master;
    DataSource ds_master2;
    DataSource ds_picture;
    DataSource ds_ku_list;
    DataSource ds_ku_list_temp;
    DataSource ds_refl_list;

    int MasterCount = 0;

    // The folder of the trace database as the user sees it named; a copy in the
    // comparison set is labelled with its part from the DATA folder on.
    void setShownTraceFolder(const QString &folder) { m_shownTraceFolder = folder; }

    // The comparison set: copies `source`'s current row into `comparison` (at most
    // three rows; a full set throws ComparisonFull and changes nothing).
    void AddToComparison(Dataset &source, Dataset &comparison);
    // Numbers the rows 1, 2, 3 in row order and resets their shifts to 0, 5, 10.
    void RenumberComparison(Dataset &comparison);
    // Deletes every row whose PICTURE is ticked.
    void DeleteMarked(Dataset &dataset);
    // Stores the shift of the current row of `list` (the trace query or the
    // comparison table), within [lower, upper]; false when nothing was stored.
    bool SetTraceShift(Dataset &list, int value, int upper, int lower);
    // Stores the name of the current trace.
    void renameTrace(const QString &name);
    // Stores the tick of the current row of `list` (a trace list, the instrument's
    // list or a velocity-factor table).
    void setTicked(Dataset &list, bool ticked);
    // Deletes the current row of `list` as the program's own move: no rule reacts.
    // An empty list refuses with the data layer's error and nothing is left changed.
    void deleteCurrentRow(Dataset &list);
    // The traces of the last deletion from the trace query (the current one, or the
    // ticked ones) can be put back, with their numbers and every column, until
    // another trace database is opened.
    bool canUndoDeletion() const { return !m_deleted.isEmpty(); }
    // Puts them back and makes the first of them the current trace, when it is of the
    // type listed. A number taken since (by another program) puts none back, throws
    // DatabaseError and keeps them for another try.
    void undoDeletion();
    // Until the comparison set is next drawn, a move of its list by the user only
    // probes the largest range.
    void probeComparisonRanges();
    // The comparison set was drawn: the user's next move of its list shows its row;
    // an empty set skips its next change, the program's own.
    void comparisonDrawn();

    void t_masterAfterOpen(Dataset &dataset);
    void t_masterAfterClose(Dataset &dataset);
    void t_masterAfterInsert(Dataset &dataset);
    void t_masterAfterDelete(Dataset &dataset);
    void t_masterBeforeScroll(Dataset &dataset);
    void ds_masterDataChange(DataSource &source, int field);
    void t_pictureAfterScroll(Dataset &dataset);
    void t_pictureAfterPost(Dataset &dataset);
    void t_ku_listAfterInsert(Dataset &dataset);
    bool t_ku_listBeforePost(Dataset &dataset);

signals:
    // The databases are open at start-up; `traceFolder` holds the trace database.
    void databasesOpened(const QString &traceFolder);
    // The trace database shown is now the one in `folder`.
    void traceFolderShown(const QString &folder);
    // The trace query lists `count` traces of the selected type.
    void traceCountChanged(int count);
    // The trace list is about to move to another row.
    void traceMoving();
    // The user moved to another trace, or the current one changed.
    void currentTraceChanged(const TraceRowValues &values);
    // The user moved to another row of the comparison list.
    void comparisonRowChanged(const TraceRowValues &values);
    // A row was stored in the comparison table, which now holds `rows` rows.
    void comparisonChanged(int rows);
    // A trace was copied into the comparison set.
    void comparisonExtended();
    // Probing the largest range met a comparison row of range `scale`.
    void rangeProbed(qint64 scale);
    // Something the user must be told; the work goes on.
    void warning(const QString &text);
    // Whether the last deletion of traces can be undone (canUndoDeletion).
    void deletionUndoChanged(bool available);

private:
    friend class TraceAppends;
    void openDatabases();
    // The one order in which the trace lists open on the trace database; the table of
    // every trace with them when `allTraces`.
    void openTraceLists(bool allTraces);
    // How the caption names the trace database: its folder, or server/database.
    QString shownTraceDatabase() const;
    // A server connection lost since the last action is made again, the lists read
    // again; `rowBound`: the action works on the current row, which a reopening moves,
    // so it stops with the error that says so.
    void reviveTraceServer(bool rowBound);
    // The REC_ID of the next trace: the largest one's plus one, read through the key
    // and then kept from append to append, until a row of the trace table is deleted
    // or written through the trace query, or the database reconnects.
    qint64 nextRecId();
    void appendListRow(int number, const InstrumentListRow &row);
    void reportDamage(Dataset &dataset, const QStringList &values);
    // The row of the trace query's current trace as the file holds it, to be kept
    // before it is deleted.
    QVariantList deletedRow();
    void keepDeleted(const QList<QVariantList> &rows);
    void reportReadOnly(Connection &connection);
    void reportOtherCopy();
    QString file(const QString &relative) const;

    DataSourceRegistry &m_registry;
    QString m_folder;
    QString m_shownTraceFolder;

    // The trace query's type, and what its last opening left: a reopening on the same
    // type right after it would read the same rows again.
    // The query for the largest REC_ID, prepared once for every append.
    std::unique_ptr<KeptQuery> m_lastRecId;
    std::optional<qint64> m_nextRecId;
    DeletedTraces m_deleted;
    QString m_traceQueryType;
    quint64 m_openedVersion = 0;
    bool m_appendedSinceOpen = false;

    QSet<QString> m_reportedDamage;
    QSet<QString> m_reportedReadOnly;
};

extern TDataModule1 *DataModule1;

// A comparison set that already holds three rows.
class ComparisonFull : public std::runtime_error
{
public:
    ComparisonFull();
};

// The folder part of a path, with its trailing separator.
QString folderOf(const QString &path);
