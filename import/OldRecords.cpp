#include "OldRecords.h"
#include "CodePages.h"
#include "CommandList.h"
#include "FamilyTables.h"
#include "RecordDecoders.h"


namespace OldRecords {
namespace {

// Reads the columns of one record; the first failure is kept as the reason.
class Reader
{
public:
    // Keeps a reference to the record and the bare pointer, so both must outlive the reader. The
    // pointer may be null when nobody wants the reason.
    Reader(const Record &record, QString *problem) : m_record(record), m_problem(problem) {}

    // The column's whole number; an empty value reads as 0, as the old versions read it.
    std::optional<qint64> integer(const QString &name)
    {
        const int column = columnOf(name);
        // A missing column fails the record, unlike an empty value, which is read as 0 below.
        if (column < 0)
            return std::nullopt;
        return m_record.master.integer(m_record.row, column).value_or(0);
    }

    // Has no default as integer() has: an empty or unreadable date is a failure, and the reason
    // quotes the column's text.
    std::optional<QDateTime> date()
    {
        const int column = columnOf(QStringLiteral("DATE"));
        if (column < 0)
            return std::nullopt;
        const std::optional<QDateTime> d = m_record.master.dateTime(m_record.row, column);
        if (!d)
            fail(QStringLiteral("не читается дата «%1»").arg(m_record.master.text(m_record.row, column)));
        return d;
    }

    std::optional<QString> text(const QString &name)
    {
        const int column = columnOf(name);
        if (column < 0)
            return std::nullopt;
        return m_record.master.text(m_record.row, column);
    }

    std::optional<QByteArray> bytes(const QString &name)
    {
        const int column = columnOf(name);
        if (column < 0)
            return std::nullopt;
        return m_record.master.bytes(m_record.row, column);
    }

    // Writes the first `limit` detail rows of the record (all when negative) into the
    // block at their sample indices.
    bool samples(QByteArray &block, int limit)
    {
        const std::optional<qint64> recId = integer(QStringLiteral("REC_ID"));
        if (!recId)
            return false;
        const OldTable *detail = m_record.detail;
        if (!detail)
            return fail(QStringLiteral("нет таблицы отсчетов"));
        const int keyColumn = detail->columnIndex(QStringLiteral("REC_ID"));
        const int indexColumn = detail->columnIndex(QStringLiteral("POINT_NUM"));
        const int valueColumn = detail->columnIndex(QStringLiteral("Y"));
        if (keyColumn < 0 || indexColumn < 0 || valueColumn < 0)
            return fail(QStringLiteral("в таблице отсчетов нет столбца REC_ID, POINT_NUM или Y"));
        const std::vector<int> &rows = detail->rowsWithKey(keyColumn, *recId);
        // The limit counts rows, not sample indices: with a limit of 100 and 256 rows, the first
        // 100 that rowsWithKey lists are taken, whatever their POINT_NUM.
        const size_t count = limit < 0 ? rows.size() : qMin(rows.size(), size_t(limit));
        for (size_t i = 0; i < count; ++i) {
            // An empty POINT_NUM becomes -1 and so fails the range check, while an empty Y is
            // stored as 0. The check is against the whole block, so an index may also fall on
            // parameter bytes.
            const qint64 index = detail->integer(rows[i], indexColumn).value_or(-1);
            if (index < 0 || index >= block.size())
                return fail(QStringLiteral("номер отсчета %1 вне блока").arg(index));
            // Only the low byte is kept: 200 is stored as 0xC8.
            block[qsizetype(index)] = char(detail->integer(rows[i], valueColumn).value_or(0));
        }
        return true;
    }

    // Returns false so that a caller can record the reason and leave in one statement. Later
    // reasons are dropped, since the first one is the cause.
    bool fail(const QString &reason)
    {
        if (m_problem && m_problem->isEmpty())
            *m_problem = reason;
        return false;
    }

private:
    int columnOf(const QString &name)
    {
        const int column = m_record.master.columnIndex(name);
        if (column < 0)
            fail(QStringLiteral("нет столбца %1").arg(name));
        return column;
    }

