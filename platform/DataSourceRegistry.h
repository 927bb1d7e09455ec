#pragma once
#include "IniFile.h"

// Per-user data-source settings: one section per data source, its database file in
// the key DBQ. A data source without an entry points at its default file.
class DataSourceRegistry
{
public:
    explicit DataSourceRegistry(const QString &iniPath);

    // The user's own registry file, under the user's configuration folder.
    static QString userPath();

    // The stored file, or `fallback` when the data source has no entry.
    QString dbq(const QString &dataSource, const QString &fallback = QString()) const;
    void setDbq(const QString &dataSource, const QString &file);
    // What of the file could not be read (IniFile::damage).
    QStringList damage() const { return m_file.damage(); }

private:
    IniFile m_file;
};
