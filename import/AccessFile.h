#pragma once
#include "OldTable.h"

#include <memory>

// An MS Access file of the Jet 3 or Jet 4 kind, read-only through libmdb. A table
// is read whole into memory when it is asked for: libmdb reads rows only in order.
class AccessFile
{
public:
    // Throws OldDatabaseError when the file is missing or not an Access file.
    explicit AccessFile(const QString &path);
    ~AccessFile();
    AccessFile(const AccessFile &) = delete;
    AccessFile &operator=(const AccessFile &) = delete;

    QString path() const { return m_path; }
    // 3 or 4.
    int jetVersion() const;
    QStringList tableNames() const;
    // The table of that name, letter case aside; throws OldDatabaseError when there is none.
    std::unique_ptr<MemoryTable> table(const QString &name) const;

private:
    struct Handle; // libmdb's handle, whose type cannot be declared ahead
    QString m_path;
    std::unique_ptr<Handle> m_handle;
};

// The date and time of an Access date value: days since 30.12.1899, the fraction
// the time of day (which counts forward from midnight also before 1899).
QDateTime AccessDateTime(double value);
