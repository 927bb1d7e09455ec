#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// One description per instrument type, compiled in: how it is read (link mode, line
// rate, list reading, record layout), how it is drawn (plotter, zoom, points per
// screen) and its tables (ranges, display steps, stored sample spacing, zoom factors,
// instrument codes). Code elsewhere asks these functions, never a type's number.
//
// Units: distances are reference centimetres, hundredths of a metre at the
// reference velocity factor 1.5 (shown metres = d * 0.01 * 1.5 / KU); ranges
// (scales) are metres at that factor.
//
// Every table accessor clamps its index: below 0 gives the first entry, past the
// end the last. A bad code from an instrument or a file therefore still yields a
// value of the table, never a read outside it.
namespace Family {

enum class Kind { Varnel, Kostra, Pelion };

// Device type indices 0..5, in the order of the type list; the index is what the
// settings, the commands and the old records keep.
inline constexpr int DeviceTypeCount = 6;
enum Type : int { VarnelV3, VarnelV4, Varnel2V5, KostraV1, Kostra2V2, PelionV1 };

// How a type's traces reach the program: one fixed-length frame per request (Varnel),
// messages in numbered packets (Kostra), or trace files (Pelion).
enum class LinkMode { Frames, Packets, Files };

// The line rate of a serial link mode, bits per second; 0 for trace files.
constexpr int LineRate(LinkMode mode)
{
    return mode == LinkMode::Frames ? 9600 : mode == LinkMode::Packets ? 56000 : 0;
}

// Which of the three plotters draws a type's traces: Varnel's fixed screen of samples,
// Kostra's zoom window over whole steps, Pelion's over steps of 12.5 cm.
enum class Plotter { Varnel, Kostra, Pelion };

// Who magnifies a type's traces: the instrument, which stores its factor with a trace
// (the chart then never zooms), or the chart, with the zoom buttons.
enum class Zoom { Instrument, Screen };

inline constexpr int VarnelScaleCount = 8;   // Varnel and Varnel-2 scales, instrument zoom factors
inline constexpr int KostraScaleCount = 10;  // Kostra and Kostra-2 scales, steps, spacings
inline constexpr int KostraZoomCount = 10;
inline constexpr int PelionScaleCount = 11;  // Pelion scales, steps, spacings, step multipliers
inline constexpr int PelionZoomCount = 11;
inline constexpr int PulseWidthCount = 12;
inline constexpr int AveragingCodeCount = 8;

// --- Per device type -------------------------------------------------------
// Indices outside 0..5 have no family, no name and no default range; their
// points per screen and cursor limit are 100.

std::optional<Kind> FamilyOf(int deviceType);
// The name stored in DEVICE_TYPE, e.g. "Kostra-2 ver.2"; empty for an unknown index.
QString TypeName(int deviceType);
std::optional<LinkMode> LinkModeOf(int deviceType);
// Whether the type's instrument is read over the serial link (frames or packets).
bool HasSerialLink(int deviceType);
// The types read over the serial link, in index order, as the link windows list them.
std::vector<int> SerialLinkTypes();
// The line rate of the type's link mode; 0 for trace files and unknown types.
int LineRateOf(int deviceType);
std::optional<Plotter> PlotterOf(int deviceType);
std::optional<Zoom> ZoomOf(int deviceType);
// Bytes of a stored POINTS field before its first sample: a Kostra or Pelion record
// keeps its 512-byte header there, a Varnel record none; 0 for unknown types.
int SampleOffset(int deviceType);

// How the link reads the instrument's list of stored traces: one read per memory slot
// (ListSlots of them), or one reply of list entries; none for the other types.
enum class ListReading { None, Slots, Entries };
ListReading ListReadingOf(int deviceType);
inline constexpr int ListSlots = 100;
// Whether the instrument keeps a velocity-factor table, which the link window shows
// and writes in its panels.
bool HasKuTable(int deviceType);
// The type whose traces come in trace files.
inline constexpr Type TraceFileType = PelionV1;
// Frame mode: the length of the reply frame, the record block and its checksum; 0 for
// the other modes and unknown types.
int FrameLength(int deviceType);
// Points one chart draws across its range; for Varnel also the samples a record holds.
int PointsPerScreen(int deviceType);
// Largest cursor position; positions run 0..limit inclusive.
int CursorLimit(int deviceType);
// Range in metres that the largest range shown starts from.
std::optional<double> DefaultScaleMax(int deviceType);
// Largest magnification for a largest range shown; scaleMax is truncated first
// (62.5 counts as 62). Empty for Varnel, which never zooms on screen, and for
// unknown types.
std::optional<int> ZoomMaxFor(int deviceType, double scaleMax);

// --- Lookups of the plotters ------------------------------------------------

// Entry of the type's scale table in metres (Varnel types by scale code); 0 for
// unknown types.
double Scale(int deviceType, int scaleIndex);
// Index of the first entry of the type's scale table equal to the range, 0 when
// none is. Varnel and Kostra compare the range truncated toward zero, Pelion
// compares it as a single-precision value.
int ScaleIndex(int deviceType, double rangeMetres);
// Index of the first zoom factor equal to zoomFactor, over the first 8 Kostra or
// the first 5 Pelion entries; 0 when none is, and always 0 for Varnel.
int ZoomIndex(Kind family, int zoomFactor);
// Distance between displayed points, reference centimetres, at scale index and
// zoom index: the step of row (scaleIndex - zoomIndex). A zoom deeper than the
// range allows clamps the row to 0, the finest step. 0 for the Varnel family and
// unknown types, which have no step table.
double Step(int deviceType, int scaleIndex, int zoomIndex);
// Distance between two stored samples at scale index, reference centimetres; 0 for
// the Varnel family, whose spacing follows from its range and start, and unknown types.
double Spacing(int deviceType, int scaleIndex);
// Samples a record of that range holds: Kostra scale * samples per metre, Pelion
// the meaningful samples scale * 100 / spacing (truncated), Varnel the points
// per screen; 0 for unknown types.
int StoredSamples(int deviceType, int scaleIndex);

// --- Tables -----------------------------------------------------------------

// Varnel family, by the scale code the instrument reports.
int VarnelScale(int scaleCode);
int Varnel2Scale(int scaleCode);
float VarnelZoomFactor(int scaleCode);  // the instrument's own magnifier, shared by both tables

// Kostra family, by scale index. Kostra-2 differs only in the last row.
int KostraScale(int scaleIndex);
int Kostra2Scale(int scaleIndex);
int KostraStep(int scaleIndex);
int Kostra2Step(int scaleIndex);
int KostraSpacing(int scaleIndex);      // both types
int KostraZoomFactor(int zoomIndex);

// Pelion, by scale index.
float PelionScale(int scaleIndex);
float PelionStep(int scaleIndex);
float PelionSpacing(int scaleIndex);
float PelionStepMultiplier(int scaleIndex);  // step / 12.5
int PelionZoomFactor(int zoomIndex);

// Instrument codes of the Kostra records and the Pelion trace files.
int PulseWidth(int code);      // DLIT, nanoseconds
int AveragingCount(int code);  // NAKOPL

// --- Record layouts ---------------------------------------------------------
// Where the values of a reflectogram record lie, as the instrument sends it. The
// record decoders, the builder of old records and the emulator all place and read
// the fields through these tables, so that a correction is made once.

enum class Field {
    Averaging,     // averaging: the count (Varnel) or its code (Kostra)
    PulseAddress,  // the pulse generator's address, kept but not shown
    Pulse,         // pulse width: a code, two bytes on the Varnel types
    Shift,         // the instrument's shift, kept but not shown
    Matching,      // line matching (times 4 on the Varnel types)
    Day,
    Month,
    Year,          // two digits
    Hour,
    Minute,
    Second,
    Gain,
    ScaleCode,     // index into the type's scale table
    Magnifier,     // bit 1: the instrument's magnifier was on
    VelocityCode,  // Varnel: 150 / velocity factor; Kostra: hundredths or thousandths
    Start,         // start of the trace in samples
    Bank,          // Kostra: the record's bank number
    Name,          // zero-ended when shorter than the field
    Marker,        // a velocity-factor entry's first byte, 2
    Number,        // a velocity-factor entry's number, from 1
    Value,         // a velocity factor in thousandths (hundredths below 1000)
};

enum class Coding {
    Unsigned,       // little-endian unsigned number
    PackedDecimal,  // one byte, two decimal digits
    OemText,        // DOS Cyrillic bytes
    AnsiText,       // Windows Cyrillic bytes
};

struct RecordField {
    Field field;
    int offset;
    int size;
    Coding coding;
};

struct RecordLayout {
    const RecordField *fields;
    int fieldCount;
    // The bytes the instrument sends before its checksum (Varnel), or its header
    // before the samples (Kostra).
    int blockBytes;

