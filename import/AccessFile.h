#pragma once
#include "AccessFrames.h"
#include "OldTable.h"

#include <QHash>

#include <memory>

// How the Access reading helper runs: where it lies and what it may take.
struct AccessReading {
    // "velmar-mdbread" beside the program's executable.
    static QString defaultHelper();

    QString helper = defaultHelper();
    // The longest a reading may take: a damaged file can make libmdb loop.
    int seconds = 30;
    // The helper's address space.
    qint64 memoryBytes = qint64(1) << 30;
    // What the helper may send: a base and so many bytes for each byte of the file.
    qint64 outputBase = AccessFrames::DefaultOutputBase;
    qint64 outputPerFileByte = AccessFrames::DefaultOutputPerFileByte;
    // What the helper may send for a file of that size; the tables read from it may
    // take as much memory in the program.
    qint64 outputLimit(qint64 fileSize) const { return outputBase + outputPerFileByte * fileSize; }
};

// An MS Access file of the Jet 3 or Jet 4 kind, read-only. libmdb may crash, loop or
// take memory without end on a damaged file, so it runs in a helper process of its
// own within the limits of AccessReading; the tables come whole over its output and
// are kept in memory.
class AccessFile
{
public:
    // Reads the list of tables and the tables named in `tables` in one run of the
    // helper. Throws OldDatabaseError when the file is missing, is not an Access
    // file or cannot be read whole, with a message that names the file.
    explicit AccessFile(const QString &path, const QStringList &tables = {}, const AccessReading &reading = {});

    QString path() const { return m_path; }
    // 3 or 4.
    int jetVersion() const { return m_jetVersion; }
    QStringList tableNames() const { return m_tableNames; }
    // The table of that name, letter case aside: one read at the start, or read now.
    // Throws OldDatabaseError when there is none or it cannot be read.
    std::shared_ptr<const OldTable> table(const QString &name) const;

private:
    QString m_path;
    AccessReading m_reading;
    int m_jetVersion = 0;
    QStringList m_tableNames;
    // By case-folded name.
    mutable QHash<QString, std::shared_ptr<const MemoryTable>> m_tables;
    mutable QStringList m_missing;
};
