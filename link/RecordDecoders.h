#pragma once
#include "FamilyTables.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The byte layouts in which the instruments send their reflectograms, lists and
// velocity-factor tables, decoded into the values of database rows. Multi-byte
// numbers are little-endian and unsigned. Every decoder checks the length before
// it reads; a code without an entry in its decoding table leaves its field empty.
namespace RecordDecoders {

// The record and entry layouts are the family table's (Family::LayoutOf,
// ListEntryLayout, KuEntryLayout).
inline const qsizetype KostraListEntrySize = Family::ListEntryLayout().blockBytes;
inline const qsizetype KuEntrySize = Family::KuEntryLayout().blockBytes;

// The types with a record layout send records; the file-based type and unknown indices do not.
bool IsRecordType(int deviceType);
// The bytes a reflectogram record of a type must hold to be stored: one past
// the last byte of its layout (0 for a type that sends none).
qsizetype RecordSize(int deviceType);

// The columns of a new trace row; an empty optional (or text) stores an empty field.
struct TraceRow {
    std::optional<int> bankNum;     // Kostra only: replaces the command's bank number
    QString date;                   // DATE as text
    std::optional<double> scale;    // SCALE, metres
    std::optional<int> dlit;        // DLIT, nanoseconds
    std::optional<int> nakopl;      // NAKOPL
    int ampl = 0;                   // AMPL
    QString speed;                  // SPEED as text, "1,500"; empty without a velocity code
    int soglas = 0;                 // SOGLAS
    float zoomL = 0;                // ZOOM_L
    QString memo;                   // MEMO
    QByteArray points;              // POINTS: the whole record, unchanged
    QString deviceType;             // DEVICE_TYPE
    std::optional<float> startPlan; // START_PLAN, metres at the reference velocity factor
};

// A reflectogram record of a device type; nothing when the bytes are too short
// for the type's layout or the type sends no records.
std::optional<TraceRow> DecodeTrace(const QByteArray &bytes, int deviceType);

// A row of the instrument's list of stored traces (REC_ID_LIST is the caller's).
struct ListRow {
    int bankNum = 0;
    QString memo;
    std::optional<int> scale;
    QString date;
};

// A list reply of a type that reads its list as entries: one row per whole entry,
// none for a reply shorter than one entry.
std::vector<ListRow> DecodeKostraList(const QByteArray &bytes, int deviceType);

// One memory slot of a type that reads its list slot by slot, read as a trace
// record; `position` is the slot's number. Nothing for an empty slot (scale code
// 0xFF), bytes too short for the layout, or a type read otherwise.
std::optional<ListRow> DecodeVarnelSlot(const QByteArray &bytes, int deviceType, int position);

// Why a Kostra list reply is not a list the instrument sends, or nothing when every
// whole entry decodes as the family's entries do: a date and a time of day that
// exist (a two-digit year), and each bank number once. A scale index without an
// entry passes, as its field is left empty. The reason names the entry, from 1, in
// Russian.
std::optional<QString> KostraListProblem(const QByteArray &bytes, int deviceType);

// The same for one memory slot of a Varnel-family instrument: a date (and, for
// Varnel-2, a time of day) that exists. An empty slot and bytes too short to be read
// pass, as they store nothing.
std::optional<QString> VarnelSlotProblem(const QByteArray &bytes, int deviceType);

// An entry of the instrument's velocity-factor table.
struct KuRow {
    QString name;
    float value = 0;
};

// A velocity-factor table image: one row per whole 20-byte entry, each value the
// single nearest the raw number in hundredths (below 1000) or thousandths.
std::vector<KuRow> DecodeKuTable(const QByteArray &bytes);

// The list form of a date: day.month.year hour:minute:0 with a four-digit year,
// "19" before year bytes above 80, "20" before 10..80 and "200" before 0..9.
QString ListDateText(int day, int month, int year, int hour, int minute);


} // namespace RecordDecoders
