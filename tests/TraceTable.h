#pragma once
#include "Connection.h"
#include "DataSource.h"
#include "DataSourceRegistry.h"
#include "Dataset.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A scratch copy of the empty trace database with its master table as dataset
// t_master behind data source ds_master. Tests of the data layers derive from
// it and reopen it in init(), so every test function starts on a fresh file
// and an empty log.
class TraceTable
{
protected:
    // False when the pristine file cannot be copied.
    bool openTraceTable();
    void closeTraceTable();

    // Written straight into the file, past the dataset.
    void addTrace(int recId, const QString &type, int shift = 0);
    // Rows 1 to count of type Kostra ver.1.
    void addTraces(int count);

    // Runs a comma-separated script of dataset operations and returns the log;
    // the operation "|" empties the log, so that only what follows counts.
    QString runScript(const QString &script);

    QTemporaryDir m_dir;
    std::unique_ptr<DataSourceRegistry> m_registry;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Dataset> m_table;
    std::unique_ptr<DataSource> m_source;
    QStringList m_log; // what the test's handlers record

private:
    void insertTraces(int first, int last, const QString &type, int shift);
};
