#include "ExecutionCom.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "RecordDecoders.h"

namespace {

using namespace RecordDecoders;

// The decoded columns of a reflectogram record, under bank number `bankNum`.
TraceRecord traceRecordOf(const TraceRow &r, int bankNum)
{
    TraceRecord record;
    record.bankNum = bankNum;
    record.date = r.date;
    record.scale = r.scale;
    record.dlit = r.dlit;
    record.nakopl = r.nakopl;
    record.ampl = r.ampl;
    record.speed = r.speed;
    record.soglas = r.soglas;
    record.zoomL = r.zoomL;
    record.memo = r.memo;
    record.points = r.points;
    record.deviceType = r.deviceType;
    record.startPlan = r.startPlan;
    return record;
}

InstrumentListRow listRowOf(const ListRow &row)
{
    return InstrumentListRow{row.bankNum, row.memo, row.scale, row.date};
}

const QByteArray &bytesOf(const dynamicArr *data)
{
    static const QByteArray none;
    return data ? data->bytes : none;
}

} // namespace

void TExecutionCom::Run()
{
    if (commands.isEmpty())
        return;
    for (int i = 0; i < commands.count(); ++i) {
        const CommandFields f = ParseCommand(commands[i]);
        if (!f.valid)
            continue; // not a command of ours: nothing to store
        switch (f.codeCmd << 8 | f.codeObj) {
        case 0x0201:
            StoreTrace(i, commands.object(i));
            break;
        case 0x0202:
            StoreKuTable(i, commands.object(i));
            break;
        case 0x0204:
            StoreTraceList(i, commands.object(i));
            break;
        default:
            break; // writes and imports bring nothing back
        }
    }
    DataModule1->reopenTraces();
}

void TExecutionCom::StoreTrace(int position, const dynamicArr *data)
{
    const CommandFields f = ParseCommand(commands[position]);
    std::optional<TraceRow> row;
    if (IsRecordType(f.devType)) {
        row = DecodeTrace(bytesOf(data), f.devType);
        if (!row)
            return; // too short for its layout, as a "nothing to send" reply is
    }
    // The whole number the old-version import attached, else the command's low byte;
    // a Kostra record names its bank itself.
    const int bankNum = data && data->bankNum ? *data->bankNum : f.bankNum;
    // A type that sends no records leaves the row with its numbers only.
    TraceRecord record;
    if (row)
        record = traceRecordOf(*row, row->bankNum.value_or(bankNum));
    else
        record.bankNum = bankNum;
    TDataModule1 &dm = *DataModule1;
    SuspendedDisplay suspended(dm.t_master2);
    dm.appendTrace(record);
    dm.t_master2.tag = 2; // skip the next reaction
}

void TExecutionCom::StoreTraceList(int position, const dynamicArr *data)
{
    const CommandFields f = ParseCommand(commands[position]);
    if (Family::FamilyOf(f.devType) == Family::Kind::Kostra) {
        QVector<InstrumentListRow> rows;
        for (const ListRow &row : DecodeKostraList(bytesOf(data), f.devType))
            rows << listRowOf(row);
        DataModule1->replaceInstrumentList(rows);
        return;
    }
    // The Varnel family is read slot by slot, one command each, in slot order: a
    // slot's number is its read's place among the list reads, so write commands
    // queued before them do not shift it.
    int slotNumber = 0;
    for (int i = 0; i < position; ++i) {
        const CommandFields before = ParseCommand(commands[i]);
        if (before.valid && before.codeCmd == 0x02 && before.codeObj == 0x04)
            ++slotNumber;
    }
    const std::optional<ListRow> slot = DecodeVarnelSlot(bytesOf(data), f.devType, slotNumber);
    if (slot)
        DataModule1->appendInstrumentListRow(listRowOf(*slot));
}

void TExecutionCom::StoreKuTable(int, const dynamicArr *data)
{
    QVector<KuTableRow> rows;
    for (const KuRow &row : DecodeKuTable(bytesOf(data)))
        rows << KuTableRow{row.name, row.value};
    DataModule1->replaceKuTable(rows);
}
