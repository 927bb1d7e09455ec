/*
 * Builds what is sent to an instrument: the commands that ask for its lists and the byte image of
 * a velocity-factor table. It also words the reason a reflectogram cannot be written. What depends
 * on the device type is looked up in the Family tables. KuTableImage puts each value through
 * KuImageValue, which a caller can use beforehand to avoid the exception. No state is kept between
 * calls.
 */
#include "LinkRequests.h"
#include "CodePages.h"
#include "CommandList.h"
#include "FamilyTables.h"

#include <cmath>
#include <stdexcept>

namespace LinkRequests {

namespace {

// The smallest record each type's instrument takes: the data of its frame in frame
// mode, otherwise the fields of its record (of a Kostra record for a type without).
qsizetype minimumRecord(int deviceType)
{
    const int frame = Family::FrameLength(deviceType);
    if (frame > 0)
        return frame - 1;
    const Family::RecordLayout *layout = Family::LayoutOf(deviceType);
    // The Kostra V1 entry must stay in the family table: the fallback is dereferenced as it is.
    return (layout ? layout : Family::LayoutOf(Family::KostraV1))->readBytes();
}

// The name in the ANSI code page, cut or filled with blanks to `width` bytes.
QByteArray kuName(const QString &name, int width)
{
    return CodePages::Encode(name, CodePages::Page::Ansi1251).leftJustified(width, ' ', true);
}

} // namespace

QStringList ListReadCommands(int deviceType)
{
    QStringList commands;
    switch (Family::ListReadingOf(deviceType)) {
    case Family::ListReading::Slots:
        for (int slot = 0; slot < Family::ListSlots; ++slot)
            commands << MakeCommand(0x02, 0x04, slot, deviceType);
        break;
    case Family::ListReading::Entries:
        // The table's command is queued before the list's, so replies taken in command order bring
        // the table first.
        if (Family::HasKuTable(deviceType))
            commands << MakeCommand(0x02, 0x02, 0, deviceType);
        commands << MakeCommand(0x02, 0x04, 0, deviceType);
        break;
    case Family::ListReading::None:
        break;
    }
    return commands;
}

std::optional<QString> TraceWriteProblem(qint64 bankNum, qsizetype recordSize, int deviceType)
{
    if (bankNum < 0 || bankNum > 255)
        return QStringLiteral("номер рефл. %1 не помещается в команду прибора (0-255)").arg(bankNum);
    if (recordSize < minimumRecord(deviceType))
        return QStringLiteral("в записи %1 байт данных, прибор принимает не меньше %2")
            .arg(recordSize)
            .arg(minimumRecord(deviceType));
    return std::nullopt;
}

std::optional<int> KuImageValue(double value)
{
    const double scaled = std::round(value * 1000);
    // NaN needs its own test: it compares false with both bounds and would reach the int
    // conversion, which is undefined for it. 1.87 gives 1870; 65.535 gives 65535 and fits, 65.536
    // does not.
    if (!std::isfinite(scaled) || scaled < 0 || scaled > 0xFFFF)
        return std::nullopt;
    return int(scaled);
}

QByteArray KuTableImage(const std::vector<KuTableEntry> &entries)
{
    const Family::RecordLayout &layout = Family::KuEntryLayout();
    QByteArray image(qsizetype(entries.size()) * layout.blockBytes, '\0');
    for (size_t k = 0; k < entries.size(); ++k) {
        const std::optional<int> value = KuImageValue(entries[k].value);
        if (!value)
            throw std::invalid_argument("velocity factor does not fit the table image");
        QByteArray entry(layout.blockBytes, '\0');
        Family::PutNumber(entry, layout, Family::Field::Marker, 2);
        Family::PutNumber(entry, layout, Family::Field::Number, qint64(k) + 1);
        // The name leaves the field's last byte zero.
        const Family::RecordField &name = layout.at(Family::Field::Name);
        // kuName returns exactly as many bytes as are replaced; another length would shift the
        // value field behind the name.
        entry.replace(name.offset, name.size - 1, kuName(entries[k].name, name.size - 1));
        Family::PutNumber(entry, layout, Family::Field::Value, *value);
        image.replace(qsizetype(k) * layout.blockBytes, layout.blockBytes, entry);
    }
    return image;
}

} // namespace LinkRequests
