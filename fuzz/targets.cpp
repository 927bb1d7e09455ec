// libFuzzer targets for the code that reads bytes from outside the program: the
// instrument record decoders, the trace-file decoder and the settings-file reader.
// Each executable is this file built with one FUZZ_* definition. Besides the
// sanitizers' checks, each target traps when a result contradicts its input.

#include "IniFile.h"
#include "RecordDecoders.h"
#include "TraceFile.h"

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

[[maybe_unused]] void trace(const QByteArray &bytes, int type, qsizetype size)
{
    const std::optional<TraceRow> row = DecodeTrace(bytes, type);
    require(row.has_value() == (bytes.size() >= size));
    if (!row)
        return;
    require(row->points == bytes);
    require(type <= 2 ? !row->memo.isEmpty() && row->memo.size() <= 38 : row->memo.size() <= 13);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // No copy: a read past the input is a read past libFuzzer's buffer, which ASan sees.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
#if defined(FUZZ_VARNEL_RECORD)
    trace(bytes, 0, VarnelRecordSize);
    trace(bytes, 1, VarnelRecordSize);
#elif defined(FUZZ_VARNEL2_RECORD)
    trace(bytes, 2, Varnel2RecordSize);
#elif defined(FUZZ_KOSTRA_RECORD)
    trace(bytes, 3, KostraRecordSize);
    trace(bytes, 4, KostraRecordSize);
#elif defined(FUZZ_KOSTRA_LIST)
    for (int type : {3, 4})
        require(qsizetype(DecodeKostraList(bytes, type).size()) == bytes.size() / KostraListEntrySize);
#elif defined(FUZZ_VARNEL_SLOT)
    for (int type : {0, 1, 2})
        if (const std::optional<ListRow> row = DecodeVarnelSlot(bytes, type, 7))
            require(row->bankNum == 7 && bytes.size() >= (type == 2 ? Varnel2RecordSize : VarnelRecordSize));
#elif defined(FUZZ_KU_TABLE)
    for (const KuRow &row : DecodeKuTable(bytes))
        require(row.name.size() <= 13 && row.value >= 0 && row.value < 66);
    require(qsizetype(DecodeKuTable(bytes).size()) == bytes.size() / KuEntrySize);
#elif defined(FUZZ_TRACE_FILE)
    if (const std::optional<TraceFile::Record> record = TraceFile::Decode(bytes))
        require(record->points.size() == TraceFile::FileSize);
#elif defined(FUZZ_SETTINGS_FILE)
    settings(bytes);
#else
#error "build with one FUZZ_* definition"
#endif
    return 0;
}
