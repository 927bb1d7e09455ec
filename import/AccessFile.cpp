/*
 * Reads an Access database through libmdb and copies one table at a time into a MemoryTable. The
 * constructor opens the file and loads the catalog, which tableNames and table then search; the
 * handle stays open until the destructor. Most values arrive as text in bound buffers and are
 * converted by column type, but dates are taken raw from libmdb's page buffer and long binary
 * values are fetched separately. Failures to open the file or to find or read a table's definition
 * are thrown as OldDatabaseError.
 */
#include "AccessFile.h"

// libmdb's header needs glib's declarations first.
#include <glib.h>
#include <mdbtools.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>

namespace {

// Texts and memos may be longer than libmdb's default buffer of 16 KB.
constexpr size_t kBindSize = 256 * 1024;

OldDatabaseError notAccess(const QString &path)
{
    return OldDatabaseError(QStringLiteral("Файл «%1» не является базой данных MS Access или поврежден").arg(path));
}

// Returns null when the file cannot be opened; the caller owns the handle and closes it.
MdbHandle *openFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    MdbHandle *mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    // Jet 3 keeps texts in the code page of the system that wrote them (1251 on the
    // Russian systems the old versions ran on); libmdb assumes 1252 unless told.
    if (mdb && mdb->f->jet_version == MDB_VER_JET3 && mdb->f->code_page != 0 && mdb->f->code_page != 1252
        && qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET")) {
        // The file's code page is known only after a first open, so it is opened again with the
        // variable set, for example to CP1251. The variable holds for the whole process and is
        // removed at once, so that the next file is judged by its own code page. A value already
        // set by the user is left in force.
        const QByteArray charset = "CP" + QByteArray::number(mdb->f->code_page);
        mdb_close(mdb);
        qputenv("MDB_JET3_CHARSET", charset);
        mdb = mdb_open(name.constData(), MDB_NOFLAGS);
        qunsetenv("MDB_JET3_CHARSET");
    }
    return mdb;
}

bool integerType(int type)
{
    return type == MDB_BOOL || type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

} // namespace

struct AccessFile::Handle {
    MdbHandle *mdb;
};

