#pragma once
#include "IniFile.h"
#include "ServerPlace.h"

#include <optional>

// Per-user data-source settings: one section per data source, its database file in
// the key DBQ. A data source without an entry points at its default file. An entry
// with Driver=PostgreSQL names a server instead (Server, Port, Database, UserName,
// SSLMode); never a password.
class DataSourceRegistry
{
public:
    explicit DataSourceRegistry(const QString &iniPath);

    // The user's own registry file, under the user's configuration folder.
    static QString userPath();

    // The stored file, or `fallback` when the data source has no entry.
    QString dbq(const QString &dataSource, const QString &fallback = QString()) const;
    // Also makes the entry a file's again.
    void setDbq(const QString &dataSource, const QString &file);
    // The server fields of the data source's entry, whether it names a server now or
    // named one last.
    ServerPlace serverFields(const QString &dataSource) const;
    // The server the data source names, if it names one.
    std::optional<ServerPlace> server(const QString &dataSource) const;
    void setServer(const QString &dataSource, const ServerPlace &place);
    // What of the file could not be read (IniFile::damage).
    QStringList damage() const { return m_file.damage(); }

private:
    IniFile m_file;
};
