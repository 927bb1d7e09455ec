#pragma once
#include "AccessFrames.h"
#include "OldTable.h"

#include <QHash>

#include <functional>
#include <memory>

// What the user sees while the helper reads a file: the reader runs the event loop
// meanwhile, so the windows stay painted, and `cancel` ends the reading.
class AccessReadingProgress
{
public:
    virtual ~AccessReadingProgress() = default;
    virtual void begin(const QString &path, std::function<void()> cancel) = 0;
    virtual void end() = 0;
};

// The user ended the reading of a file before it was read; nothing of it was read.
class AccessReadingCanceled : public OldDatabaseError
{
public:
    explicit AccessReadingCanceled(const QString &path);
};

// How the Access reading helper runs: where it lies and what it may take.
struct AccessReading {
    // "velmar-mdbread" beside the program's executable.
    static QString defaultHelper();

    QString helper = defaultHelper();
    // The longest a reading may take: a damaged file can make libmdb loop.
    int seconds = 30;
    // The helper's address space. It reads row by row: the 3 MB and 270 KB sample
    // files need 64 MB whatever their size, a looping libmdb reaches this in some 3 s.
    qint64 memoryBytes = qint64(256) << 20;
    // What the helper may send: a base and so many bytes for each byte of the file.
    qint64 outputBase = AccessFrames::DefaultOutputBase;
    qint64 outputPerFileByte = AccessFrames::DefaultOutputPerFileByte;
    // Shown while the helper reads; none: no window, and no input reaches the
    // program's windows until the reading ends.
    AccessReadingProgress *progress = nullptr;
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
    // file or cannot be read whole, with a message that names the file, and
    // AccessReadingCanceled when the user ended the reading.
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
