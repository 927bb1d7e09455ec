/*
 * Holds the constants of the supported reflectometer types and answers questions about them by
 * device type number. Most lookups go through typeRow to one row of kTypes, which points on to the
 * type's record layout and range tables; a number outside the table gives an empty, zero or null
 * answer, or a default. The range, step, spacing and code tables are read through entry, which
 * clamps the index. The functions near the end read and write numeric record fields by the
 * offsets, sizes and codings of those layouts. The tables are compile-time constants, so calls may
 * come in any order.
 */
#include "FamilyTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Family {
namespace {

// The Varnel-2 record is the Varnel one with 20 more bytes in front of its
// parameters (the first 256 samples, then the time of day) and its name behind them.
constexpr RecordField kVarnelFields[] = {
    {Field::Averaging, 239, 1, Coding::Unsigned},    {Field::PulseAddress, 240, 2, Coding::Unsigned},
    {Field::Pulse, 242, 2, Coding::Unsigned},        {Field::Shift, 244, 1, Coding::Unsigned},
    {Field::Matching, 245, 1, Coding::Unsigned},     {Field::Day, 246, 1, Coding::Unsigned},
    {Field::Month, 247, 1, Coding::Unsigned},        {Field::Year, 248, 1, Coding::Unsigned},
    {Field::Gain, 249, 1, Coding::Unsigned},         {Field::ScaleCode, 250, 1, Coding::Unsigned},
    {Field::Magnifier, 251, 1, Coding::Unsigned},    {Field::VelocityCode, 252, 1, Coding::Unsigned},
    {Field::Start, 253, 3, Coding::Unsigned},
};
// Date and time are packed decimal here, while the Varnel layout above keeps its date in plain
// binary. PutNumber picks the coding from the field, so the same call serves both.
constexpr RecordField kVarnel2Fields[] = {
    {Field::Second, 256, 1, Coding::PackedDecimal},  {Field::Minute, 257, 1, Coding::PackedDecimal},
    {Field::Hour, 258, 1, Coding::PackedDecimal},    {Field::Averaging, 259, 1, Coding::Unsigned},
    {Field::PulseAddress, 260, 2, Coding::Unsigned}, {Field::Pulse, 262, 2, Coding::Unsigned},
    {Field::Shift, 264, 1, Coding::Unsigned},        {Field::Matching, 265, 1, Coding::Unsigned},
    {Field::Day, 266, 1, Coding::PackedDecimal},     {Field::Month, 267, 1, Coding::PackedDecimal},
    {Field::Year, 268, 1, Coding::PackedDecimal},    {Field::Gain, 269, 1, Coding::Unsigned},
    {Field::ScaleCode, 270, 1, Coding::Unsigned},    {Field::Magnifier, 271, 1, Coding::Unsigned},
    {Field::VelocityCode, 272, 1, Coding::Unsigned}, {Field::Start, 273, 3, Coding::Unsigned},
    {Field::Name, 281, 38, Coding::OemText},
};
// Gain, matching and velocity code take two bytes here against one in the Varnel layouts, so a
// size must come from the field and not be assumed.
constexpr RecordField kKostraFields[] = {
    {Field::Bank, 4, 2, Coding::Unsigned},           {Field::Name, 30, 13, Coding::AnsiText},
    {Field::Pulse, 111, 1, Coding::Unsigned},        {Field::ScaleCode, 112, 1, Coding::Unsigned},
    {Field::Averaging, 115, 1, Coding::Unsigned},    {Field::Gain, 116, 2, Coding::Unsigned},
    {Field::Matching, 120, 2, Coding::Unsigned},     {Field::VelocityCode, 122, 2, Coding::Unsigned},
    {Field::Day, 132, 1, Coding::Unsigned},          {Field::Month, 133, 1, Coding::Unsigned},
    {Field::Year, 134, 1, Coding::Unsigned},         {Field::Hour, 135, 1, Coding::Unsigned},
    {Field::Minute, 136, 1, Coding::Unsigned},       {Field::Second, 137, 1, Coding::Unsigned},
};
constexpr RecordField kListEntryFields[] = {
    {Field::Bank, 1, 1, Coding::Unsigned},           {Field::Name, 2, 41, Coding::AnsiText},
    {Field::ScaleCode, 46, 1, Coding::Unsigned},     {Field::Day, 48, 1, Coding::Unsigned},
    {Field::Month, 49, 1, Coding::Unsigned},         {Field::Year, 50, 1, Coding::Unsigned},
    {Field::Hour, 51, 1, Coding::Unsigned},          {Field::Minute, 52, 1, Coding::Unsigned},
};
constexpr RecordField kKuEntryFields[] = {
    {Field::Marker, 0, 1, Coding::Unsigned},         {Field::Number, 1, 1, Coding::Unsigned},
    {Field::Name, 2, 13, Coding::AnsiText},          {Field::Value, 18, 2, Coding::Unsigned},
};
// The last number of a layout is the length of its whole block, which may run past the last field
// listed: the list entry's fields end at byte 53 of 54, the Kostra's at 138 of 512.
constexpr RecordLayout kListEntryLayout{kListEntryFields, int(std::size(kListEntryFields)), 54};
constexpr RecordLayout kKuEntryLayout{kKuEntryFields, int(std::size(kKuEntryFields)), 20};
constexpr RecordLayout kVarnelLayout{kVarnelFields, int(std::size(kVarnelFields)), 256};
constexpr RecordLayout kVarnel2Layout{kVarnel2Fields, int(std::size(kVarnel2Fields)), 384};
constexpr RecordLayout kKostraLayout{kKostraFields, int(std::size(kKostraFields)), 512};

// A type's range tables: the range of each scale index in metres, and for the types
// that zoom on screen the display step of each row and the stored sample spacing.
struct ScaleTables {
    // How many indexes ScaleIndex searches; the accessors clamp, so a larger count would only
    // compare the last range again.
    int count;
    // The lambdas widen the int and float accessors to double, so one signature serves the three
    // families.
    double (*scale)(int index);
    double (*step)(int row);       // nullptr: no step table
    // StoredSamples also takes nullptr to mean that a trace holds just one screen of points.
    double (*spacing)(int index);  // nullptr: the spacing follows from the range
    bool singlePrecision;          // ranges are looked up as floats (62.5), else truncated
};

// Without step and spacing tables, Step and Spacing answer 0 for the Varnel types.
constexpr ScaleTables kVarnelTables{VarnelScaleCount, [](int i) -> double { return VarnelScale(i); }, nullptr,
                                    nullptr, false};
constexpr ScaleTables kVarnel2Tables{VarnelScaleCount, [](int i) -> double { return Varnel2Scale(i); }, nullptr,
                                     nullptr, false};
constexpr ScaleTables kKostraTables{KostraScaleCount, [](int i) -> double { return KostraScale(i); },
                                    [](int row) -> double { return KostraStep(row); },
                                    [](int i) -> double { return KostraSpacing(i); }, false};
// Differs from the Kostra only in the longest range, 50400 m against 48000, and its step; the
// sample spacings are shared.
constexpr ScaleTables kKostra2Tables{KostraScaleCount, [](int i) -> double { return Kostra2Scale(i); },
                                     [](int row) -> double { return Kostra2Step(row); },
                                     [](int i) -> double { return KostraSpacing(i); }, false};
constexpr ScaleTables kPelionTables{PelionScaleCount, [](int i) -> double { return PelionScale(i); },
                                    [](int row) -> double { return PelionStep(row); },
                                    [](int i) -> double { return PelionSpacing(i); }, true};

// The row's position in kTypes is the device type number, so rows may not be reordered without
// changing the type constants.
struct TypeRow {
    const char *name;
    Kind family;
    LinkMode link;
    ListReading list;
    bool kuTable;
    Plotter plotter;
    Zoom zoom;
    int sampleOffset;
    int pointsPerScreen;
    int cursorLimit;
    double defaultScaleMax;
    // A type with LinkMode::Frames must have a layout, because FrameLength reads it without a
    // check.
    const RecordLayout *layout;  // nullptr: the type sends no records
    // Never null: Scale, ScaleIndex and Step follow it as soon as the row is found.
    const ScaleTables *scales;
    bool recordsAcquisition;
    bool gainIn256ths;
    int recoveryNs;
};

// Name, family, link mode, list reading, velocity-factor table; plotter, zoom, sample
// offset, points per screen, cursor limit, default range; record layout, range tables,
// acquisition recorded, gain in 256ths, the receiver's recovery after the launch pulse.
constexpr TypeRow kTypes[] = {
    {"Varnel ver.3", Kind::Varnel, LinkMode::Frames, ListReading::Slots, false,
     Plotter::Varnel, Zoom::Instrument, 0, 100, 100, 100, &kVarnelLayout, &kVarnelTables, false, false, 60},
    {"Varnel ver.4", Kind::Varnel, LinkMode::Frames, ListReading::Slots, false,
     Plotter::Varnel, Zoom::Instrument, 0, 100, 100, 100, &kVarnelLayout, &kVarnelTables, true, true, 60},
    {"Varnel-2 ver.5", Kind::Varnel, LinkMode::Frames, ListReading::Slots, false,
     Plotter::Varnel, Zoom::Instrument, 0, 250, 250, 250, &kVarnel2Layout, &kVarnel2Tables, true, true, 40},
    {"Kostra ver.1", Kind::Kostra, LinkMode::Packets, ListReading::Entries, true,
     Plotter::Kostra, Zoom::Screen, 512, 240, 240, 60, &kKostraLayout, &kKostraTables, true, false, 30},
    {"Kostra-2 ver.2", Kind::Kostra, LinkMode::Packets, ListReading::Entries, true,
     Plotter::Kostra, Zoom::Screen, 512, 240, 240, 60, &kKostraLayout, &kKostra2Tables, true, false, 30},
    {"Pelion ver.1", Kind::Pelion, LinkMode::Files, ListReading::None, false,
     Plotter::Pelion, Zoom::Screen, 512, 500, 500, 62.5, nullptr, &kPelionTables, true, false, 20},
};
// The answer of PointsPerScreen and CursorLimit for an unknown type, where most other numeric
// lookups give 0.
constexpr int kUnknownTypePoints = 100;


constexpr int kVarnelScales[] = {100, 200, 400, 1000, 2000, 5000, 10000, 20000};
// Each range is 2.5 times the Varnel one at the same code, as is the number of points (250 against
// 100), so a point covers the same distance: 1 m at code 0 on both.
constexpr int kVarnel2Scales[] = {250, 500, 1000, 2500, 5000, 12500, 25000, 50000};
constexpr float kVarnelZoomFactors[] = {1, 2, 4, 10, 10, 12.5f, 10, 10};

constexpr int kKostraScales[] = {60, 120, 240, 480, 960, 1920, 4800, 9600, 19200, 48000};
constexpr int kKostra2Scales[] = {60, 120, 240, 480, 960, 1920, 4800, 9600, 19200, 50400};
// In centimetres, the range divided by the 240 points of a screen: 60 m / 240 is 25 cm, 48000 m /
// 240 is 20000 cm. A changed range needs its step changed too.
constexpr int kKostraSteps[] = {25, 50, 100, 200, 400, 800, 2000, 4000, 8000, 20000};
constexpr int kKostra2Steps[] = {25, 50, 100, 200, 400, 800, 2000, 4000, 8000, 21000};
// In centimetres. The spacing stays at 25 up to 9600 m, so the stored trace grows with the range
// to 38400 samples; the wider spacing keeps 19200 m at 38400 as well.
constexpr int kKostraSpacings[] = {25, 25, 25, 25, 25, 25, 25, 25, 50, 100};
// The last two entries repeat the deepest zoom and are never searched.
constexpr int kKostraZoomFactors[] = {1, 2, 4, 8, 16, 32, 64, 128, 128, 128};
constexpr int kKostraZoomSearched = 8;

// The ranges, steps and spacings are 12.5 or 62.5 times powers of two, which a float holds
// exactly, so comparing them for equality is sound.
constexpr float kPelionScales[] = {62.5f, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000};
// In centimetres, the range over 500 points: 62.5 m / 500 is 12.5 cm.
constexpr float kPelionSteps[] = {12.5f, 25, 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800};
// In centimetres. From 1000 m on, the spacing doubles with the range, which holds the stored trace
// at 8000 samples; 62.5 m has 500.
constexpr float kPelionSpacings[] = {12.5f, 12.5f, 12.5f, 12.5f, 12.5f, 25, 50, 100, 200, 400, 800};
// The step as a multiple of the finest one: 12800 / 12.5 is 1024.
constexpr float kPelionStepMultipliers[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
// Entries past the fifth repeat the deepest zoom and are never searched.
constexpr int kPelionZoomFactors[] = {1, 2, 4, 8, 16, 16, 16, 16, 16, 16, 16};
constexpr int kPelionZoomSearched = 5;

constexpr int kPulseWidths[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
// Two to the power of the code, so code 5 stands for 32.
constexpr int kAveragingCounts[] = {1, 2, 4, 8, 16, 32, 64, 128};

// Largest magnification by truncated largest range; any other range gets the fallback.
struct ZoomLimit {
    int scaleMax;
    int zoomMax;
};
// Each limit takes the view down to the stored spacing: 480 m is index 3 and factor 8 is zoom
// index 3, so Step reads row 0, 25 cm, which is also its sample spacing. Deeper zoom would have no
// further samples to show.
constexpr ZoomLimit kKostraZoomLimits[] = {
    {60, 1}, {120, 2}, {240, 4}, {480, 8}, {960, 16}, {1920, 32}, {4800, 64}};
constexpr int kKostraZoomLimitElse = 128;
// Truncation turns the 62.5 m range into 62.
constexpr ZoomLimit kPelionZoomLimits[] = {{62, 1}, {125, 2}, {250, 4}, {500, 8}};
constexpr int kPelionZoomLimitElse = 16;

// These checks catch a row or entry added or lost, but not two that changed places.
static_assert(std::size(kTypes) == DeviceTypeCount);
// Ties the last type constant to the last row of kTypes.
static_assert(int(PelionV1) + 1 == DeviceTypeCount);
static_assert(std::size(kVarnelScales) == VarnelScaleCount);
static_assert(std::size(kVarnel2Scales) == VarnelScaleCount);
static_assert(std::size(kVarnelZoomFactors) == VarnelScaleCount);
static_assert(std::size(kKostraScales) == KostraScaleCount);
static_assert(std::size(kKostra2Scales) == KostraScaleCount);
static_assert(std::size(kKostraSteps) == KostraScaleCount);
static_assert(std::size(kKostra2Steps) == KostraScaleCount);
static_assert(std::size(kKostraSpacings) == KostraScaleCount);
static_assert(std::size(kKostraZoomFactors) == KostraZoomCount);
static_assert(std::size(kPelionScales) == PelionScaleCount);
static_assert(std::size(kPelionSteps) == PelionScaleCount);
static_assert(std::size(kPelionSpacings) == PelionScaleCount);
static_assert(std::size(kPelionStepMultipliers) == PelionScaleCount);
static_assert(std::size(kPelionZoomFactors) == PelionZoomCount);
static_assert(std::size(kPulseWidths) == PulseWidthCount);
static_assert(std::size(kAveragingCounts) == AveragingCodeCount);

template <typename T, std::size_t N>
T entry(const T (&table)[N], int index)
{
    // Indexes can come from record bytes or from a subtraction, as in Step, so any int must land
    // inside the table: -2 reads the first entry, 200 the last.
    return table[std::clamp(index, 0, int(N) - 1)];
}

// First index among the first `searched` entries equal to value, 0 when none is.
template <typename T, std::size_t N, typename V>
int firstIndexOf(const T (&table)[N], V value, int searched = int(N))
{
    // The caller keeps `searched` within the table's length. The first match wins, and a value not
    // found looks the same as one found at index 0.
    for (int i = 0; i < searched; ++i) {
        if (table[i] == value)
            return i;
    }
    return 0;
}

template <std::size_t N>
int zoomLimit(const ZoomLimit (&limits)[N], int fallback, double scaleMax)
{
    // Truncated, not rounded, to meet the whole numbers of the tables: 62.5 becomes 62. A range
    // that is not listed, such as 9600 for the Kostra, takes the fallback.
    const double whole = std::trunc(scaleMax);
    for (const ZoomLimit &limit : limits) {
        if (limit.scaleMax == whole)
            return limit.zoomMax;
    }
    return fallback;
}

const TypeRow *typeRow(int deviceType)
{
    // The one bounds check on device types; the callers test the pointer and choose their own
    // answer for an unknown type.
    if (deviceType < 0 || deviceType >= DeviceTypeCount)
        return nullptr;
    return &kTypes[deviceType];
}

} // namespace

std::optional<Kind> FamilyOf(int deviceType)
{
    if (const TypeRow *row = typeRow(deviceType))
        return row->family;
    return std::nullopt;
}

std::optional<LinkMode> LinkModeOf(int deviceType)
{
    if (const TypeRow *row = typeRow(deviceType))
        return row->link;
    return std::nullopt;
}

bool HasSerialLink(int deviceType)
{
    // Follows from the line rate alone, so a link mode counts as serial when LineRate gives it a
    // positive rate.
    return LineRateOf(deviceType) > 0;
}

std::vector<int> SerialLinkTypes()
{
    std::vector<int> types;
    for (int type = 0; type < DeviceTypeCount; ++type) {
        if (HasSerialLink(type))
            types.push_back(type);
    }
    return types;
}

int LineRateOf(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? LineRate(row->link) : 0;
}

std::optional<Plotter> PlotterOf(int deviceType)
{
    if (const TypeRow *row = typeRow(deviceType))
        return row->plotter;
    return std::nullopt;
}

std::optional<Zoom> ZoomOf(int deviceType)
{
    if (const TypeRow *row = typeRow(deviceType))
        return row->zoom;
    return std::nullopt;
}

int SampleOffset(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? row->sampleOffset : 0;
}

ListReading ListReadingOf(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? row->list : ListReading::None;
}

bool HasKuTable(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row && row->kuTable;
}

int FrameLength(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    // One byte more than the record block: 257 for both Varnel types of one generation, 385 for
    // the Varnel-2. Types with another link mode, and unknown ones, give 0.
    return row && row->link == LinkMode::Frames ? row->layout->blockBytes + 1 : 0;
}

QString TypeName(int deviceType)
{
    if (const TypeRow *row = typeRow(deviceType))
        return QString::fromLatin1(row->name);
    return QString();
}

int PointsPerScreen(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? row->pointsPerScreen : kUnknownTypePoints;
}

int CursorLimit(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? row->cursorLimit : kUnknownTypePoints;
}

std::optional<double> DefaultScaleMax(int deviceType)
{
    if (const TypeRow *row = typeRow(deviceType))
        return row->defaultScaleMax;
    return std::nullopt;
}

std::optional<int> ZoomMaxFor(int deviceType, double scaleMax)
{
    // An empty optional equals no family, so an unknown type passes both tests and ends at nullopt
    // together with the Varnel types.
    const std::optional<Kind> family = FamilyOf(deviceType);
    if (family == Kind::Kostra)
        return zoomLimit(kKostraZoomLimits, kKostraZoomLimitElse, scaleMax);
    if (family == Kind::Pelion)
        return zoomLimit(kPelionZoomLimits, kPelionZoomLimitElse, scaleMax);
    return std::nullopt;
}

double Scale(int deviceType, int scaleIndex)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? row->scales->scale(scaleIndex) : 0;
}

int ScaleIndex(int deviceType, double rangeMetres)
{
    const TypeRow *row = typeRow(deviceType);
    if (!row)
        return 0;
    const ScaleTables &tables = *row->scales;
    // The key must be formed the way the table is stored, since the match below is exact.
    // Truncation lets 60.9 find the 60 m range; the Pelion's 62.5 would be lost by it, so there
    // the key is only rounded to float.
    const double key = tables.singlePrecision ? double(float(rangeMetres)) : std::trunc(rangeMetres);
    for (int i = 0; i < tables.count; ++i) {
        if (tables.scale(i) == key)
            return i;
    }
    // A range that is not in the table reads as index 0, the shortest range; the caller cannot
    // tell the two apart.
    return 0;
}

int ZoomIndex(Kind family, int zoomFactor)
{
    // Expects the magnification itself, not an index: 16 gives 4 for both families that zoom on
    // screen. The Varnel family has no such table and gets 0.
    switch (family) {
    case Kind::Kostra:
        return firstIndexOf(kKostraZoomFactors, zoomFactor, kKostraZoomSearched);
    case Kind::Pelion:
        return firstIndexOf(kPelionZoomFactors, zoomFactor, kPelionZoomSearched);
    case Kind::Varnel:
        break;
    }
    return 0;
}

// Zooming in moves up the step table by one row per zoom index: Kostra range index 3 (480 m) at
// zoom index 2 (factor 4) reads row 1, 50 cm, a quarter of its 200. The table is not a plain
// division everywhere: index 6 at factor 2 reads 800, not half of 2000.
double Step(int deviceType, int scaleIndex, int zoomIndex)
{
    // The step accessors clamp, so a row below 0 reads the finest step; the
    // plotters rely on never reading outside the table.
    const TypeRow *row = typeRow(deviceType);
    return row && row->scales->step ? row->scales->step(scaleIndex - zoomIndex) : 0;
}

double Spacing(int deviceType, int scaleIndex)
{
    const TypeRow *row = typeRow(deviceType);
    // Gives 0 for a type without spacings as well as for an unknown one, so a caller that divides
    // by it has to check first.
    return row && row->scales->spacing ? row->scales->spacing(scaleIndex) : 0;
}

int StoredSamples(int deviceType, int scaleIndex)
{
    const TypeRow *row = typeRow(deviceType);
    if (!row)
        return 0;
    // Has to come before the division below, where Spacing would be 0 for these types.
    if (!row->scales->spacing)
        return row->pointsPerScreen;
    // The factor 100 turns metres into the spacing's centimetres: 1920 m at 25 cm makes 7680
    // samples.
    return int(Scale(deviceType, scaleIndex) * 100 / Spacing(deviceType, scaleIndex));
}

const RecordField *RecordLayout::find(Field field) const
{
    // A linear search over the few fields of a layout. The result points into the layout's own
    // table, and nullptr means that the type does not record this field.
    for (const RecordField &f : *this) {
        if (f.field == field)
            return &f;
    }
    return nullptr;
}

const RecordField &RecordLayout::at(Field field) const
{
    const RecordField *f = find(field);
    // The caller must know that the layout has the field, as the assertion is active in debug
    // builds only. Where it may be absent, as Name is from the Varnel layout, use find.
    Q_ASSERT(f);
    return *f;
}

int RecordLayout::readBytes() const
{
    int bytes = 0;
    // Takes the furthest end of any field, so the order of the rows does not matter. The result is
    // the least length a record needs for its fields to be read, not the block length: 319 of 384
    // for the Varnel-2.
    for (const RecordField &f : *this)
        bytes = std::max(bytes, f.offset + f.size);
    return bytes;
}

const RecordLayout *LayoutOf(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    // Null for an unknown type and for the Pelion alike, so test it before use.
    return row ? row->layout : nullptr;
}

const RecordLayout &ListEntryLayout() { return kListEntryLayout; }
const RecordLayout &KuEntryLayout() { return kKuEntryLayout; }

bool RecordsAcquisition(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row && row->recordsAcquisition;
}

int RecoveryNs(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row ? row->recoveryNs : 0;
}

double DeadZoneRefCm(int deviceType, int pulseNs)
{
    // Light covers 20 reference centimetres a nanosecond, 10 there and back.
    return 10.0 * (std::max(pulseNs, 0) + RecoveryNs(deviceType));
}

bool GainIn256ths(int deviceType)
{
    const TypeRow *row = typeRow(deviceType);
    return row && row->gainIn256ths;
}

quint32 RawValue(const QByteArray &record, const RecordField &field)
{
    quint32 raw = 0;
    // The low byte is stored first, so reading starts at the last: bytes 34 12 (hex) give 0x1234.
    // The cast to quint8 keeps bytes above 0x7F from being sign-extended over the rest. The record
    // must reach the field's end, and only fields of up to four bytes fit the result.
    for (int i = field.size - 1; i >= 0; --i)
        raw = raw << 8 | quint8(record[field.offset + i]);
    return raw;
}

void PutRaw(QByteArray &record, const RecordField &field, quint32 raw)
{
    // The reverse of RawValue, low byte first. Bits beyond the field's size are dropped, so 0x1234
    // in a one-byte field leaves 0x34. The record must already be long enough.
    for (int i = 0; i < field.size; ++i, raw >>= 8)
        record[field.offset + i] = char(raw & 0xFF);
}

void PutNumber(QByteArray &record, const RecordLayout &layout, Field field, qint64 value)
{
    const RecordField &f = layout.at(field);
    // Only packed decimal is converted; other codings store the value's low bits as they are, so
    // text fields do not belong here.
    PutRaw(record, f, f.coding == Coding::PackedDecimal ? PackedDecimal(int(value)) : quint32(value));
}

quint8 PackedDecimal(int value)
{
    // One decimal digit to each half of the byte: 37 becomes 0x37. The value must lie from 0 to
    // 99, as the result has room for two digits.
    return quint8((value / 10) << 4 | value % 10);
}

std::optional<int> FromPackedDecimal(quint32 byte)
{
    // A half above 9 is no decimal digit, so 0x1A is refused. So is a value wider than a byte,
    // because its upper part is then at least 16.
    if ((byte >> 4) > 9 || (byte & 0x0F) > 9)
        return std::nullopt;
    return int(byte >> 4) * 10 + int(byte & 0x0F);
}

// Codes past the end read the longest range: 200 gives 20000 m.
int VarnelScale(int scaleCode) { return entry(kVarnelScales, scaleCode); }
int Varnel2Scale(int scaleCode) { return entry(kVarnel2Scales, scaleCode); }
float VarnelZoomFactor(int scaleCode) { return entry(kVarnelZoomFactors, scaleCode); }

int KostraScale(int scaleIndex) { return entry(kKostraScales, scaleIndex); }
int Kostra2Scale(int scaleIndex) { return entry(kKostra2Scales, scaleIndex); }
int KostraStep(int scaleIndex) { return entry(kKostraSteps, scaleIndex); }
int Kostra2Step(int scaleIndex) { return entry(kKostra2Steps, scaleIndex); }
int KostraSpacing(int scaleIndex) { return entry(kKostraSpacings, scaleIndex); }
// Indexes 7 to 9 all give 128, so ZoomIndex does not always return the index this was called with:
// 9 comes back as 7.
int KostraZoomFactor(int zoomIndex) { return entry(kKostraZoomFactors, zoomIndex); }

float PelionScale(int scaleIndex) { return entry(kPelionScales, scaleIndex); }
float PelionStep(int scaleIndex) { return entry(kPelionSteps, scaleIndex); }
float PelionSpacing(int scaleIndex) { return entry(kPelionSpacings, scaleIndex); }
float PelionStepMultiplier(int scaleIndex) { return entry(kPelionStepMultipliers, scaleIndex); }
// Indexes from 4 on give 16, which ZoomIndex turns back into 4.
int PelionZoomFactor(int zoomIndex) { return entry(kPelionZoomFactors, zoomIndex); }

// Codes past the table read its last entry, so an unknown code cannot be told from the widest
// pulse.
int PulseWidth(int code) { return entry(kPulseWidths, code); }
int AveragingCount(int code) { return entry(kAveragingCounts, code); }

} // namespace Family
