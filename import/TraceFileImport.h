#pragma once
#include "FolderFiles.h"

#include <QString>

// Appends one trace file of `folder` as a new Pelion trace. False, with the reason,
// when the file cannot be read or is not a trace file: it is skipped, nothing is
// stored. A database error is thrown.
bool ImportTraceFile(const QString &folder, const FolderFiles::Entry &file, QString *problem);
