#include "ExecutionCom.h"
#include "DatabaseError.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "Messages.h"
#include "PartialStore.h"
#include "RecordDecoders.h"

namespace {

using namespace RecordDecoders;

const QByteArray &bytesOf(const dynamicArr *data)
{
    static const QByteArray none;
    return data ? data->bytes : none;
}

// A read of object `object`: 1 a trace, 2 the velocity-factor table, 4 the list.
bool isRead(const CommandFields &f, int object)
{
    return f.valid && f.codeCmd == 0x02 && f.codeObj == object;
}

// The whole number the old-version import attached, else the command's low byte.
int bankOf(const CommandFields &f, const dynamicArr *data)
{
    return data && data->bankNum ? *data->bankNum : f.bankNum;
}

} // namespace

void TExecutionCom::Run(const std::function<void(int position)> &traceDone)
{
    if (commands.isEmpty())
        return;
    // The list is checked whole before any of it is stored: a Varnel list comes in
    // one reply per slot.
    const std::optional<QString> badList = listProblem();
    int traceReads = 0;
    int stored = 0;
    int storing = -1; // the trace read whose trace is being stored
    QStringList notStored;
    for (int i = 0; i < commands.count(); ++i) {
        const CommandFields f = ParseCommand(commands[i]);
        if (!f.valid)
            continue; // not a command of ours: nothing to store
        try {
            switch (f.codeCmd << 8 | f.codeObj) {
            case 0x0201:
                ++traceReads;
                storing = i;
                if (!StoreTrace(i, commands.object(i))) {
                    notStored << traceName(i)
                                     + (bytesOf(commands.object(i)).isEmpty()
                                            ? QStringLiteral(" (прибор не передал её)")
                                            : QStringLiteral(" (ответ прибора короче записи)"));
                    break;
                }
                ++stored;
                storing = -1;
                if (traceDone)
                    traceDone(i);
                break;
            case 0x0301:
                if (traceDone)
                    traceDone(i);
                break;
            case 0x0202:
                StoreKuTable(i, commands.object(i));
                break;
            case 0x0204:
                if (!badList)
                    StoreTraceList(i, commands.object(i));
                break;
            default:
                break; // the other writes and the imports bring nothing back
            }
        } catch (const DatabaseError &e) {
            if (storing == i)
                notStored << traceName(i);
            for (int rest = i + 1; rest < commands.count(); ++rest)
                if (isRead(ParseCommand(commands[rest]), 0x01)) {
                    ++traceReads;
                    notStored << traceName(rest);
                }
            // The lists show what was stored before the error; an error of their
            // opening must not hide the one that stopped the run.
            try {
                DataModule1->reopenTraces();
            } catch (const DatabaseError &) {
            }
            if (traceReads == 0)
                throw;
            e.rethrowWith(PartialStore::Text(stored, traceReads, notStored)
                          + QStringLiteral("\nЗапись остановлена ошибкой базы данных: ") + e.message());
        }
    }
    DataModule1->reopenTraces();
    if (badList)
        Messages::warning(QStringLiteral("Список рефлектограмм прибора не сохранён: ответ прибора не похож на список "
                                         "(%1). Прочитайте список ещё раз кнопкой «Обновить».")
                              .arg(*badList));
    if (stored < traceReads)
        Messages::warning(PartialStore::Text(stored, traceReads, notStored));
}

std::optional<QString> TExecutionCom::listProblem() const
{
    for (int i = 0; i < commands.count(); ++i) {
        const CommandFields f = ParseCommand(commands[i]);
        if (!isRead(f, 0x04))
            continue;
        const QByteArray &bytes = bytesOf(commands.object(i));
        if (Family::ListReadingOf(f.devType) == Family::ListReading::Entries) {
            if (std::optional<QString> problem = KostraListProblem(bytes, f.devType))
                return problem;
        } else if (std::optional<QString> problem = VarnelSlotProblem(bytes, f.devType)) {
            return QStringLiteral("ячейка %1: %2").arg(f.bankNum).arg(*problem);
        }
    }
    return std::nullopt;
}

QString TExecutionCom::traceName(int position) const
{
    const CommandFields f = ParseCommand(commands[position]);
    const dynamicArr *data = commands.object(position);
    int bankNum = bankOf(f, data);
    if (IsRecordType(f.devType))
        if (const std::optional<TraceRecord> row = DecodeTrace(bytesOf(data), f.devType); row && row->bankNum)
            bankNum = *row->bankNum;
    return QStringLiteral("№ рефл. %1").arg(bankNum);
}

bool TExecutionCom::StoreTrace(int position, const dynamicArr *data)
{
    const CommandFields f = ParseCommand(commands[position]);
    // A type that sends no records leaves the row with its numbers only.
    TraceRecord record;
    if (IsRecordType(f.devType)) {
        std::optional<TraceRecord> row = DecodeTrace(bytesOf(data), f.devType);
        if (!row)
            return false; // too short for its layout, as a "nothing to send" reply is
        record = std::move(*row);
    }
    // A Kostra record names its bank itself.
    if (!record.bankNum)
        record.bankNum = bankOf(f, data);
    TDataModule1 &dm = *DataModule1;
    SuspendedDisplay suspended(dm.t_master2);
    dm.appendTrace(record);
    return true;
}

void TExecutionCom::StoreTraceList(int position, const dynamicArr *data)
{
    const CommandFields f = ParseCommand(commands[position]);
    if (Family::ListReadingOf(f.devType) == Family::ListReading::Entries) {
        DataModule1->replaceInstrumentList(DecodeKostraList(bytesOf(data), f.devType));
        return;
    }
    // The Varnel family is read slot by slot, one command each, in slot order: a
    // slot's number is its read's place among the list reads, so write commands
    // queued before them do not shift it.
    int slotNumber = 0;
    for (int i = 0; i < position; ++i) {
        if (isRead(ParseCommand(commands[i]), 0x04))
            ++slotNumber;
    }
    if (const std::optional<InstrumentListRow> slot = DecodeVarnelSlot(bytesOf(data), f.devType, slotNumber))
        DataModule1->appendInstrumentListRow(*slot);
}

void TExecutionCom::StoreKuTable(int, const dynamicArr *data)
{
    DataModule1->replaceKuTable(DecodeKuTable(bytesOf(data)));
}