// The whole part counts days from 30 December 1899 and the fraction is the time of day. The
// fraction runs forward for negative values too: -1.25 is 29 December 1899, 06:00.
QDateTime AccessDateTime(double value)
{
    const double days = std::trunc(value);
    qint64 seconds = qint64(std::llround(std::fabs(value - days) * 86400.0));
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    // Rounding can reach a full day: 1.999999 gives 86399.9, rounded to 86400. Without the carry,
    // addSecs would wrap to midnight of the same date, one day early.
    if (seconds >= 86400) {
        seconds -= 86400;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

AccessFile::AccessFile(const QString &path) : m_path(path)
{
    if (!QFileInfo(path).isFile())
        throw OldDatabaseError(QStringLiteral("Файл «%1» не найден").arg(path));
    MdbHandle *mdb = openFile(path);
    if (!mdb)
        throw notAccess(path);
    // A constructor that throws runs no destructor, so the handle is closed by hand here.
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        throw notAccess(path);
    }
    mdb_set_bind_size(mdb, kBindSize);
    // Booleans then arrive as digits, which table() can parse like its other integer columns.
    mdb_set_boolean_fmt_numbers(mdb);
    m_handle = std::make_unique<Handle>(Handle{mdb});
}

AccessFile::~AccessFile()
{
    mdb_close(m_handle->mdb);
}

int AccessFile::jetVersion() const
{
    MdbHandle *mdb = m_handle->mdb;
    return mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
}

QStringList AccessFile::tableNames() const
{
    MdbHandle *mdb = m_handle->mdb;
    QStringList names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

// The name is matched without regard to case, and among user tables only, as tableNames lists
// them.
std::unique_ptr<MemoryTable> AccessFile::table(const QString &name) const
{
    MdbHandle *mdb = m_handle->mdb;
    MdbCatalogEntry *found = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog && !found; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)
            && QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) == 0)
            found = entry;
    }
    if (!found)
        throw OldDatabaseError(QStringLiteral("В базе данных «%1» нет таблицы «%2»").arg(m_path, name));
    // Freed however the read ends, an error while filling the rows included.
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owned(mdb_read_table(found), &mdb_free_tabledef);
    MdbTableDef *def = owned.get();
    if (!def || !mdb_read_columns(def))
        throw notAccess(m_path);

    const unsigned columnCount = def->num_cols;
    std::vector<MemoryTable::Column> columns;
    std::vector<MdbColumn *> cols;
    for (unsigned j = 0; j < columnCount; ++j) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, j));
        cols.push_back(col);
        columns.push_back({QString::fromUtf8(col->name),
                           integerType(col->col_type) ? MemoryTable::Kind::Integer : MemoryTable::Kind::Other});
    }
    auto result = std::make_unique<MemoryTable>(columns);
    result->reserve(int(def->num_rows));

    // The buffers are all allocated before binding and never resized, because libmdb keeps their
    // addresses and writes into them at each fetch. Their size follows the bind size set in the
    // constructor.
    std::vector<std::vector<char>> buffers(columnCount, std::vector<char>(kBindSize + 1));
    std::vector<int> lengths(columnCount, 0);
    // libmdb numbers bound columns from 1.
    for (unsigned j = 0; j < columnCount; ++j)
        mdb_bind_column(def, int(j + 1), buffers[j].data(), &lengths[j]);
    mdb_rewind_table(def);
    QVariantList row;
    while (mdb_fetch_row(def)) {
        // Each row starts with null values, so a field that is skipped or cannot be converted
        // stays null instead of keeping the previous row's value.
        row.clear();
        for (unsigned j = 0; j < columnCount; ++j)
            row << QVariant();
        // Dates are read from the row's page before a long binary value reads others.
        for (unsigned j = 0; j < columnCount; ++j) {
            MdbColumn *col = cols[j];
            // The clamp keeps the copy below inside the buffer. A length of 0 leaves the field
            // null, so an empty text is read as null too.
            const int length = qBound(0, lengths[j], int(kBindSize));
            if (length == 0 || col->col_type == MDB_OLE)
                continue;
            const QByteArray value(buffers[j].data(), length);
            switch (col->col_type) {
            case MDB_DATETIME:
                // The bound text is ignored: the eight bytes of the double are read where the row
                // lies in the page, once they are known to fit inside it.
                if (col->cur_value_len == 8 && col->cur_value_start >= 0
                    && col->cur_value_start + 8 <= int(sizeof(mdb->pg_buf)))
                    row[int(j)] = AccessDateTime(mdb_get_double(mdb->pg_buf, col->cur_value_start));
                break;
            case MDB_BINARY:
                row[int(j)] = value;
                break;
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_MONEY:
            case MDB_NUMERIC: {
                bool ok = false;
                const double d = QByteArray(value).replace(',', '.').toDouble(&ok);
                if (ok)
                    row[int(j)] = d;
                break;
            }
            default:
                if (integerType(col->col_type))
                    row[int(j)] = value.toLongLong();
                else
                    row[int(j)] = QString::fromUtf8(value);
            }
        }
        // This must stay a second pass, since reading these values can replace the page that the
        // date offsets refer to.
        for (unsigned j = 0; j < columnCount; ++j) {
            if (cols[j]->col_type != MDB_OLE || lengths[j] == 0)
                continue;
            size_t size = 0;
            void *data = mdb_ole_read_full(mdb, cols[j], &size);
            // The bytes are copied before libmdb's block is freed. A failed read gives an empty
            // array, whereas a field of length 0 stays null.
            row[int(j)] = data ? QByteArray(static_cast<const char *>(data), qsizetype(size)) : QByteArray();
            std::free(data);
        }
        result->appendRow(row);
    }
    return result;
}
