#pragma once
#include "FamilyTables.h"
#include "Rows.h"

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

// A reflectogram record of a device type as the new trace row it is stored as;
// nothing when the bytes are too short for the type's layout or the type sends no
// records. Only a record whose layout holds a bank number names its bank (BANK_NUM):
// the others leave it to the command. DATE, AMPL, SOGLAS, ZOOM_L, MEMO, POINTS (the
// whole record, unchanged) and DEVICE_TYPE are always given; SPEED is empty, and
// START_PLAN with it, without a velocity code; ZOOM_L and START_PLAN hold
// single-precision values.
std::optional<TraceRecord> DecodeTrace(const QByteArray &bytes, int deviceType);

// A list reply of a type that reads its list as entries: one row per whole entry,
// none for a reply shorter than one entry.
std::vector<InstrumentListRow> DecodeKostraList(const QByteArray &bytes, int deviceType);

// One memory slot of a type that reads its list slot by slot, read as a trace
// record; `position` is the slot's number. Nothing for an empty slot (scale code
// 0xFF), bytes too short for the layout, or a type read otherwise.
std::optional<InstrumentListRow> DecodeVarnelSlot(const QByteArray &bytes, int deviceType, int position);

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

// A velocity-factor table image: one entry per whole 20-byte entry, each value the
// single-precision number nearest the raw number in hundredths (below 1000) or
// thousandths.
std::vector<KuTableEntry> DecodeKuTable(const QByteArray &bytes);

// The list form of a date: day.month.year hour:minute:0 with a four-digit year,
// "19" before year bytes above 80, "20" before 10..80 and "200" before 0..9.
QString ListDateText(int day, int month, int year, int hour, int minute);


} // namespace RecordDecoders
