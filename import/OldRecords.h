#pragma once
#include "OldTable.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class CommandList;

// The records of the program's earlier versions turned into the byte blocks that an
// instrument sends for a read-trace command, so that the transfer job stores them
// as it stores traces read from an instrument. Pure functions over old tables.
namespace OldRecords {

// The old versions, numbered as the import dialog lists them.
enum Version { Dbase10 = 0, Dbase13 = 1, Access20 = 2, Access30 = 3, Unknown = 4 };

// The type "02" block keeps a name of at most this many characters, then a zero byte.
inline constexpr int MemoCharacters = 102;

// The position 0..7 of an old range in the scale table of a Varnel-family type; 8
// when it is not in it.
int ScaleIndex(qint64 scale, int deviceType);

// One old record: a row of the master table and the detail table that holds its
// samples (POINT_NUM, Y), linked by REC_ID.
struct Record {
    const OldTable &master;
    int row;
    const OldTable *detail;
};

// The device type pair "00" to "03" of a record, or nothing, with the reason, when
// its DATE cannot be read.
std::optional<QString> RecordType(int version, const Record &record, QString *problem = nullptr);

// The block of a record of that type, or nothing, with the reason, when a column
// is missing, a sample index lies outside the block or the date cannot be read.
std::optional<QByteArray> BuildBlock(const QString &type, const Record &record, QString *problem = nullptr);

// The command string of one record: "02", the object pair, the record number and the
// type. The record number is BANK_NUM's low byte in two upper-case hex digits, or
// "01" for type "03", whose block carries its own number.
QString RecordCommand(const QString &objectPair, qint64 bankNum, const QString &type);

struct Outcome {
    int converted = 0;
    int skipped = 0;
};

// Converts every record of `master` in file order, appending one command with its
// block per record to `list`; a record whose block cannot be built, or is too short
// for the transfer job to store, is skipped.
// `progress` is told the count of records done after each one.
Outcome ConvertAll(int version, const OldTable &master, const OldTable *detail, const QString &objectPair,
                   CommandList &list, const std::function<void(int done)> &progress = {});

// The final progress text: "Обработано 40 записей из 40", and ", пропущено 2"
// when records were skipped.
QString ProgressText(int done, int total, int skipped = 0);

} // namespace OldRecords
