/*
 * Opens an Access file through libmdb and hands its contents to a callback as finished frames, one
 * call per frame. ReadAccessFile sends the version and the table list, then looks up each
 * requested name among the user tables and lets sendTable stream the rows. The catalog entries,
 * table definitions and page buffer belong to the one handle, so it stays open until the last
 * frame is built. Whatever fails on the way, the run is closed with an End frame.
 */
#include "MdbReading.h"
#include "AccessFrames.h"

// libmdb's header needs glib's declarations first.
#include <glib.h>
#include <mdbtools.h>

#include <QFile>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace AccessFrames;

namespace {

// Texts and memos may be longer than libmdb's default buffer of 16 KB.
constexpr size_t kBindSize = 256 * 1024;

// The code page is known only once the file is open, so a Jet 3 file with another one is opened
// twice: code page 1251 gives "CP1251" for the second open. A charset already set in the
// environment wins. Returns null if either open fails.
MdbHandle *openFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    MdbHandle *mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    // Jet 3 keeps texts in the code page of the system that wrote them (1251 on the
    // Russian systems the old versions ran on); libmdb assumes 1252 unless told.
    if (mdb && mdb->f->jet_version == MDB_VER_JET3 && mdb->f->code_page != 0 && mdb->f->code_page != 1252
        && qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET")) {
        const QByteArray charset = "CP" + QByteArray::number(mdb->f->code_page);
        mdb_close(mdb);
        qputenv("MDB_JET3_CHARSET", charset);
        mdb = mdb_open(name.constData(), MDB_NOFLAGS);
        // Removed at once, so that a later open in this process does not take this file's charset
        // for a preset one.
        qunsetenv("MDB_JET3_CHARSET");
    }
    return mdb;
}

// Booleans belong here because ReadAccessFile has libmdb write them as numbers, which toLongLong
// can parse.
bool integerType(int type)
{
    return type == MDB_BOOL || type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

// The entries still belong to the handle's catalog and are valid only while it is open.
std::vector<MdbCatalogEntry *> userTables(MdbHandle *mdb)
{
    std::vector<MdbCatalogEntry *> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            tables.push_back(entry);
    }
    return tables;
}

QByteArray refused(Refusal why, const QString &table = QString())
{
    return Builder(Type::Refused).byte(quint8(why)).text(table).frame();
}

