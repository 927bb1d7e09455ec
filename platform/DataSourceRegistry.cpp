/*
 * Reads and writes the database path of each data source in an INI file.
 */
#include "DataSourceRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

DataSourceRegistry::DataSourceRegistry(const QString &iniPath) : m_file(iniPath) {}

QString DataSourceRegistry::userPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Velmar/odbc.ini"));
}

QString DataSourceRegistry::dbq(const QString &dataSource, const QString &fallback) const
{
    const QString value = m_file.readString(dataSource, QStringLiteral("DBQ"), QString());
    // An empty DBQ counts as no entry, so storing an empty path brings the default back.
    return value.isEmpty() ? fallback : value;
}

void DataSourceRegistry::setDbq(const QString &dataSource, const QString &file)
{
    // The folder may not exist before the first entry is stored.
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    m_file.writeString(dataSource, QStringLiteral("DBQ"), file);
}
