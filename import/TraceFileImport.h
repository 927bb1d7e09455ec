#pragma once
#include <QFileInfo>
#include <QString>

// Appends one trace file as a new Pelion trace. False, with the reason, when the
// file cannot be read or is not a trace file: it is skipped, nothing is stored.
bool ImportTraceFile(const QFileInfo &file, QString *problem);
