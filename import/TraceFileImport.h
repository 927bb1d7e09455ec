#pragma once

#include <QString>
#include <QStringList>

// What the import of a folder of trace files did.
struct TraceFolderImport
{
    int total = 0;          // trace files in the folder
    int stored = 0;
    int alreadyStored = 0;  // skipped as a trace the database holds already
    QStringList skipped;    // "name: reason" for each file skipped, nothing stored of it
    QStringList notStored;  // the files a database error left unstored, in import order
    QString failure;        // that error; empty when the import went through

    // The error box after a database error: how many were stored and which were not,
    // then the error itself.
    QString failureText() const;
    // The warning for the skipped files (their list goes beside it).
    QString skippedText() const;
};

// Appends every trace file of `folder` as a new Pelion trace, in the order the
// folder lists them. A file that cannot be read, is not a trace file, or holds a
// trace the database has already (same type, date and samples: a file the import
// stored before it was stopped) is skipped. A database error stops the import: the
// traces stored before it stay, the rest are named as not stored.
TraceFolderImport ImportTraceFolder(const QString &folder);
