/*
 * Turns the bytes of instrument replies into database rows, and checks whether list replies make
 * sense. The decoders find each field through a Family layout, so offsets and codings stay in the
 * family table. DecodeTrace picks one of two record decoders by family, while the list and slot
 * decoders first ask how the type's list is read. KostraListProblem and VarnelSlotProblem are
 * separate from the decoders, which do not call them: a caller that wants impossible dates or
 * repeated banks refused must ask first. Nothing is remembered between calls.
 */
#include "RecordDecoders.h"
#include "CodePages.h"
#include "FamilyTables.h"
#include "NumberText.h"

#include <QDate>
#include <QHash>
#include <QTime>


namespace RecordDecoders {

namespace {

// A name field of `width` bytes, ended by a zero byte when shorter.
QByteArray zeroEnded(const QByteArray &b, qsizetype at, qsizetype width)
{
    // Without a zero byte the name fills the whole field, so the width alone ends it.
    const QByteArray field = b.mid(at, width);
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

QString speedText(double speed)
{
    return NumberText::formatFixed(speed, 4, 3);
}

using Family::Coding;
using Family::Field;
using Family::RecordLayout;

// The layout of a type that sends records; callers have checked that it does.
const RecordLayout &layoutOf(int deviceType)
{
    return *Family::LayoutOf(deviceType);
}

// For fields the layout is known to hold. Where a field may be missing, as with the name or the
// time, the code asks find() first.
int value(const QByteArray &b, const RecordLayout &layout, Field field)
{
    return int(Family::RawValue(b, layout.at(field)));
}

// A name field, zero-ended when shorter, in the code page of its coding (the
// program shows the instruments' names as they are); empty when the layout has none.
QString nameText(const QByteArray &b, const RecordLayout &layout)
{
    const Family::RecordField *name = layout.find(Field::Name);
    if (!name)
        return QString();
    const QByteArray bytes = zeroEnded(b, name->offset, name->size);
    return name->coding == Coding::OemText ? CodePages::FromOem(bytes)
                                           : CodePages::Decode(bytes, CodePages::Page::Ansi1251);
}

std::optional<int> varnelScale(int deviceType, int code)
{
    // Only the upper bound needs a test, as the codes are read unsigned. The bound also keeps the
    // lookup inside the scale table.
    if (code >= Family::VarnelScaleCount)
        return std::nullopt;
    return int(Family::Scale(deviceType, code));
}

// The places of the date and time, in the order day, month, year, hour, minute, second.
const Field kDateTime[] = {Field::Day, Field::Month, Field::Year, Field::Hour, Field::Minute, Field::Second};

// The coding of the day field decides for the whole date. Plain numbers are written without
// leading zeros and with the time 0:0:0. Packed digits are printed in base 16, so byte 0x23 (35 as
// a number) shows as "23" and 0x09 as "09". A byte that is not decimal still shows, 0x1A as "1A";
// VarnelSlotProblem is what reports it.
QString varnelDate(const QByteArray &b, int deviceType)
{
    const RecordLayout &layout = layoutOf(deviceType);
    if (layout.at(Field::Day).coding != Coding::PackedDecimal)
        return QStringLiteral("%1.%2.%3 0:0:0")
            .arg(value(b, layout, Field::Day))
            .arg(value(b, layout, Field::Month))
            .arg(value(b, layout, Field::Year));
    // Packed decimal digits: two hexadecimal digits show them with their leading zero.
    auto hex = [&](Field f) { return QStringLiteral("%1").arg(value(b, layout, f), 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(hex(Field::Day), hex(Field::Month), hex(Field::Year), hex(Field::Hour), hex(Field::Minute),
             hex(Field::Second));
}

// The result is never an empty string: a layout with a name field but no text in it gives a single
// blank.
QString varnelName(const QByteArray &b, int deviceType)
{
    const RecordLayout &layout = layoutOf(deviceType);
    // A Varnel record without a name stores blanks as wide as Varnel-2's name field.
    if (!layout.find(Field::Name))
        return QString(layoutOf(Family::Varnel2V5).at(Field::Name).size, QLatin1Char(' '));
    const QString name = nameText(b, layout);
    return name.isEmpty() ? QStringLiteral(" ") : name;
}

TraceRecord decodeVarnel(const QByteArray &b, int deviceType)
{
    const RecordLayout &layout = layoutOf(deviceType);
    auto at = [&](Field f) { return value(b, layout, f); };
    const int scaleCode = at(Field::ScaleCode);
    const bool acquisition = Family::RecordsAcquisition(deviceType);
    TraceRecord r;
    r.date = varnelDate(b, deviceType);
    r.scale = varnelScale(deviceType, scaleCode);
    // The pulse code counts tens from zero: code 0 gives 10, code 4 gives 50. Types that do not
    // record their acquisition get the fixed values 10 and 1, and their pulse and averaging fields
    // are not looked up.
    r.dlit = acquisition ? (at(Field::Pulse) + 1) * 10 : 10;
    r.nakopl = acquisition ? at(Field::Averaging) : 1;
    // Multiplied before dividing, as these are integers: a gain of 128 gives 128 * 156 / 256 = 78,
    // while dividing first would give 0.
    r.ampl = Family::GainIn256ths(deviceType) ? at(Field::Gain) * 156 / 256 : at(Field::Gain);
    const int speedCode = at(Field::VelocityCode);
    // Code 0 means no velocity and would divide by zero, so speed and start both stay unset. Code
    // 100 gives 150 / 100 = 1.5, and with it a start of 100 gives 1.5 * 100 * 2 / 3 * 0.01 = 1.
    if (speedCode != 0) {
        r.speed = speedText(150.0 / speedCode);
        // The start is worked out from the velocity factor as stored, with three decimals.
        r.startPlan = float(NumberText::strToFloat(r.speed) * double(at(Field::Start)) * 2 / 3 * 0.01);
    }
    r.soglas = at(Field::Matching) / 4;
    // A scale code without an entry has no magnification to record either.
    const bool magnified = (at(Field::Magnifier) & 2) != 0 && scaleCode < Family::VarnelScaleCount;
    // Without magnification the factor of scale code 0 is stored, so the field is filled either
    // way.
    r.zoomL = magnified ? Family::VarnelZoomFactor(scaleCode) : Family::VarnelZoomFactor(0);
    r.memo = varnelName(b, deviceType);
    return r;
}

TraceRecord decodeKostra(const QByteArray &b, int deviceType)
{
    const RecordLayout &layout = layoutOf(deviceType);
    auto at = [&](Field f) { return value(b, layout, f); };
    TraceRecord r;
    r.bankNum = at(Field::Bank);
    // The year is written as the record holds it, without a century; only the list form made by
    // ListDateText adds one.
    r.date = QStringLiteral("%1.%2.%3 %4:%5:%6")
                 .arg(at(Field::Day))
                 .arg(at(Field::Month))
                 .arg(at(Field::Year))
                 .arg(at(Field::Hour))
                 .arg(at(Field::Minute))
                 .arg(at(Field::Second));
    const int scaleIndex = at(Field::ScaleCode);
    // Each code is compared with its table's size before the lookup; a code past the end leaves
    // that field unset and the rest of the record is still decoded.
    if (scaleIndex < Family::KostraScaleCount)
        r.scale = Family::Scale(deviceType, scaleIndex);
    if (const int pulse = at(Field::Pulse); pulse < Family::PulseWidthCount)
        r.dlit = Family::PulseWidth(pulse);
    if (const int averaging = at(Field::Averaging); averaging < Family::AveragingCodeCount)
        r.nakopl = Family::AveragingCount(averaging);
    r.ampl = at(Field::Gain);
    const int speedRaw = at(Field::VelocityCode);
    // Raw values up to 300 are hundredths, larger ones thousandths: 150 gives 1.5 and 1870 gives
    // 1.87.
    r.speed = speedText(speedRaw <= 300 ? speedRaw * 0.01 : speedRaw * 0.001);
    r.soglas = at(Field::Matching);
    r.zoomL = 0;
    r.memo = nameText(b, layout);
    r.startPlan = 0;
    return r;
}

// The four-digit year of a two-digit year byte, as the list form shows it.
int fullYear(int year)
{
    // 81 becomes 1981 and 80 becomes 2080. ListDateText splits the years at the same place, so the
    // two must change together or the check would judge another date than the one shown.
    return year > 80 ? 1900 + year : 2000 + year;
}

// Why a date and time read from a record do not exist, or nothing when they do.
std::optional<QString> dateTimeProblem(int day, int month, int year, int hour, int minute, int second)
{
    // Years above 99 are refused before the century is added: 120 would otherwise become 2020 and
    // pass. The full year matters for 29 February, which exists in 2024 but not in 2023.
    if (year > 99 || !QDate(fullYear(year), month, day).isValid())
        return QStringLiteral("дата %1.%2.%3 не существует").arg(day).arg(month).arg(year);
    if (!QTime(hour, minute, second).isValid())
        return QStringLiteral("время %1:%2:%3 не существует").arg(hour).arg(minute).arg(second);
    return std::nullopt;
}

} // namespace

bool IsRecordType(int deviceType)
{
    return Family::LayoutOf(deviceType) != nullptr;
}

qsizetype RecordSize(int deviceType)
{
    const RecordLayout *layout = Family::LayoutOf(deviceType);
    return layout ? layout->readBytes() : 0;
}

std::optional<TraceRecord> DecodeTrace(const QByteArray &bytes, int deviceType)
{
    // The type test has to come first: RecordSize is 0 for a type without a layout, so the length
    // test alone would let it through to a null layout.
    if (!IsRecordType(deviceType) || bytes.size() < RecordSize(deviceType))
        return std::nullopt;
    const bool varnel = Family::FamilyOf(deviceType) == Family::Kind::Varnel;
    TraceRecord r = varnel ? decodeVarnel(bytes, deviceType) : decodeKostra(bytes, deviceType);
    // Bytes beyond the layout are kept too, since only a minimum length is required.
    r.points = bytes;
    r.deviceType = Family::TypeName(deviceType);
    return r;
}

std::vector<InstrumentListRow> DecodeKostraList(const QByteArray &bytes, int deviceType)
{
    std::vector<InstrumentListRow> rows;
    if (Family::ListReadingOf(deviceType) != Family::ListReading::Entries)
        return rows;
    const RecordLayout &layout = Family::ListEntryLayout();
    // Whole-number division drops an incomplete entry at the end.
    const qsizetype count = bytes.size() / KostraListEntrySize;
    rows.reserve(size_t(count));
    for (qsizetype k = 0; k < count; ++k) {
        // Each entry is cut out on its own because the layout's offsets count from the start of an
        // entry.
        const QByteArray entry = bytes.mid(k * KostraListEntrySize, KostraListEntrySize);
        auto at = [&](Field f) { return value(entry, layout, f); };
        InstrumentListRow row;
        row.bankNum = at(Field::Bank);
        row.memo = nameText(entry, layout);
        if (const int index = at(Field::ScaleCode); index < Family::KostraScaleCount)
            row.scale = int(Family::Scale(deviceType, index));
        row.date = ListDateText(at(Field::Day), at(Field::Month), at(Field::Year), at(Field::Hour), at(Field::Minute));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<InstrumentListRow> DecodeVarnelSlot(const QByteArray &bytes, int deviceType, int position)
{
    if (Family::ListReadingOf(deviceType) != Family::ListReading::Slots)
        return std::nullopt;
    if (bytes.size() < RecordSize(deviceType))
        return std::nullopt;
    const int scaleCode = value(bytes, layoutOf(deviceType), Field::ScaleCode);
    // Only 0xFF marks an empty slot. Another code without a scale still gives a row, with its
    // scale left empty.
    if (scaleCode == 0xFF)
        return std::nullopt;
    InstrumentListRow row;
    row.bankNum = position;
    row.memo = varnelName(bytes, deviceType);
    row.scale = varnelScale(deviceType, scaleCode);
    row.date = varnelDate(bytes, deviceType);
    return row;
}

std::optional<QString> KostraListProblem(const QByteArray &bytes, int deviceType)
{
    if (Family::ListReadingOf(deviceType) != Family::ListReading::Entries)
        return std::nullopt;
    const RecordLayout &layout = Family::ListEntryLayout();
    // Maps each bank number to the index, from 0, of the entry that named it; messages add 1.
    QHash<int, qsizetype> entryOfBank;
    const qsizetype count = bytes.size() / KostraListEntrySize;
    for (qsizetype k = 0; k < count; ++k) {
        const QByteArray bytesOfEntry = bytes.mid(k * KostraListEntrySize, KostraListEntrySize);
        auto at = [&](Field f) { return value(bytesOfEntry, layout, f); };
        const QString entry = QStringLiteral("запись %1: ").arg(k + 1);
        if (const std::optional<QString> problem = dateTimeProblem(at(Field::Day), at(Field::Month), at(Field::Year),
                                                                   at(Field::Hour), at(Field::Minute), 0))
            return entry + *problem;
        const int bank = at(Field::Bank);
        // Looked up before the insertion below, or every entry would find itself. If entries 1 and
        // 3 both name bank 7, the reason is given for entry 3 and points back to entry 1.
        if (const auto earlier = entryOfBank.constFind(bank); earlier != entryOfBank.constEnd())
            return entry + QStringLiteral("рефлектограмма № %1 названа и в записи %2").arg(bank).arg(*earlier + 1);
        entryOfBank.insert(bank, k);
    }
    return std::nullopt;
}

std::optional<QString> VarnelSlotProblem(const QByteArray &bytes, int deviceType)
{
    if (Family::ListReadingOf(deviceType) != Family::ListReading::Slots)
        return std::nullopt;
    if (bytes.size() < RecordSize(deviceType))
        return std::nullopt;
    const RecordLayout &layout = layoutOf(deviceType);
    if (value(bytes, layout, Field::ScaleCode) == 0xFF)
        return std::nullopt;
    // A place the layout lacks (the time of a Varnel record) reads as 0.
    int digits[6] = {};
    // The order of kDateTime must match the arguments of dateTimeProblem, as the digits are passed
    // on by position.
    for (int i = 0; i < 6; ++i) {
        const Family::RecordField *field = layout.find(kDateTime[i]);
        if (!field)
            continue;
        const quint32 raw = Family::RawValue(bytes, *field);
        if (field->coding != Coding::PackedDecimal) {
            digits[i] = int(raw);
        } else if (const std::optional<int> decimal = Family::FromPackedDecimal(raw)) {
            // Decoded to the number the digits show, 0x23 to 23, so that both codings meet the
            // same date check.
            digits[i] = *decimal;
        } else {
            return QStringLiteral("дата и время записаны не цифрами");
        }
    }
    return dateTimeProblem(digits[0], digits[1], digits[2], digits[3], digits[4], digits[5]);
}

std::vector<KuTableEntry> DecodeKuTable(const QByteArray &bytes)
{
    std::vector<KuTableEntry> rows;
    const RecordLayout &layout = Family::KuEntryLayout();
    // A reply of 50 bytes holds two entries of 20; the last 10 bytes are ignored.
    const qsizetype count = bytes.size() / KuEntrySize;
    rows.reserve(size_t(count));
    for (qsizetype k = 0; k < count; ++k) {
        const QByteArray entry = bytes.mid(k * KuEntrySize, KuEntrySize);
        // The marker and number of an entry are not read: the rows follow the order of the image.
        // A raw 150 and a raw 1500 both give 1.5.
        const int raw = value(entry, layout, Field::Value);
        // The product is taken in double and rounded once, so that 1500 is stored as 1.5
        // and each value as the single nearest its decimal one.
        rows.push_back({nameText(entry, layout), float(raw * (raw < 1000 ? 0.01 : 0.001))});
    }
    return rows;
}

QString ListDateText(int day, int month, int year, int hour, int minute)
{
    // The year follows the prefix without padding, which is why single digits need "200": 5 gives
    // "2005", 24 gives "2024", 95 gives "1995". The other parts are not padded either.
    const char *century = year > 80 ? "19" : year >= 10 ? "20" : "200";
    return QStringLiteral("%1.%2.%3%4 %5:%6:0")
        .arg(day)
        .arg(month)
        .arg(QLatin1String(century))
        .arg(year)
        .arg(hour)
        .arg(minute);
}

} // namespace RecordDecoders
