#include "RecordDecoders.h"
#include "CodePages.h"
#include "FamilyTables.h"
#include "NumberText.h"

#include <QDate>
#include <QHash>
#include <QTime>


namespace RecordDecoders {

namespace {

// Callers check the length first; these only read.
int u8(const QByteArray &b, qsizetype at)
{
    return quint8(b[at]);
}

int u16(const QByteArray &b, qsizetype at)
{
    return u8(b, at) | u8(b, at + 1) << 8;
}

qint64 u24(const QByteArray &b, qsizetype at)
{
    return qint64(u16(b, at)) | qint64(u8(b, at + 2)) << 16;
}

// A name field of `width` bytes, ended by a zero byte when shorter.
QByteArray zeroEnded(const QByteArray &b, qsizetype at, qsizetype width)
{
    const QByteArray field = b.mid(at, width);
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

// The instruments' own names are ANSI-page bytes, which the program shows as they are.
QString fromAnsi(const QByteArray &bytes)
{
    return CodePages::Decode(bytes, CodePages::Page::Ansi1251);
}

QString speedText(double speed)
{
    return NumberText::formatFixed(speed, 4, 3);
}

// The Varnel-2 record is the Varnel one with 20 more bytes in front of its
// parameters (the first 256 samples, then the time of day).
struct VarnelLayout {
    qsizetype size;
    qsizetype base;
};

VarnelLayout varnelLayout(int deviceType)
{
    return deviceType == 2 ? VarnelLayout{Varnel2RecordSize, 20} : VarnelLayout{VarnelRecordSize, 0};
}

std::optional<int> varnelScale(int deviceType, int code)
{
    if (code >= Family::VarnelScaleCount)
        return std::nullopt;
    return int(Family::Scale(deviceType, code));
}

QString varnelDate(const QByteArray &b, int deviceType)
{
    const qsizetype at = varnelLayout(deviceType).base + 246;
    if (deviceType != 2)
        return QStringLiteral("%1.%2.%3 0:0:0").arg(u8(b, at)).arg(u8(b, at + 1)).arg(u8(b, at + 2));
    // Packed decimal digits: two hexadecimal digits show them with their leading zero.
    auto hex = [&b](qsizetype i) { return QStringLiteral("%1").arg(u8(b, i), 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("%1.%2.%3 %4:%5:%6").arg(hex(at), hex(at + 1), hex(at + 2), hex(258), hex(257), hex(256));
}

QString varnelName(const QByteArray &b, int deviceType)
{
    if (deviceType != 2)
        return QString(38, QLatin1Char(' '));
    const QString name = CodePages::FromOem(zeroEnded(b, 281, 38));
    return name.isEmpty() ? QStringLiteral(" ") : name;
}

TraceRow decodeVarnel(const QByteArray &b, int deviceType)
{
    const qsizetype base = varnelLayout(deviceType).base;
    const int scaleCode = u8(b, base + 250);
    const bool v3 = deviceType == 0;
    TraceRow r;
    r.date = varnelDate(b, deviceType);
    r.scale = varnelScale(deviceType, scaleCode);
    r.dlit = v3 ? 10 : (u16(b, base + 242) + 1) * 10;
    r.nakopl = v3 ? 1 : u8(b, base + 239);
    r.ampl = v3 ? u8(b, base + 249) : u8(b, base + 249) * 156 / 256;
    const int speedCode = u8(b, base + 252);
    if (speedCode != 0) {
        r.speed = speedText(150.0 / speedCode);
        // The start is worked out from the velocity factor as stored, with three decimals.
        r.startPlan = float(NumberText::strToFloat(r.speed) * double(u24(b, base + 253)) * 2 / 3 * 0.01);
    }
    r.soglas = u8(b, base + 245) / 4;
    // A scale code without an entry has no magnification to record either.
    const bool magnified = (u8(b, base + 251) & 2) != 0 && scaleCode < Family::VarnelScaleCount;
    r.zoomL = magnified ? Family::VarnelZoomFactor(scaleCode) : Family::VarnelZoomFactor(0);
    r.memo = varnelName(b, deviceType);
    return r;
}

TraceRow decodeKostra(const QByteArray &b, int deviceType)
{
    TraceRow r;
    r.bankNum = u16(b, 4);
    r.date = QStringLiteral("%1.%2.%3 %4:%5:%6")
                 .arg(u8(b, 132))
                 .arg(u8(b, 133))
                 .arg(u8(b, 134))
                 .arg(u8(b, 135))
                 .arg(u8(b, 136))
                 .arg(u8(b, 137));
    const int scaleIndex = u8(b, 112);
    if (scaleIndex < Family::KostraScaleCount)
        r.scale = Family::Scale(deviceType, scaleIndex);
    if (const int pulse = u8(b, 111); pulse < Family::PulseWidthCount)
        r.dlit = Family::PulseWidth(pulse);
    if (const int averaging = u8(b, 115); averaging < Family::AveragingCodeCount)
        r.nakopl = Family::AveragingCount(averaging);
    r.ampl = u16(b, 116);
    const int speedRaw = u16(b, 122);
    r.speed = speedText(speedRaw <= 300 ? speedRaw * 0.01 : speedRaw * 0.001);
    r.soglas = u16(b, 120);
    r.zoomL = 0;
    r.memo = fromAnsi(zeroEnded(b, 30, 13));
    r.startPlan = 0;
    return r;
}

// The four-digit year of a two-digit year byte, as the list form shows it.
int fullYear(int year)
{
    return year > 80 ? 1900 + year : 2000 + year;
}

// Why a date and time read from a record do not exist, or nothing when they do.
std::optional<QString> dateTimeProblem(int day, int month, int year, int hour, int minute, int second)
{
    if (year > 99 || !QDate(fullYear(year), month, day).isValid())
        return QStringLiteral("дата %1.%2.%3 не существует").arg(day).arg(month).arg(year);
    if (!QTime(hour, minute, second).isValid())
        return QStringLiteral("время %1:%2:%3 не существует").arg(hour).arg(minute).arg(second);
    return std::nullopt;
}

// Two packed decimal digits, or nothing when a digit is not one.
std::optional<int> packedDecimal(int byte)
{
    if ((byte >> 4) > 9 || (byte & 0x0F) > 9)
        return std::nullopt;
    return (byte >> 4) * 10 + (byte & 0x0F);
}

} // namespace

bool IsRecordType(int deviceType)
{
    const std::optional<Family::Kind> family = Family::FamilyOf(deviceType);
    return family == Family::Kind::Varnel || family == Family::Kind::Kostra;
}

qsizetype RecordSize(int deviceType)
{
    const bool varnel = Family::FamilyOf(deviceType) == Family::Kind::Varnel;
    return varnel ? varnelLayout(deviceType).size : KostraRecordSize;
}

std::optional<TraceRow> DecodeTrace(const QByteArray &bytes, int deviceType)
{
    if (!IsRecordType(deviceType) || bytes.size() < RecordSize(deviceType))
        return std::nullopt;
    const bool varnel = Family::FamilyOf(deviceType) == Family::Kind::Varnel;
    TraceRow r = varnel ? decodeVarnel(bytes, deviceType) : decodeKostra(bytes, deviceType);
    r.points = bytes;
    r.deviceType = Family::TypeName(deviceType);
    return r;
}

std::vector<ListRow> DecodeKostraList(const QByteArray &bytes, int deviceType)
{
    std::vector<ListRow> rows;
    if (Family::FamilyOf(deviceType) != Family::Kind::Kostra)
        return rows;
    const qsizetype count = bytes.size() / KostraListEntrySize;
    rows.reserve(size_t(count));
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype at = k * KostraListEntrySize;
        ListRow row;
        row.bankNum = u8(bytes, at + 1);
        row.memo = fromAnsi(zeroEnded(bytes, at + 2, 41));
        if (const int index = u8(bytes, at + 46); index < Family::KostraScaleCount)
            row.scale = int(Family::Scale(deviceType, index));
        row.date = ListDateText(u8(bytes, at + 48), u8(bytes, at + 49), u8(bytes, at + 50), u8(bytes, at + 51),
                                u8(bytes, at + 52));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<ListRow> DecodeVarnelSlot(const QByteArray &bytes, int deviceType, int position)
{
    if (Family::FamilyOf(deviceType) != Family::Kind::Varnel)
        return std::nullopt;
    const VarnelLayout layout = varnelLayout(deviceType);
    if (bytes.size() < layout.size)
        return std::nullopt;
    const int scaleCode = u8(bytes, layout.base + 250);
    if (scaleCode == 0xFF)
        return std::nullopt;
    ListRow row;
    row.bankNum = position;
    row.memo = varnelName(bytes, deviceType);
    row.scale = varnelScale(deviceType, scaleCode);
    row.date = varnelDate(bytes, deviceType);
    return row;
}

std::optional<QString> KostraListProblem(const QByteArray &bytes, int deviceType)
{
    if (Family::FamilyOf(deviceType) != Family::Kind::Kostra)
        return std::nullopt;
    QHash<int, qsizetype> entryOfBank;
    const qsizetype count = bytes.size() / KostraListEntrySize;
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype at = k * KostraListEntrySize;
        const QString entry = QStringLiteral("запись %1: ").arg(k + 1);
        if (const std::optional<QString> problem = dateTimeProblem(u8(bytes, at + 48), u8(bytes, at + 49),
                                                                   u8(bytes, at + 50), u8(bytes, at + 51),
                                                                   u8(bytes, at + 52), 0))
            return entry + *problem;
        const int bank = u8(bytes, at + 1);
        if (const auto earlier = entryOfBank.constFind(bank); earlier != entryOfBank.constEnd())
            return entry + QStringLiteral("рефлектограмма № %1 названа и в записи %2").arg(bank).arg(*earlier + 1);
        entryOfBank.insert(bank, k);
    }
    return std::nullopt;
}

std::optional<QString> VarnelSlotProblem(const QByteArray &bytes, int deviceType)
{
    if (Family::FamilyOf(deviceType) != Family::Kind::Varnel)
        return std::nullopt;
    const VarnelLayout layout = varnelLayout(deviceType);
    if (bytes.size() < layout.size)
        return std::nullopt;
    const int scaleCode = u8(bytes, layout.base + 250);
    if (scaleCode == 0xFF)
        return std::nullopt;
    const qsizetype at = layout.base + 246;
    if (deviceType != 2)
        return dateTimeProblem(u8(bytes, at), u8(bytes, at + 1), u8(bytes, at + 2), 0, 0, 0);
    std::optional<int> digits[6];
    const qsizetype places[6] = {at, at + 1, at + 2, 258, 257, 256};
    for (int i = 0; i < 6; ++i)
        if (!(digits[i] = packedDecimal(u8(bytes, places[i]))))
            return QStringLiteral("дата и время записаны не цифрами");
    return dateTimeProblem(*digits[0], *digits[1], *digits[2], *digits[3], *digits[4], *digits[5]);
}

std::vector<KuRow> DecodeKuTable(const QByteArray &bytes)
{
    std::vector<KuRow> rows;
    const qsizetype count = bytes.size() / KuEntrySize;
    rows.reserve(size_t(count));
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype at = k * KuEntrySize;
        const int raw = u16(bytes, at + 18);
        // The product is taken in double and rounded once, so that 1500 is stored as 1.5
        // and each value as the single nearest its decimal one.
        rows.push_back({fromAnsi(zeroEnded(bytes, at + 2, 13)), float(raw * (raw < 1000 ? 0.01 : 0.001))});
    }
    return rows;
}

QString ListDateText(int day, int month, int year, int hour, int minute)
{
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
