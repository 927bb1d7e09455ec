// libFuzzer targets for the code that reads bytes from outside the program: the
// instrument record decoders, the trace-file decoder, the settings-file reader, the
// dBASE reader of the old-version import, the program's side of the Access reading
// helper's output, the helper's reading itself (libmdb in this process), and the
// event finder on stored samples.
// Each executable is this file built with one FUZZ_* definition. Besides the
// sanitizers' checks, each target traps when a result contradicts its input.

#include "AccessFrames.h"
#include "DbfTable.h"
#include "EventFinder.h"
#include "FamilyTables.h"
#include "IniFile.h"
#include "RecordDecoders.h"
#include "TraceFile.h"
#if defined(FUZZ_ACCESS_FILE)
#include "MdbReading.h"
#endif

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace RecordDecoders;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

[[maybe_unused]] void trace(const QByteArray &bytes, int type)
{
    const std::optional<TraceRecord> row = DecodeTrace(bytes, type);
    require(row.has_value() == (bytes.size() >= RecordSize(type)));
    if (!row)
        return;
    require(row->points == bytes);
    require(type <= 2 ? !row->memo->isEmpty() && row->memo->size() <= 38 : row->memo->size() <= 13);
}

[[maybe_unused]] void settings(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmar.v40"));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }
    IniFile ini(path);
    for (const QString &section : ini.sections()) {
        ini.readString(section, QStringLiteral("Type"), QString());
        ini.readInteger(section, QStringLiteral("POS_K1"), 0);
        ini.readBool(section, QStringLiteral("Show"), false);
    }
    // Writing one key keeps it readable, whatever else the file holds.
    ini.writeString(QStringLiteral("Form1"), QStringLiteral("KU"), QStringLiteral("1,500"));
    require(IniFile(path).readString(QStringLiteral("Form1"), QStringLiteral("KU"), QString()) == QStringLiteral("1,500"));
}

// The input is a table and its memo file: the first two bytes give the table's length.
[[maybe_unused]] void dbaseTable(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return;
    const qsizetype split = qMin<qsizetype>(quint8(bytes[0]) | quint8(bytes[1]) << 8, bytes.size() - 2);
    const QByteArray dbf = QByteArray::fromRawData(bytes.constData() + 2, split);
    const QByteArray dbt = QByteArray::fromRawData(bytes.constData() + 2 + split, bytes.size() - 2 - split);
    try {
        const DbfTable table(dbf, dbt);
        require(table.rowCount() <= dbf.size());
        const int columns = int(table.columnNames().size());
        for (int row = 0; row < table.rowCount(); ++row) {
            for (int column = 0; column < columns; ++column) {
                table.integer(row, column);
                table.dateTime(row, column);
                require(table.bytes(row, column).size() <= qMax(dbf.size(), dbt.size()));
                require(table.text(row, column).size() <= qMax(dbf.size(), dbt.size()));
            }
        }
        for (int column = 0; column < columns; ++column)
            for (qint64 key : {0, 1, -1})
                require(table.rowsWithKey(column, key).size() <= size_t(table.rowCount()));
    } catch (const OldDatabaseError &) {
        // A table it refuses: nothing was read past its bytes.
    }
}

// Every value of every table a whole run gave, read as the import reads them.
[[maybe_unused]] void readContents(const AccessFrames::Contents &contents, qint64 fileSize)
{
    for (const std::shared_ptr<const MemoryTable> &table : contents.tables) {
        require(table->rowCount() <= AccessFrames::MaxRows(fileSize));
        const int columns = int(table->columnNames().size());
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < columns; ++column) {
                table->integer(row, column);
                table->dateTime(row, column);
                table->text(row, column);
                table->bytes(row, column);
            }
        }
    }
}

// The helper's output as the program reads it: fed whole or split where the first
// byte says, the verdict is the same.
[[maybe_unused]] void accessFrames(const QByteArray &bytes)
{
    constexpr qint64 fileSize = 1 << 20;
    constexpr qint64 memoryBytes = 16 * fileSize;
    AccessFrames::Decoder whole(fileSize, memoryBytes);
    whole.feed(bytes);
    const qsizetype split = bytes.isEmpty() ? 0 : quint8(bytes[0]) % (bytes.size() + 1);
    AccessFrames::Decoder pieces(fileSize, memoryBytes);
    pieces.feed(QByteArrayView(bytes).first(split));
    pieces.feed(QByteArrayView(bytes).sliced(split));
    require(whole.fault() == pieces.fault() && whole.complete() == pieces.complete());
    if (whole.complete())
        readContents(whole.take(), fileSize);
}

