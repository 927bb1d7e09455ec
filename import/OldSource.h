#pragma once
#include "AccessFile.h"
#include "OldTable.h"

#include <memory>

class DataSourceRegistry;

// Where the old databases lie and how the import dialog reaches their two tables.
namespace OldSource {

// The Access file of versions 2.0 and 3.0; its name is compared with letter case.
inline const QString AccessFileName = QStringLiteral("Velmar20.mdb");
// The five files of a dBASE database of versions 1.0 to 1.3.
QStringList DbaseFileNames();

// Looks `name` up in `folder` without regard to letter case (folders copied from
// Windows often hold "MASTER.DBF"). The result is 0 when found, with the file's path
// in `path`; 2 when the folder has no such file; 3 when there is no such folder.
int FindFile(const QString &folder, const QString &name, QString *path = nullptr);

// The error of a database whose files are not all there, with the search's number.
OldDatabaseError MissingFiles(int number);

} // namespace OldSource

// The import dialog's connection to the old Access file: named by its data source,
// whose file is looked up in the data-source registry at every connect.
class AccessConnection
{
public:
    AccessConnection(const QString &dataSource, DataSourceRegistry &registry);

    QString dataSourceName() const { return m_dataSource; }
    // Reads the file's master and detail tables; throws OldDatabaseError.
    void connect();
    void disconnect();
    const AccessFile &file() const;
    // How the file is read from the next connect on.
    void setReading(const AccessReading &reading) { m_reading = reading; }
    // Shown at every reading, whatever setReading gave.
    void setProgress(AccessReadingProgress *progress) { m_progress = progress; }

private:
    QString m_dataSource;
    DataSourceRegistry &m_registry;
    AccessReading m_reading;
    AccessReadingProgress *m_progress = nullptr;
    std::unique_ptr<AccessFile> m_file;
};

// A table of the import dialog: a table of the Access connection, or a dBASE file of
// a folder, opened and closed as the dialog needs.
class OldTableSource
{
public:
    void setAccessTable(AccessConnection &db, const QString &table);
    void setDbaseTable(const QString &folder, const QString &fileName);

    void open(); // throws OldDatabaseError
    void close() { m_table.reset(); }
    bool active() const { return bool(m_table); }
    const OldTable &table() const;
    int recordCount() const { return m_table ? m_table->rowCount() : 0; }

private:
    AccessConnection *m_db = nullptr;
    QString m_folder;
    QString m_name;
    std::shared_ptr<const OldTable> m_table;
};

// Prepares the two tables for the chosen file of an old database and returns its
// version code (OldRecords::Version): "Velmar20.mdb" is the Access file of versions
// 2.0 and 3.0, whose path goes into the data source of `db`; any other name stands
// for its folder of dBASE files. The master table, read to tell the version, stays
// open; the detail table returns to the open state it had.
// Throws OldDatabaseError when files are missing; the tables are then closed.
int DetectOldVersion(const QString &chosenFile, DataSourceRegistry &registry, AccessConnection &db,
                     OldTableSource &master, OldTableSource &detail);
