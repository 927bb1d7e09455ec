#pragma once
#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <stdexcept>

// The data module: owns the three connections and every dataset on them, and
// reacts to changes of the datasets.
class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    TDataModule1();
    ~TDataModule1() override;

    // Opens the databases at start-up, falling back to the template when the trace
    // database cannot be opened, and completes the main window.
    void DataModuleCreate();

    // The trace query lists the traces of one device type; an empty name leaves the
    // query without its value, so that it does not open.
    void setTraceQueryType(const QString &typeName);

    // Appending a trace: REC_ID is the last row's plus one (1 in an empty table);
    // `fill` sets the other columns of the new row, which is then posted. The trace
    // table returns to the row it was on.
    void appendTrace(const std::function<void(Dataset &)> &fill);

    Connection Database1;
    Connection Database2;
    Connection Database3;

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

    // The comparison set: copies `source`'s current row into `comparison` (at most
    // three rows; a full set throws ComparisonFull and changes nothing).
    void AddToComparison(Dataset &source, Dataset &comparison);
    // Numbers the rows 1, 2, 3 in row order and resets their shifts to 0, 5, 10.
    void RenumberComparison(Dataset &comparison);
    // Deletes every row whose PICTURE is ticked.
    void DeleteMarked(Dataset &dataset);
    // Stores the shift of the current row of the active list, within [lower, upper].
    void SetTraceShift(int value, int upper, int lower);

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

private:
    void openDatabases();
    void reportDamage(Dataset &dataset, const QStringList &values);
    void reportReadOnly(Connection &connection);
    // The velocity factor, shift and magnification of the current trace, or the
    // defaults when the list of the selected type is empty.
    void showCurrentTrace(bool hasTrace);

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
