#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A Pelion trace file: a 512-byte header of little-endian 32-bit numbers, then 8000
// samples. The header's indices select entries of the family tables.
namespace TraceFile {

inline constexpr qsizetype FileSize = 8512; // bytes beyond it are ignored

struct Record {
    double scale = 0;   // SCALE, metres
    int dlit = 0;       // DLIT, nanoseconds
    int nakopl = 0;     // NAKOPL
    int ampl = 0;       // AMPL, stored unchanged
    int soglas = 0;     // SOGLAS, stored unchanged
    double speed = 0;   // SPEED
    QByteArray points;  // the first 8512 bytes: the whole file, header included
};

// The record of a file's contents, or nothing with the reason in `problem` for a
// file shorter than a trace file or a header index outside its table.
std::optional<Record> Decode(const QByteArray &contents, QString *problem = nullptr);

// The velocity factor: hundredths up to 300, thousandths above (150 and 1500 are 1,5).
double SpeedOf(qint32 stored);

// The trace's name: the file name up to, not including, its last ".".
QString NameOf(const QString &fileName);

// The recording time as written into DATE: day.month.year hour:minute:second,
// without leading zeros ("5.3.2009 9:7:3").
QString DateText(const QDateTime &local);

} // namespace TraceFile
