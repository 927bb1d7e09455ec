#include "ExecutionCom.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "RecordDecoders.h"
#include "Columns.h"

using namespace Columns;

namespace {

using namespace RecordDecoders;

// An empty optional stores an empty field.
template <typename T>
QVariant orEmpty(const std::optional<T> &value)
{
    return value ? QVariant(*value) : QVariant();
}

void fillTrace(Dataset &t, const TraceRow &r)
{
    if (r.bankNum)
        t.setValue(Master::BankNum, *r.bankNum);
    t.setValue(Master::Date, r.date);
    t.setValue(Master::Scale, orEmpty(r.scale));
    t.setValue(Master::Dlit, orEmpty(r.dlit));
    t.setValue(Master::Nakopl, orEmpty(r.nakopl));
    t.setValue(Master::Ampl, r.ampl);
    t.setAsString(Master::Speed, r.speed);
    t.setValue(Master::Soglas, r.soglas);
    t.setValue(Master::ZoomL, r.zoomL);
    t.setValue(Master::Memo, r.memo);
    t.setValue(Master::Points, r.points);
    t.setValue(Master::DeviceType, r.deviceType);
    t.setValue(Master::StartPlan, orEmpty(r.startPlan));
}

void appendListRow(Dataset &list, int number, const ListRow &row)
{
    list.append();
    postOrCancel(list, [&] {
        list.setValue(ListRefDev::RecIdList, number);
        list.setValue(ListRefDev::BankNum, row.bankNum);
        list.setValue(ListRefDev::Memo, row.memo);
        list.setValue(ListRefDev::Scale, orEmpty(row.scale));
        list.setValue(ListRefDev::Date, row.date);
        list.setValue(ListRefDev::Picture, false);
    });
}

void emptyTable(Dataset &dataset)
{
    SuspendedDisplay suspended(dataset);
    dataset.first();
    while (!dataset.isEmpty())
        dataset.remove();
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
    TDataModule1 &dm = *DataModule1;
    dm.Database1.disconnect();
    dm.Database1.connect();
    dm.t_picture.open();
    dm.t_master.open();
    dm.t_master2.open();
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
    TDataModule1 &dm = *DataModule1;
    SuspendedDisplay suspended(dm.t_master2);
    dm.appendTrace([&](Dataset &t) {
        t.setValue(Master::BankNum, data && data->bankNum ? *data->bankNum : f.bankNum);
        // A type that sends no records leaves the row with its numbers only.
        if (row)
            fillTrace(t, *row);
    });
    dm.t_master2.tag = 2; // skip the next reaction
}

void TExecutionCom::StoreTraceList(int position, const dynamicArr *data)
{
    const CommandFields f = ParseCommand(commands[position]);
    Dataset &list = DataModule1->t_refl_list;
    if (Family::FamilyOf(f.devType) == Family::Kind::Kostra) {
        emptyTable(list);
        const std::vector<ListRow> rows = DecodeKostraList(bytesOf(data), f.devType);
        for (size_t k = 0; k < rows.size(); ++k)
            appendListRow(list, int(k) + 1, rows[k]);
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
    if (!slot)
        return;
    int number = 1;
    if (!list.isEmpty()) {
        list.last();
        number = int(list.asInteger(ListRefDev::RecIdList)) + 1;
    }
    appendListRow(list, number, *slot);
}

void TExecutionCom::StoreKuTable(int, const dynamicArr *data)
{
    Dataset &table = DataModule1->t_ku_list_temp;
    emptyTable(table);
    const std::vector<KuRow> rows = DecodeKuTable(bytesOf(data));
    for (size_t k = 0; k < rows.size(); ++k) {
        table.append();
        postOrCancel(table, [&] {
            table.setValue(ListKuDev::NumId, int(k) + 1);
            table.setValue(ListKuDev::Name, rows[k].name);
            table.setValue(ListKuDev::Value, rows[k].value);
            table.setValue(ListKuDev::Picture, false);
        });
    }
}