// Every event lies within the trace, its start at or before its peak, above the
// threshold unless it only marks the record's end; the far end is the last.
[[maybe_unused]] void requireEvents(const QVector<Events::TraceEvent> &events, qsizetype n)
{
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Events::TraceEvent &e = events[i];
        require(0 <= e.startIndex && e.startIndex <= e.peakIndex && e.peakIndex < n);
        require(e.recordEnd || e.confidence >= Events::EventFinderSettings{}.thresholdSigma);
        require(e.farEnd == (i == events.size() - 1));
        require(!e.recordEnd || e.farEnd);
    }
}

// The bytes as a stored row of a type (its range, start, pulse and shift from the
// first five) and as bare samples with a dead zone and a pulse from the first two.
[[maybe_unused]] void eventFinder(const QByteArray &bytes)
{
    if (bytes.size() < 5)
        return;
    const auto at = [&](int i) { return quint8(bytes[i]); };
    const int type = at(0) % Family::DeviceTypeCount;
    Plot::TraceRow row;
    row.scale = Family::Scale(type, at(1) % 16);
    row.zoomL = 1 + at(1) / 16;
    row.startPlan = at(2) * 10;
    row.dlit = Family::PulseWidth(at(3) % Family::PulseWidthCount);
    row.sdvig = qint8(at(4));
    row.points = bytes.sliced(5);
    const Events::TraceEventInput input = Events::InputOf(type, row, 1.5);
    requireEvents(Events::FindTraceEvents(input), input.samples.size());

    Events::TraceEventInput bare;
    bare.deadZoneSamples = at(0) - 16;
    bare.pulseSamples = at(1) - 16;
    for (qsizetype i = 2; i < bytes.size(); ++i)
        bare.samples.append(qint8(at(int(i))));
    requireEvents(Events::FindTraceEvents(bare), bare.samples.size());
}

#if defined(FUZZ_ACCESS_FILE)
// The helper's reading of a file, then the program's reading of what it sent: every
// run the helper finishes decodes whole. A crash, hang or runaway memory inside
// libmdb is what the helper process exists to contain.
void accessFile(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmar20.mdb"));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }
    // As much as the program lets the helper send.
    const qint64 memoryBytes = AccessFrames::DefaultOutputBase + AccessFrames::DefaultOutputPerFileByte * bytes.size();
    AccessFrames::Decoder list(bytes.size(), memoryBytes);
    ReadAccessFile(path, {}, [&](const QByteArray &frame) { list.feed(frame); });
    require(list.complete());
    const QStringList names = list.take().tableNames;
    AccessFrames::Decoder tables(bytes.size(), memoryBytes);
    ReadAccessFile(path, names, [&](const QByteArray &frame) { tables.feed(frame); });
    // A declared row count beyond the file is refused by the program; anything else decodes.
    require(tables.complete() || tables.fault() == AccessFrames::Decoder::Fault::TooManyRows);
    if (tables.complete())
        readContents(tables.take(), bytes.size());
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // No copy: a read past the input is a read past libFuzzer's buffer, which ASan sees.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
#if defined(FUZZ_VARNEL_RECORD)
    trace(bytes, 0);
    trace(bytes, 1);
#elif defined(FUZZ_VARNEL2_RECORD)
    trace(bytes, 2);
#elif defined(FUZZ_KOSTRA_RECORD)
    trace(bytes, 3);
    trace(bytes, 4);
#elif defined(FUZZ_KOSTRA_LIST)
    for (int type : {3, 4})
        require(qsizetype(DecodeKostraList(bytes, type).size()) == bytes.size() / KostraListEntrySize);
#elif defined(FUZZ_VARNEL_SLOT)
    for (int type : {0, 1, 2})
        if (const std::optional<InstrumentListRow> row = DecodeVarnelSlot(bytes, type, 7))
            require(row->bankNum == 7 && bytes.size() >= RecordSize(type));
#elif defined(FUZZ_KU_TABLE)
    for (const KuTableEntry &row : DecodeKuTable(bytes))
        require(row.name.size() <= 13 && row.value >= 0 && row.value < 66);
    require(qsizetype(DecodeKuTable(bytes).size()) == bytes.size() / KuEntrySize);
#elif defined(FUZZ_TRACE_FILE)
    if (const std::optional<TraceRecord> record = TraceFile::Decode(bytes))
        require(record->points->size() == TraceFile::FileSize);
#elif defined(FUZZ_SETTINGS_FILE)
    settings(bytes);
#elif defined(FUZZ_DBASE_TABLE)
    dbaseTable(bytes);
#elif defined(FUZZ_ACCESS_FRAMES)
    accessFrames(bytes);
#elif defined(FUZZ_EVENT_FINDER)
    eventFinder(bytes);
#elif defined(FUZZ_ACCESS_FILE)
    accessFile(bytes);
#else
#error "build with one FUZZ_* definition"
#endif
    return 0;
}
