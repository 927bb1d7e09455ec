#pragma once
#include "Rows.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A Pelion trace file: a 512-byte header of little-endian 32-bit numbers, then 8000
// samples. The header's indices select entries of the family tables.
namespace TraceFile {

inline constexpr qsizetype FileSize = 8512; // bytes beyond it are ignored

// The new trace row of a file's contents, or nothing with the reason in `problem` for
// a file shorter than a trace file or a header index outside its table. It holds
// SCALE, DLIT and NAKOPL from the family tables, AMPL and SOGLAS unchanged, SPEED in
// its text form, POINTS the first 8512 bytes (the whole file, header included), no
// zoom or start (0), and the file-based type; DATE and MEMO come from the file itself
// (DateText, NameOf), BANK_NUM is left to the store.
std::optional<TraceRecord> Decode(const QByteArray &contents, QString *problem = nullptr);

// The velocity factor: hundredths up to 300, thousandths above (150 and 1500 are 1,5).
double SpeedOf(qint32 stored);

// The trace's name: the file name up to, not including, its last ".".
QString NameOf(const QString &fileName);

// The recording time as written into DATE: day.month.year hour:minute:second,
// without leading zeros ("5.3.2009 9:7:3").
QString DateText(const QDateTime &local);

} // namespace TraceFile
