/*
 * Locates an old database by letter-case-blind file search, opens its master and detail tables and
 * tells its version from a column of master. DetectOldVersion checks the files, points two fresh
 * OldTableSource objects at an Access connection or a dBASE folder, opens the new master and only
 * then moves both over the caller's. An Access table source keeps a bare pointer to its
 * AccessConnection, which must outlive it and be connected before open().
 */
#include "OldSource.h"
#include "DataSourceRegistry.h"
#include "DbfTable.h"
#include "OldRecords.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The two tables of the old versions' Access file.
const QString kMaster = QStringLiteral("master");
const QString kDetail = QStringLiteral("detail");

} // namespace

namespace OldSource {

QStringList DbaseFileNames()
{
    return {QStringLiteral("master.dbf"), QStringLiteral("master.mdx"), QStringLiteral("master.dbt"),
            QStringLiteral("detail.dbf"), QStringLiteral("detail.mdx")};
}

int FindFile(const QString &folder, const QString &name, QString *path)
{
    const QDir dir(folder);
    if (!dir.exists())
        return 3;
    // An exact match first: a folder may hold both "master.dbf" and "MASTER.DBF".
    if (QFileInfo(dir.filePath(name)).isFile()) {
        if (path)
            *path = dir.filePath(name);
        return 0;
    }
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            if (path)
                *path = dir.filePath(entry);
            return 0;
        }
    }
    return 2;
}

// The number is FindFile's result for the Access file, or the sum of the results over the dBASE
// files.
OldDatabaseError MissingFiles(int number)
{
    return OldDatabaseError(QStringLiteral("Один или несколько файлов базы данных не найдены в указанной директории. "
                                           "Импорт невозможен.")
                            + QString::number(number));
}

} // namespace OldSource

AccessConnection::AccessConnection(const QString &dataSource, DataSourceRegistry &registry)
    : m_dataSource(dataSource), m_registry(registry)
{
}

void AccessConnection::connect()
{
    // An open file is kept as it is, so a new registry path or reading takes effect only after
    // disconnect().
    if (m_file)
        return;
    // The progress goes into a copy, which leaves m_reading as setReading gave it.
    AccessReading reading = m_reading;
    reading.progress = m_progress;
    m_file = std::make_unique<AccessFile>(m_registry.dbq(m_dataSource), QStringList{kMaster, kDetail}, reading);
}

void AccessConnection::disconnect()
{
    m_file.reset();
}

const AccessFile &AccessConnection::file() const
{
    if (!m_file)
        throw OldDatabaseError(QStringLiteral("Нет соединения с базой данных «%1»").arg(m_dataSource));
    return *m_file;
}

void OldTableSource::setAccessTable(AccessConnection &db, const QString &table)
{
    // Without the close, open() would return early and leave the former table in place under the
    // new name.
    close();
    m_db = &db;
    m_folder.clear();
    m_name = table;
}

void OldTableSource::setDbaseTable(const QString &folder, const QString &fileName)
{
    close();
    m_db = nullptr;
    m_folder = folder;
    m_name = fileName;
}

void OldTableSource::open()
{
    if (m_table)
        return;
    if (m_db) {
        m_table = m_db->file().table(m_name);
        return;
    }
    QString dbf;
    if (OldSource::FindFile(m_folder, m_name, &dbf) != 0)
        throw OldDatabaseError(QStringLiteral("Файл «%1» не найден").arg(QDir(m_folder).filePath(m_name)));
    QString memo;
    // The search result is ignored on purpose of the call: a table without a .dbt file leaves
    // `memo` empty and is still opened.
    OldSource::FindFile(m_folder, QFileInfo(m_name).completeBaseName() + QStringLiteral(".dbt"), &memo);
    m_table = DbfTable::open(dbf, memo);
}

const OldTable &OldTableSource::table() const
{
    if (!m_table)
        throw OldDatabaseError(QStringLiteral("Таблица «%1» не открыта").arg(m_name));
    return *m_table;
}

int DetectOldVersion(const QString &chosenFile, DataSourceRegistry &registry, AccessConnection &db,
                     OldTableSource &master, OldTableSource &detail)
{
    // Must be read before the close below, after which active() is false.
    const bool detailWasOpen = detail.active();
    master.close();
    detail.close();
    const QFileInfo chosen(chosenFile);
    const QString folder = chosen.absolutePath();
    // The tables are pointed at the new database only once its master table opened,
    // so that a failed choice leaves them on the database the dialog still shows.
    OldTableSource newMaster;
    OldTableSource newDetail;
    int version = OldRecords::Unknown;

    if (chosen.fileName() == OldSource::AccessFileName) {
        const int found = OldSource::FindFile(folder, OldSource::AccessFileName);
        if (found != 0)
            throw OldSource::MissingFiles(found);
        // The order matters: connect() does nothing while a file is open, and it takes the path
        // from the registry at that moment.
        db.disconnect();
        registry.setDbq(db.dataSourceName(), chosen.absoluteFilePath());
        db.connect();
        newMaster.setAccessTable(db, kMaster);
        newDetail.setAccessTable(db, kDetail);
        newMaster.open();
        version = newMaster.table().hasColumn(QStringLiteral("POINTS")) ? OldRecords::Access30 : OldRecords::Access20;
    } else {
        // Each absent file adds 2, so one gives 2 and all five give 10; a folder that does not
        // exist gives 5 × 3 = 15.
        int missing = 0;
        for (const QString &name : OldSource::DbaseFileNames())
            missing += OldSource::FindFile(folder, name);
        if (missing != 0)
            throw OldSource::MissingFiles(missing);
        newMaster.setDbaseTable(folder, QStringLiteral("master.dbf"));
        newDetail.setDbaseTable(folder, QStringLiteral("detail.dbf"));
        newMaster.open();
        version = newMaster.table().hasColumn(QStringLiteral("DLIT")) ? OldRecords::Dbase13 : OldRecords::Dbase10;
    }

    // The opened table moves along with its source, so the caller's master is already open here.
    master = std::move(newMaster);
    detail = std::move(newDetail);
    if (detailWasOpen)
        detail.open();
    return version;
}