    const Record &m_record;
    QString *m_problem;
};

using Family::Field;
using Family::RecordLayout;

using Family::PutNumber;

// A field of several bytes from old columns of one byte each, least significant first.
quint32 bytesOf(std::initializer_list<qint64> bytes)
{
    quint32 raw = 0;
    int shift = 0;
    for (const qint64 b : bytes) {
        raw |= quint32(b & 0xFF) << shift;
        shift += 8;
    }
    return raw;
}

// The two-digit year of the instruments; nothing outside 1900..2099.
std::optional<int> twoDigitYear(const QDate &date)
{
    // The century is lost: 1998 gives 98, but 1905 and 2005 both give 5.
    const int year = date.year();
    if (year < 1900 || year > 2099)
        return std::nullopt;
    return year < 2000 ? year - 1900 : year - 2000;
}

// The parameters every Varnel-family record keeps behind its samples.
bool writeParameters(QByteArray &block, Reader &r, int deviceType)
{
    const auto soglas = r.integer(QStringLiteral("SOGLAS"));
    const auto ampl = r.integer(QStringLiteral("AMPL"));
    const auto scale = r.integer(QStringLiteral("SCALE"));
    const auto dm = r.integer(QStringLiteral("DM"));
    const auto speed = r.integer(QStringLiteral("SPEED"));
    const auto l = r.integer(QStringLiteral("L"));
    const auto m = r.integer(QStringLiteral("M"));
    const auto h = r.integer(QStringLiteral("H"));
    if (!soglas || !ampl || !scale || !dm || !speed || !l || !m || !h)
        return false;
    const RecordLayout &layout = *Family::LayoutOf(deviceType);
    PutNumber(block, layout, Field::Matching, *soglas * 4);
    PutNumber(block, layout, Field::Gain, Family::GainIn256ths(deviceType) ? *ampl * 256 / 156 + 1 : *ampl);
    PutNumber(block, layout, Field::ScaleCode, ScaleIndex(*scale, deviceType));
    PutNumber(block, layout, Field::Magnifier, *dm);
    PutNumber(block, layout, Field::VelocityCode, *speed);
    Family::PutRaw(block, layout.at(Field::Start), bytesOf({*l, *m, *h}));
    return true;
}

// Averaging, pulse address, pulse width and shift, which Varnel ver.3 does not record.
bool writeAcquisition(QByteArray &block, Reader &r, int deviceType)
{
    const auto nakopl = r.integer(QStringLiteral("NAKOPL"));
    const auto dlitLb = r.integer(QStringLiteral("DLITADR_LB"));
    const auto dlitHb = r.integer(QStringLiteral("DLITADR_HB"));
    const auto lb = r.integer(QStringLiteral("LB"));
    const auto hb = r.integer(QStringLiteral("HB"));
    const auto sdvig = r.integer(QStringLiteral("SDVIG"));
    if (!nakopl || !dlitLb || !dlitHb || !lb || !hb || !sdvig)
        return false;
    const RecordLayout &layout = *Family::LayoutOf(deviceType);
    PutNumber(block, layout, Field::Averaging, *nakopl);
    Family::PutRaw(block, layout.at(Field::PulseAddress), bytesOf({*dlitLb, *dlitHb}));
    Family::PutRaw(block, layout.at(Field::Pulse), bytesOf({*lb, *hb}));
    PutNumber(block, layout, Field::Shift, *sdvig);
    return true;
}

// The record's date, and its time where the layout keeps one.
bool writeDate(QByteArray &block, Reader &r, const QDateTime &date, int deviceType)
{
    const std::optional<int> year = twoDigitYear(date.date());
    if (!year)
        return r.fail(QStringLiteral("год %1 вне 1900–2099").arg(date.date().year()));
    const RecordLayout &layout = *Family::LayoutOf(deviceType);
    if (layout.find(Field::Hour)) {
        PutNumber(block, layout, Field::Second, date.time().second());
        PutNumber(block, layout, Field::Minute, date.time().minute());
        PutNumber(block, layout, Field::Hour, date.time().hour());
    }
    PutNumber(block, layout, Field::Day, date.date().day());
    PutNumber(block, layout, Field::Month, date.date().month());
    PutNumber(block, layout, Field::Year, *year);
    return true;
}

// A Varnel-family block: the first `samples` detail rows (all when negative), the
// acquisition where the type records it, the parameters, and, for a dated record, the
// date, the time and the name where the layout keeps them.
std::optional<QByteArray> varnelBlock(Reader &r, int deviceType, int samples, bool dated)
{
    const RecordLayout &layout = *Family::LayoutOf(deviceType);
    QByteArray block(layout.blockBytes, '\x01');
    if (!r.samples(block, samples))
        return std::nullopt;
    if (Family::RecordsAcquisition(deviceType) && !writeAcquisition(block, r, deviceType))
        return std::nullopt;
    if (!writeParameters(block, r, deviceType))
        return std::nullopt;
    if (!dated)
        return block;
    const Family::RecordField *name = layout.find(Field::Name);
    const std::optional<QDateTime> date = r.date();
    const std::optional<QString> memo = name ? r.text(QStringLiteral("MEMO")) : QString();
    if (!date || !memo || !writeDate(block, r, *date, deviceType))
        return std::nullopt;
    if (name) {
        // The old versions kept longer names than the instrument shows; the block has room for them.
        const QByteArray bytes = CodePages::Encode(memo->left(MemoCharacters), CodePages::Page::Oem866) + '\0';
        block.replace(name->offset, bytes.size(), bytes);
    }
    return block;
}

// What the old versions kept of each type they stored: Varnel ver.3 without date or
// acquisition (version 1.0), ver.4 with every sample it has, Varnel-2 with its first
// screen of samples, as ver.3; a Kostra record whole, as POINTS.
struct OldType {
    Family::Type type;
    bool everySample;
    bool dated;
};
constexpr OldType kOldTypes[] = {
    {Family::VarnelV3, false, false},
    {Family::VarnelV4, true, true},
    {Family::Varnel2V5, false, true},
    {Family::KostraV1, false, false},
};

// The type's pair: its index in two hexadecimal digits, as the command carries it.
QString pairOf(Family::Type type)
{
    return QStringLiteral("%1").arg(int(type), 2, 16, QLatin1Char('0')).toUpper();
}

const OldType *oldType(const QString &pair)
{
    for (const OldType &t : kOldTypes) {
        if (pair == pairOf(t.type))
            return &t;
    }
    return nullptr;
}

// A Kostra record carries its own number and is stored from POINTS as it is.
bool storedWhole(const QString &pair)
{
    const OldType *t = oldType(pair);
    return t && Family::FamilyOf(t->type) == Family::Kind::Kostra;
}

} // namespace

int ScaleIndex(qint64 scale, int deviceType)
{
    for (int code = 0; code < Family::VarnelScaleCount; ++code)
        if (Family::Scale(deviceType, code) == double(scale))
            return code;
    return Family::VarnelScaleCount;
}

std::optional<QString> RecordType(int version, const Record &record, QString *problem)
{
    if (version == Access30 || version == Unknown)
        return pairOf(Family::KostraV1);
    if (!record.master.hasColumn(QStringLiteral("DLIT")))
        return pairOf(Family::VarnelV3);
    Reader r(record, problem);
    const std::optional<QDateTime> date = r.date();
    if (!date)
        return std::nullopt;
    if (date->time() != QTime(0, 0))
        return pairOf(Family::Varnel2V5);
    const std::optional<qint64> lb = r.integer(QStringLiteral("LB"));
    const std::optional<qint64> hb = r.integer(QStringLiteral("HB"));
    if (!lb || !hb)
        return std::nullopt;
    return pairOf(*lb + *hb <= 0 ? Family::VarnelV3 : Family::VarnelV4);
}

std::optional<QByteArray> BuildBlock(const QString &type, const Record &record, QString *problem)
{
    Reader r(record, problem);
    const OldType *t = oldType(type);
    if (!t) {
        r.fail(QStringLiteral("неизвестный тип записи %1").arg(type));
        return std::nullopt;
    }
    if (storedWhole(type))
        return r.bytes(QStringLiteral("POINTS"));
    return varnelBlock(r, t->type, t->everySample ? -1 : Family::PointsPerScreen(t->type), t->dated);
}

QString RecordCommand(const QString &objectPair, qint64 bankNum, const QString &type)
{
    return MakeCommand(2, objectPair.toInt(nullptr, 16), storedWhole(type) ? 1 : int(bankNum & 0xFF),
                       type.toInt(nullptr, 16));
}

Outcome ConvertAll(int version, const OldTable &master, const OldTable *detail, const QString &objectPair,
                   CommandList &list, const std::function<void(int done)> &progress)
{
    Outcome outcome;
    const int bankColumn = master.columnIndex(QStringLiteral("BANK_NUM"));
    const int rows = master.rowCount();
    for (int row = 0; row < rows; ++row) {
        const Record record{master, row, detail};
        const std::optional<QString> type = RecordType(version, record);
        std::optional<QByteArray> block = type ? BuildBlock(*type, record) : std::nullopt;
        // A block too short for its record (a version 3.0 POINTS cut short) would be
        // stored as nothing: it counts as skipped, not as imported.
        if (block && block->size() < RecordDecoders::RecordSize(oldType(*type)->type))
            block.reset();
        if (block && (bankColumn >= 0 || storedWhole(*type))) {
            auto data = std::make_unique<dynamicArr>();
            data->bytes = std::move(*block);
            const qint64 bank = bankColumn >= 0 ? master.integer(row, bankColumn).value_or(0) : 0;
            // The command string has room for the low byte only; the trace keeps the whole number.
            if (!storedWhole(*type))
                data->bankNum = int(bank);
            list.append(RecordCommand(objectPair, bank, *type), std::move(data));
            ++outcome.converted;
        } else {
            ++outcome.skipped;
        }
        if (progress)
            progress(row + 1);
    }
    return outcome;
}

// The skipped part is added only when there is something to tell.
QString ProgressText(int done, int total, int skipped)
{
    QString text = QStringLiteral("Обработано %1 записей из %2").arg(done).arg(total);
    if (skipped > 0)
        text += QStringLiteral(", пропущено %1").arg(skipped);
    return text;
}

} // namespace OldRecords