    // The field, or nullptr when the layout has none.
    const RecordField *find(Field field) const;
    // The field, which the layout must have.
    const RecordField &at(Field field) const;
    // One past the last byte of any field: the bytes a record must hold to be read.
    int readBytes() const;
    const RecordField *begin() const { return fields; }
    const RecordField *end() const { return fields + fieldCount; }
};

// The layout of a type that sends records (0..4); nullptr for the others.
const RecordLayout *LayoutOf(int deviceType);
// An entry of the list reply of the types that read their list as entries, its
// offsets counted from the entry's first byte.
const RecordLayout &ListEntryLayout();
// An entry of the velocity-factor table image, likewise.
const RecordLayout &KuEntryLayout();
// Whether the type records its averaging and pulse width; Varnel ver.3 does not, and
// its traces show one acquisition of 10 ns.
bool RecordsAcquisition(int deviceType);
// The time the receiver needs after the launch pulse has ended before it shows a
// reflection, nanoseconds; 0 for unknown types.
int RecoveryNs(int deviceType);
// The dead zone of a trace taken with a pulse of pulseNs: the launch pulse and the
// receiver's recovery after it, reference centimetres from the first sample.
double DeadZoneRefCm(int deviceType, int pulseNs);
// Whether the gain byte counts 256ths of 156 (Varnel ver.4, Varnel-2) rather than units.
bool GainIn256ths(int deviceType);

// The unsigned number of a field with the coding Unsigned or PackedDecimal, its bytes
// as they lie (the caller checks that the record holds the field).
quint32 RawValue(const QByteArray &record, const RecordField &field);
// Writes `raw` into the field's bytes, least significant first.
void PutRaw(QByteArray &record, const RecordField &field, quint32 raw);
// Writes a number into the layout's field: as two decimal digits where the field keeps
// them, else as its low bytes, least significant first.
void PutNumber(QByteArray &record, const RecordLayout &layout, Field field, qint64 value);
// 0..99 as two decimal digits in one byte, and back (nothing when a digit is not one).
quint8 PackedDecimal(int value);
std::optional<int> FromPackedDecimal(quint32 byte);

} // namespace Family