// Sends the table's start, its rows and its end; false when libmdb cannot read its columns.
bool sendTable(MdbHandle *mdb, MdbCatalogEntry *entry, const std::function<void(const QByteArray &)> &send)
{
    // Freed however the read ends.
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owned(mdb_read_table(entry), &mdb_free_tabledef);
    MdbTableDef *def = owned.get();
    // False is returned only here, before any frame of the table is sent, so a refusal never lands
    // inside a started table.
    if (!def || !mdb_read_columns(def))
        return false;

    const unsigned columnCount = def->num_cols;
    std::vector<MdbColumn *> cols;
    Builder start(Type::TableStart);
    start.text(QString::fromUtf8(entry->object_name)).u32(def->num_rows).u32(columnCount);
    for (unsigned j = 0; j < columnCount; ++j) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, j));
        cols.push_back(col);
        start.text(QString::fromUtf8(col->name));
        start.byte(quint8(integerType(col->col_type) ? MemoryTable::Kind::Integer : MemoryTable::Kind::Other));
    }
    send(start.frame());

    // libmdb keeps the bound addresses and writes each fetched row there, so neither vector may be
    // resized after binding. The buffer size has to match the mdb_set_bind_size call in
    // ReadAccessFile.
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(columnCount, 0);
    for (unsigned j = 0; j < columnCount; ++j)
        mdb_bind_column(def, int(j + 1), buffers[j].data(), &lengths[j]);
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) {
        // Dates are read from the row's page before a long binary value reads others.
        std::vector<std::optional<double>> dates(columnCount);
        for (unsigned j = 0; j < columnCount; ++j) {
            MdbColumn *col = cols[j];
            // The eight bytes must lie wholly inside the page buffer: with 4096 bytes, 4088 is the
            // last start accepted. A date failing this goes out as Null.
            if (col->col_type == MDB_DATETIME && lengths[j] > 0 && col->cur_value_len == 8
                && col->cur_value_start >= 0 && col->cur_value_start + 8 <= int(sizeof(mdb->pg_buf)))
                dates[j] = mdb_get_double(mdb->pg_buf, col->cur_value_start);
        }
        Builder row(Type::Row);
        for (unsigned j = 0; j < columnCount; ++j) {
            MdbColumn *col = cols[j];
            const int length = qBound(0, lengths[j], int(kBindSize));
            // An empty text has length 0 too, so it is sent as Null.
            if (length == 0) {
                row.byte(quint8(Value::Null));
                continue;
            }
            // Wraps the buffer without copying; the next fetch overwrites it, so the frame must be
            // built before then.
            const QByteArray value = QByteArray::fromRawData(buffers[j].data(), length);
            switch (col->col_type) {
            case MDB_OLE: {
                size_t size = 0;
                void *data = mdb_ole_read_full(mdb, col, &size);
                row.byte(quint8(Value::Bytes)).blob(data ? QByteArrayView(static_cast<const char *>(data), qsizetype(size))
                                                         : QByteArrayView());
                // libmdb allocates this with malloc and leaves it to the caller; blob() has to
                // take the bytes first. A failed read gives an empty value, not Null.
                std::free(data);
                break;
            }
            case MDB_DATETIME:
                if (dates[j])
                    row.byte(quint8(Value::Date)).f64(*dates[j]);
                else
                    row.byte(quint8(Value::Null));
                break;
            case MDB_BINARY:
                row.byte(quint8(Value::Bytes)).blob(value);
                break;
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_MONEY:
            case MDB_NUMERIC: {
                bool ok = false;
                const double d = QByteArray(value).replace(',', '.').toDouble(&ok);
                if (ok)
                    row.byte(quint8(Value::Number)).f64(d);
                else
                    row.byte(quint8(Value::Null));
                break;
            }
            default:
                if (integerType(col->col_type))
                    row.byte(quint8(Value::Integer)).i64(value.toLongLong());
                else
                    row.byte(quint8(Value::Text)).text(QString::fromUtf8(value));
            }
        }
        send(row.frame());
    }
    send(Builder(Type::TableEnd).frame());
    return true;
}

} // namespace

void ReadAccessFile(const QString &path, const QStringList &tables,
                    const std::function<void(const QByteArray &frame)> &send)
{
    MdbHandle *mdb = openFile(path);
    if (!mdb) {
        send(refused(Refusal::NotOpened));
        send(Builder(Type::End).frame());
        return;
    }
    const std::unique_ptr<MdbHandle, void (*)(MdbHandle *)> owned(mdb, &mdb_close);
    // Every format other than Jet 3 is reported as 4.
    send(Builder(Type::Version).byte(mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4).frame());
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        send(refused(Refusal::NoCatalog));
        send(Builder(Type::End).frame());
        return;
    }
    mdb_set_bind_size(mdb, kBindSize);
    mdb_set_boolean_fmt_numbers(mdb);

    const std::vector<MdbCatalogEntry *> user = userTables(mdb);
    Builder list(Type::TableList);
    list.u32(quint32(user.size()));
    for (MdbCatalogEntry *entry : user)
        list.text(QString::fromUtf8(entry->object_name));
    send(list.frame());

    for (const QString &name : tables) {
        // The first entry matching without regard to case is taken. The table's start then carries
        // the name as stored, while NoTable and a refusal carry it as requested.
        MdbCatalogEntry *found = nullptr;
        for (MdbCatalogEntry *entry : user)
            if (!found && QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
                found = entry;
        if (!found) {
            send(Builder(Type::NoTable).text(name).frame());
        } else if (!sendTable(mdb, found, send)) {
            send(refused(Refusal::NoColumns, name));
            // Only End may follow a refusal, so the remaining tables are not tried.
            break;
        }
    }
    send(Builder(Type::End).frame());
}
