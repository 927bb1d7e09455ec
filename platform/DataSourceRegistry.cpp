/*
 * Reads and writes data-source entries in an ini file, one section per source, where an entry
 * stands for either a database file or a PostgreSQL server. The Driver key alone decides which:
 * setServer() writes it, setDbq() empties it, and server() tests it. The fields of the side not in
 * use stay stored, so serverFields() can still return the last server.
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
    // An empty DBQ counts as no entry. Driver is not looked at here, so a source that names a
    // server still returns its stored file.
    const QString value = m_file.readString(dataSource, QStringLiteral("DBQ"), QString());
    return value.isEmpty() ? fallback : value;
}

namespace {
const QString kDriver = QStringLiteral("Driver");
const QString kServerDriver = QStringLiteral("PostgreSQL");
} // namespace

void DataSourceRegistry::setDbq(const QString &dataSource, const QString &file)
{
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    // Without this, server() would go on returning the old server and the new file would be
    // ignored.
    if (server(dataSource))
        m_file.writeString(dataSource, kDriver, QString());
    m_file.writeString(dataSource, QStringLiteral("DBQ"), file);
}

std::optional<ServerPlace> DataSourceRegistry::server(const QString &dataSource) const
{
    if (m_file.readString(dataSource, kDriver, QString()).compare(kServerDriver, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return serverFields(dataSource);
}

ServerPlace DataSourceRegistry::serverFields(const QString &dataSource) const
{
    ServerPlace place;
    place.server = m_file.readString(dataSource, QStringLiteral("Server"), QString());
    // A missing or non-numeric port reads as 0, the value setServer() stores as an empty string.
    place.port = m_file.readString(dataSource, QStringLiteral("Port"), QString()).toInt();
    place.database = m_file.readString(dataSource, QStringLiteral("Database"), QString());
    place.userName = m_file.readString(dataSource, QStringLiteral("UserName"), QString());
    place.sslMode = m_file.readString(dataSource, QStringLiteral("SSLMode"), QString());
    return place;
}

void DataSourceRegistry::setServer(const QString &dataSource, const ServerPlace &place)
{
    QDir().mkpath(QFileInfo(m_file.path()).absolutePath());
    m_file.writeStrings(dataSource, {{kDriver, kServerDriver},
                                     {QStringLiteral("Server"), place.server},
                                     {QStringLiteral("Port"), place.port > 0 ? QString::number(place.port) : QString()},
                                     {QStringLiteral("Database"), place.database},
                                     {QStringLiteral("UserName"), place.userName},
                                     {QStringLiteral("SSLMode"), place.sslMode}});
}
