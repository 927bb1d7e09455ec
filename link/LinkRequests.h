#pragma once
#include "Rows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the device link window sends: the commands that read the instrument's lists,
// the checks a reflectogram must pass before it is written, and the velocity-factor
// table image. Pure functions, Qt Core only.
namespace LinkRequests {

// Reads the instrument's lists, as the family table says the type's are read: the 100
// slot reads "0204" + slot + type of a Varnel-family instrument (slots 00 to 63
// hexadecimal), the velocity-factor table and the list of reflectograms of a Kostra
// one; nothing for another type.
QStringList ListReadCommands(int deviceType);

// Why a reflectogram cannot be written into an instrument of `deviceType`, or nothing
// when it can: a bank number outside the command's two hexadecimal digits, or samples
// shorter than the record the instrument takes (which would leave it a broken record).
std::optional<QString> TraceWriteProblem(qint64 bankNum, qsizetype recordSize, int deviceType);

// The value as the table image holds it: the velocity factor × 1000, rounded to the
// nearest whole number; nothing when that does not fit two unsigned bytes.
std::optional<int> KuImageValue(double value);

// The table image, 20 bytes per entry numbered from 1: 2, the number, the first 12
// characters of the name in the ANSI code page padded with blanks ("?" for a character
// the page lacks), a zero byte, three zero bytes, the value least significant byte
// first. Every value must fit (KuImageValue); throws std::invalid_argument otherwise.
QByteArray KuTableImage(const std::vector<KuTableEntry> &entries);

} // namespace LinkRequests
