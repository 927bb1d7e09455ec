#pragma once
#include "Connection.h"
#include "DataSource.h"
#include "Dataset.h"

#include <QObject>
#include <QString>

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

    void t_masterAfterOpen(Dataset &dataset);
    void t_masterAfterClose(Dataset &dataset);

private:
    void openDatabases();
};

extern TDataModule1 *DataModule1;

// The folder part of a path, with its trailing separator.
QString folderOf(const QString &path);
