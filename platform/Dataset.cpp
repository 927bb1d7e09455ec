#include "Dataset.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "MessageText.h"
#include "NumberText.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Makes any table or column name usable in SQL: inner quotes are doubled, so a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString text = identifier;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Matches by substring, in this order: BIGINT is Integer, NUMERIC(10,2) is Float, VARCHAR(20) is
// Text. A column declared without a type is Text too.
Dataset::FieldType typeFromDeclaration(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("BOOL")))
        return Dataset::FieldType::Boolean;
    if (t.contains(QLatin1String("INT")))
        return Dataset::FieldType::Integer;
    if (t.contains(QLatin1String("BLOB")))
        return Dataset::FieldType::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("NUM")))
        return Dataset::FieldType::Float;
    return Dataset::FieldType::Text;
}

// Brings a value into the column's own type, so memory and file agree.
QVariant normalized(Dataset::FieldType type, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        switch (type) {
        case Dataset::FieldType::Integer:
            return text.trimmed().isEmpty() ? QVariant() : QVariant(qint64(NumberText::strToInt(text)));
        case Dataset::FieldType::Float:
            return text.trimmed().isEmpty() ? QVariant() : QVariant(NumberText::strToFloat(text));
        case Dataset::FieldType::Boolean:
            if (text.trimmed().isEmpty())
                return QVariant();
            if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
            throw ConversionError(QStringLiteral("«%1» не является логическим значением (True или False)").arg(MessageText::Shortened(text)));
        case Dataset::FieldType::Blob:
            return text.toLatin1();
        case Dataset::FieldType::Text:
            return text;
        }
    }
    switch (type) {
    case Dataset::FieldType::Integer:
        // Float to integer truncates toward zero, as everywhere in the program.
        return value.typeId() == QMetaType::Double ? qint64(std::trunc(value.toDouble())) : value.toLongLong();
    case Dataset::FieldType::Float:
        return value.toDouble();
    case Dataset::FieldType::Boolean:
        return value.toBool();
    case Dataset::FieldType::Blob:
        return value.toByteArray();
    case Dataset::FieldType::Text:
        return value.toString();
    }
    return value;
}

// Booleans travel as 1 or 0. readRows() compares in this form as well, so a stored 1 agrees with a
// held true, but a stored 5 does not.
QVariant bindable(Dataset::FieldType type, const QVariant &value)
{
    if (value.isNull())
        return QVariant();
    if (type == Dataset::FieldType::Boolean)
        return value.toBool() ? 1 : 0;
    return value;
}

// Whether the file holds a value exactly as the row holds it, so that a write can
// name the row by it: not so for a number kept as text, or a damaged value.
bool storedAsHeld(const QVariant &stored, const QVariant &held)
{
    // Null agrees only with null. A damaged value is held as null while the file has something, so
    // it counts as different here.
    if (stored.isNull() || held.isNull())
        return stored.isNull() && held.isNull();
    if ((stored.typeId() == QMetaType::QString) != (held.typeId() == QMetaType::QString))
        return false;
    return stored == held;
}

} // namespace

Dataset::Dataset(Connection &connection, const QString &name) : m_connection(&connection), m_name(name)
{
    // Being a follower is what lets Connection::disconnect() close this dataset before the
    // database goes.
    m_connection->addFollower(this);
}

Dataset::~Dataset()
{
    // The list itself is walked here, not a copy, so datasetDestroyed() must not call
    // removeFollower(); dropping the pointer is enough.
    for (DatasetFollower *follower : std::as_const(m_followers))
        follower->datasetDestroyed();
    if (m_connection)
        m_connection->removeFollower(this);
}

// Drops the filter, whose condition and parameters belong to the previous table. Reads and writes
// of an open dataset use m_table directly, so the table has to be changed while the dataset is
// closed.
void Dataset::setTableName(const QString &table)
{
    m_table = table;
    m_where.clear();
    m_params.clear();
}

// Takes effect at the next open(). The condition enters the SQL as given, and the parameters fill
// its "?" marks in order.
void Dataset::setFilter(const QString &where, const QVariantList &params)
{
    m_where = where;
    m_params = params;
}

// Describes the selection only. readRows() builds its own statement, with quoted names, a column
// list and an order.
QString Dataset::sqlText() const
{
    QString text = QStringLiteral("SELECT * FROM ") + m_table;
    if (!m_where.isEmpty())
        text += QStringLiteral(" WHERE ") + m_where;
    return text;
}

void Dataset::setFieldDecimals(const QString &field, int decimals)
{
    // Kept by name as well as in the field, because readFields() builds the fields anew at each
    // open.
    m_decimals.insert(field.toUpper(), decimals);
    for (Field &f : m_fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            f.decimals = decimals;
}

void Dataset::requireActive() const
{
    if (m_state == State::Inactive)
        throw DatabaseError(QStringLiteral("%1: операция невозможна, набор данных закрыт").arg(m_name));
}

void Dataset::requireRow() const
{
    requireActive();
    if (m_current < 0)
        throw DatabaseError(QStringLiteral("%1: операция невозможна, в наборе данных нет записей").arg(m_name));
}

// The columns as the server holds them: a server folds an unquoted name to lower case,
// and the program's names are those of the schema, in upper case for the trace table.
// A tick is kept as a small whole number, the samples as bytes.
void Dataset::readServerFields()
{
    QSqlQuery q(m_connection->database());
    q.prepare(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), "
                             "coalesce(a.attnum = ANY(i.indkey), false) "
                             "FROM pg_attribute a LEFT JOIN pg_index i ON i.indrelid = a.attrelid AND i.indisprimary "
                             "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
                             "ORDER BY a.attnum"));
    q.addBindValue(m_table);
    if (!q.exec())
        throwSqlError(subject(), m_name, q.lastError());
    takeColumns(q, [](const QSqlQuery &row) {
        const QString type = row.value(1).toString();
        const FieldType fieldType = type == QLatin1String("smallint") ? FieldType::Boolean
                                  : type == QLatin1String("bytea")    ? FieldType::Blob
                                                                      : typeFromDeclaration(type);
        return ColumnRead{row.value(0).toString().toUpper(), fieldType, row.value(2).toBool(),
                          fieldType == FieldType::Integer};
    });
    if (!m_keyIsRowid)
        throw DatabaseError(QStringLiteral("%1: у таблицы «%2» на сервере нет целочисленного ключа").arg(m_name, m_table));
}

QString Dataset::column(const QString &name) const
{
    return quoted(m_server ? name.toLower() : name);
}

QString Dataset::placeColumn() const
{
    return m_server ? column(m_fields[m_keyField].name) : QStringLiteral("rowid");
}

QString Dataset::sameAs() const
{
    return m_server ? QStringLiteral(" IS NOT DISTINCT FROM ?") : QStringLiteral(" IS ?");
}

void Dataset::readFields()
{
    m_server = m_connection->isServer();
    if (m_server) {
        readServerFields();
        return;
    }
    QSqlQuery q(m_connection->database());
    q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(m_table))); // a table that is not there has no rows
    takeColumns(q, [](const QSqlQuery &row) {
        const QString declared = row.value(2).toString();
        return ColumnRead{row.value(1).toString(), typeFromDeclaration(declared), row.value(5).toInt() == 1,
                          declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0};
    });
}

void Dataset::takeColumns(QSqlQuery &q, const std::function<ColumnRead(const QSqlQuery &)> &column)
{
    if (!q.next())
        throw DatabaseError(QStringLiteral("%1: нет таблицы «%2»").arg(m_name, m_table));
    m_fields.clear();
    m_fieldIndex.clear();
    m_keyField = -1;
    m_keyIsRowid = false;
    do {
        const ColumnRead read = column(q);
        Field f;
        f.name = read.name;
        f.type = read.type;
        f.decimals = m_decimals.value(f.name.toUpper(), -1);
        // Values stored after a blob in the row are reached only by reading past the
        // blob: they are read when asked for, or opening a list would read every sample.
        f.onDemand = f.type != FieldType::Blob
            && std::any_of(m_fields.cbegin(), m_fields.cend(), [](const Field &g) { return g.type == FieldType::Blob; });
        if (read.key) {
            m_keyField = m_fields.size();
            m_keyIsRowid = read.integerKey;
        }
        m_fieldIndex.insert(f.name.toUpper(), m_fields.size());
        m_fields.append(f);
    } while (q.next());
}

// The count of a list that reads its values on demand and the last of its places: its
// rows are then read in pages as they are reached (Rows), so that opening a list of a
// million rows reads no row of it.
void Dataset::readPlaces()
{
    const QString place = placeColumn();
    // Other programs store into a server archive meanwhile: the count is read in the
    // statement that reads the last place, so that both are of one moment. Every archive
    // the program accepts keeps the count, so the statement does not fail (a failing one
    // would abort the transaction it is part of).
    if (!m_keptCount.isEmpty() && m_server) {
        const QVector<qint64> read = selectPlaces(QStringLiteral("max(%1), (%2)").arg(place, m_keptCount), {}, {}, {},
                                                  false, m_keptCountParams);
        m_rows.openPaged(int(std::max<qint64>(read.value(1), 0)), read.value(0));
        return;
    }
    std::optional<int> count;
    if (!m_keptCount.isEmpty()) {
        QSqlQuery q(m_connection->database());
        q.setForwardOnly(true);
        if (q.prepare(m_keptCount)) {
            for (const QVariant &p : std::as_const(m_keptCountParams))
                q.addBindValue(p);
            if (!q.exec())
                throwSqlError(subject(), m_name, q.lastError());
            count = q.next() ? q.value(0).toInt() : 0;
        }
    }
    // The last place through the index is a single step; the count walks every row
    // (on a server, the index alone).
    const QVector<qint64> read =
        selectPlaces(count ? QStringLiteral("max(%1)").arg(place) : QStringLiteral("max(%1), count(*)").arg(place), {},
                     {}, {}, false);
    if (!count)
        count = int(read.value(1));
    m_rows.openPaged(std::max(*count, 0), read.value(0));
}

// The numbers `SELECT <columns> FROM table WHERE <filter> AND <condition> <tail>` reads,
// row after row, the filter's values and then `values` bound. On SQLite it runs straight
// on the file, without a value object per row: a page of places is read at every few
// hundred rows a list moves. A read on demand that finds a server gone reads nothing:
// its rows show empty and the loss is told once.
QVector<qint64> Dataset::selectPlaces(const QString &columns, const QString &condition, const QVector<qint64> &values,
                                      const QString &tail, bool onDemand, const QVariantList &columnValues) const
{
    const QVariantList params = columnValues + m_params;
    QStringList terms;
    if (!m_where.isEmpty())
        terms << QStringLiteral("(%1)").arg(m_where);
    if (!condition.isEmpty())
        terms << condition;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, quoted(m_table));
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    if (!tail.isEmpty())
        sql += QLatin1Char(' ') + tail;
    QVector<qint64> numbers;
    if (m_server) {
        QSqlQuery q(m_connection->database());
        q.setForwardOnly(true);
        bool done = q.prepare(sql);
        if (done) {
            for (const QVariant &p : params)
                q.addBindValue(p);
            for (qint64 v : values)
                q.addBindValue(v);
            done = q.exec();
        }
        if (!done) {
            if (onDemand && readLost(q.lastError()))
                return numbers;
            throwSqlError(subject(), m_name, q.lastError());
        }
        const int width = q.record().count();
        while (q.next())
            for (int i = 0; i < width; ++i)
                numbers << q.value(i).toLongLong();
        return numbers;
    }
    const QVariant handle = m_connection->database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("%1: база данных не SQLite").arg(m_name));
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    // SQLite's own code goes with its text, so that the message names what is wrong (a
    // busy or damaged file) as the driver's errors do.
    const auto failed = [&](sqlite3_stmt *statement) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        const QString code = QString::number(sqlite3_extended_errcode(db));
        sqlite3_finalize(statement);
        throwSqlError(subject(), m_name,
                      QSqlError(QStringLiteral("Unable to read the rows"), text, QSqlError::StatementError, code));
    };
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        failed(statement);
    if (sqlite3_bind_parameter_count(statement) != params.size() + values.size()) {
        sqlite3_finalize(statement);
        throw DatabaseError(QStringLiteral("%1: условие списка ждёт других значений").arg(m_name));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &p = params[i];
        int bound = SQLITE_OK;
        switch (p.isNull() ? QMetaType::UnknownType : p.typeId()) {
        case QMetaType::UnknownType:
            bound = sqlite3_bind_null(statement, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            bound = sqlite3_bind_int64(statement, i + 1, p.toLongLong());
            break;
        case QMetaType::Double:
            bound = sqlite3_bind_double(statement, i + 1, p.toDouble());
            break;
        default: {
            const QByteArray value = p.toString().toUtf8();
            bound = sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        }
        if (bound != SQLITE_OK)
            failed(statement);
    }
    for (int i = 0; i < values.size(); ++i)
        if (sqlite3_bind_int64(statement, int(params.size()) + i + 1, values[i]) != SQLITE_OK)
            failed(statement);
    int stepped;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW)
        for (int i = 0, width = sqlite3_column_count(statement); i < width; ++i)
            numbers << sqlite3_column_int64(statement, i);
    if (stepped != SQLITE_DONE)
        failed(statement);
    sqlite3_finalize(statement);
    return numbers;
}

QStringList Dataset::readRows()
{
    // On demand, and where the key is the row's place, the places are all there is to read.
    m_lazy = m_onDemand && (m_keyField < 0 || m_keyIsRowid);
    if (m_lazy) {
        m_rows.clear();
        m_looseFields.clear();
        m_readRows.clear();
        readPlaces();
        return {};
    }
    QStringList columns{placeColumn()};
    QVector<int> scalar;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type != FieldType::Blob && !m_fields[i].onDemand) {
            columns << column(m_fields[i].name);
            scalar << i;
        }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), quoted(m_table));
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    sql += m_server          ? QStringLiteral(" ORDER BY %1").arg(placeColumn())
         : m_keyField >= 0 ? QStringLiteral(" ORDER BY %1, rowid").arg(quoted(m_fields[m_keyField].name))
                           : QStringLiteral(" ORDER BY rowid");
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throwSqlError(subject(), m_name, q.lastError());
    for (const QVariant &p : std::as_const(m_params))
        q.addBindValue(p);
    if (!q.exec())
        throwSqlError(subject(), m_name, q.lastError());
    m_rows.clear();
    m_looseFields.clear();
    m_readRows.clear();
    QStringList damaged;
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.resize(m_fields.size());
        QVector<int> unreadable;
        QVector<int> loose;
        for (int c = 0; c < scalar.size(); ++c) {
            const int field = scalar[c];
            const QVariant stored = q.value(c + 1);
            try {
                row.values[field] = normalized(m_fields[field].type, stored);
            } catch (const ConversionError &) {
                unreadable << c; // one damaged value must not make the whole table unreadable
            }
            if (!storedAsHeld(stored, bindable(m_fields[field].type, row.values[field])))
                loose << field;
        }
        if (!loose.isEmpty())
            m_looseFields.insert(row.rowid, loose);
        for (int c : std::as_const(unreadable))
            damaged << damageText(row.rowid, row.values, scalar[c], q.value(c + 1));
        m_rows.append(std::move(row));
    }
    return damaged;
}

// A damaged value as the user is told of it, its row named as the user knows it: by
// its key, or by a number in its first column (the comparison table's position), else
// by its place in the file.
template<typename Values>
QString Dataset::damageText(qint64 rowid, const Values &values, int field, const QVariant &stored) const
{
    const int named = m_keyField >= 0 ? m_keyField : (!m_fields.isEmpty() && m_fields[0].type == FieldType::Integer ? 0 : -1);
    const QString row = named >= 0 && !values[named].isNull()
                            ? QStringLiteral("строка %1 %2").arg(m_fields[named].name, values[named].toString())
                            : QStringLiteral("строка %1").arg(rowid);
    return QStringLiteral("%1, столбец «%2»: «%3»").arg(row, m_fields[field].name, stored.toString());
}

// A damaged value found by a read on demand is told once the read is over: the read
// may come from a grid painting its rows, where no message may open.
void Dataset::tellDamage(const QString &damage) const
{
    if (!onDamagedValues)
        return;
    if (!m_tellContext)
        m_tellContext = std::make_unique<QObject>();
    if (m_damageToTell.isEmpty())
        QMetaObject::invokeMethod(
            m_tellContext.get(),
            [this] {
                const QStringList damaged = std::exchange(m_damageToTell, {});
                if (onDamagedValues)
                    onDamagedValues(const_cast<Dataset &>(*this), damaged);
            },
            Qt::QueuedConnection);
    m_damageToTell << damage;
}

// A grid paints its rows by reading them: a server gone meanwhile must not raise an
// error from inside a paint, once for every row. The rows show empty, and the next
// action of the data module connects again.
bool Dataset::readLost(const QSqlError &error) const
{
    if (!m_server || !isConnectionLost(error))
        return false;
    if (!m_lostTold && onConnectionLost) {
        m_lostTold = true;
        if (!m_tellContext)
            m_tellContext = std::make_unique<QObject>();
        const QString text = QStringLiteral("%1: связь с сервером архива прервана, строки списка показаны пустыми: "
                                            "программа подключится к нему заново при следующем действии")
                                 .arg(subject());
        QMetaObject::invokeMethod(
            m_tellContext.get(),
            [this, text] {
                if (onConnectionLost)
                    onConnectionLost(const_cast<Dataset &>(*this), text);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void Dataset::open()
{
    if (active())
        return;
    m_lostTold = false;
    if (!m_connection || !m_connection->connected())
        throw DatabaseError(QStringLiteral("%1: база данных не подключена").arg(m_name));
    readFields();
    const QStringList damaged = readRows();
    changedRows();
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    fire(afterOpen);
    notifyState();
    notifyDataChange();
    fire(afterScroll);
    if (!damaged.isEmpty() && onDamagedValues)
        onDamagedValues(*this, damaged);
}

void Dataset::close()
{
    if (!active())
        return;
    m_state = State::Inactive;
    changedRows();
    m_blobQueries.clear();
    m_insert = QSqlQuery();
    m_insertSql.clear();
    m_readRows.clear();
    m_rows.clear();
    m_buffer = Row();
    m_current = -1;
    m_bof = m_eof = true;
    notifyState();
    notifyDataChange();
    fire(afterClose);
}

void Dataset::postPending()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// Common path of every move. A pending change is posted first: if writing it throws, the move does
// not take place; if beforePost refuses it, the change is dropped and the move goes on. A target
// outside the list is clamped, and the handlers run even when the row stays the same.
void Dataset::moveTo(int row)
{
    requireActive();
    postPending();
    fire(beforeScroll);
    if (!m_rows.isEmpty())
        m_current = std::clamp(row, 0, int(m_rows.size()) - 1);
    notifyDataChange();
    fire(afterScroll);
}

void Dataset::first()
{
    moveTo(0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void Dataset::last()
{
    requireActive();
    postPending();
    moveTo(m_rows.size() - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void Dataset::next()
{
    requireActive();
    postPending(); // a posted new row may take another place: look after it
    // The end is reported only by a step that starts on the last row. With three rows, next() from
    // index 1 reaches index 2 with m_eof false; another next() stays there and sets it. A loop
    // until the end thus visits the last row too.
    const bool atEnd = m_current >= m_rows.size() - 1;
    moveTo(m_current + 1);
    m_bof = m_rows.isEmpty();
    m_eof = atEnd;
}

void Dataset::prior()
{
    requireActive();
    postPending();
    // The mirror of next(): reaching the first row is not yet the beginning, stepping back from it
    // is.
    const bool atStart = m_current <= 0;
    moveTo(m_current - 1);
    m_eof = m_rows.isEmpty();
    m_bof = atStart;
}

// A bookmark is the rowid, so it still finds its row after others are inserted, removed or read
// again. Zero stands for no row.
Dataset::Bookmark Dataset::bookmark() const
{
    return m_current >= 0 ? m_rows[m_current].rowid : 0;
}

Dataset::Bookmark Dataset::bookmarkAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].rowid : 0;
}

bool Dataset::bookmarkValid(Bookmark bookmark) const
{
    return m_rows.indexOf(bookmark) >= 0;
}

void Dataset::gotoBookmark(Bookmark bookmark)
{
    requireActive();
    postPending();
    const int row = m_rows.indexOf(bookmark);
    if (row < 0)
        throw DatabaseError(QStringLiteral("%1: запись не найдена").arg(m_name));
    moveTo(row);
    m_bof = m_eof = false;
}

void Dataset::append()
{
    requireActive();
    postPending();
    fire(beforeScroll);
    m_buffer = Row();
    m_buffer.values.resize(m_fields.size());
    m_modified = QVector<bool>(m_fields.size(), false);
    m_rows.append(m_buffer);
    changedRows();
    m_current = m_rows.size() - 1;
    m_bof = m_eof = false;
    m_state = State::Insert;
    notifyState();
    notifyDataChange();
    fire(afterInsert);
    fire(afterScroll);
}

void Dataset::edit()
{
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // Editing an empty dataset starts a new row instead.
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    fire(beforeEdit);
    // The row in the list keeps its old values during the edit: rowMatch() needs them to recognise
    // the row in the file, and cancel() has only to drop the buffer.
    m_buffer = m_rows[m_current];
    m_buffer.values.resize(m_fields.size());
    // Values that the list does not hold are fetched now, because reads during an edit come from
    // the buffer. Blobs are not fetched; an unchanged one is still read from the file.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_lazy || m_fields[i].onDemand)
            m_buffer.values[i] = held(m_current, i);
    m_modified = QVector<bool>(m_fields.size(), false);
    m_state = State::Edit;
    notifyState();
}

bool Dataset::takeProgramMove()
{
    if (tag != MoveTag::ProgramMove)
        return false;
    if (m_programMoves == 0)
        tag = MoveTag::UserMove;
    return true;
}

// Returns false only when beforePost refuses, and the change is then discarded. With nothing
// pending it returns true.
bool Dataset::post()
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    if (beforePost && !beforePost(*this)) {
        cancel();
        return false;
    }
    try {
        writeRow();
    } catch (const DatabaseError &) {
        // A change the file refused (read-only, full) is dropped once its error is
        // on its way: left pending, it would fail every later move again.
        cancel();
        // After changedBehind() the dataset has been reopened and is browsing, so the cancel()
        // above finds nothing to undo.
        throw;
    }
    m_state = State::Browse;
    notifyState();
    notifyDataChange();
    fire(afterPost);
    return true;
}

void Dataset::writeRow()
{
    QSqlQuery changeQuery;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_modified[i]) {
            columns << column(m_fields[i].name);
            values << bindable(m_fields[i].type, m_buffer.values[i]);
        }
    const bool inserting = m_state == State::Insert;
    if (inserting) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                    .arg(quoted(m_table), columns.join(QLatin1Char(',')),
                                                         marks.join(QLatin1Char(',')));
        // Appends of the same columns share one statement while the list is open: a
        // transfer appends its traces one by one, and the table's triggers make each
        // new preparation dearer than the row it stores.
        if (sql != m_insertSql) {
            m_insert = QSqlQuery(m_connection->database());
            m_insertSql = m_insert.prepare(sql) ? sql : QString();
        }
    } else {
        if (columns.isEmpty())
            return;
        changeQuery = QSqlQuery(m_connection->database());
        changeQuery.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                .arg(quoted(m_table), columns.join(QStringLiteral(" = ?, ")),
                                     rowMatch(m_rows[m_current], values)));
    }
    QSqlQuery &q = inserting ? m_insert : changeQuery;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        writeFailed(q.lastError());
    if (!inserting && q.numRowsAffected() != 1)
        changedBehind();
    if (inserting)
        changedRows(); // the new row takes its key's place
    else
        changedRow(m_current);
    if (!inserting) {
        keepWritten(m_buffer.rowid);
        // The columns just written now hold exactly what the row holds.
        auto loose = m_looseFields.find(m_buffer.rowid);
        if (loose != m_looseFields.end()) {
            loose->erase(std::remove_if(loose->begin(), loose->end(), [this](int f) { return m_modified[f]; }), loose->end());
            if (loose->isEmpty())
                m_looseFields.erase(loose);
        }
    }

    Row stored = m_buffer;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type == FieldType::Blob || m_fields[i].onDemand)
            stored.values[i] = QVariant();
    if (!inserting)
        stored.rowid = m_buffer.rowid;
    else if (m_server)
        stored.rowid = m_buffer.values[m_keyField].toLongLong(); // the program numbers a server's rows
    else
        stored.rowid = q.lastInsertId().toLongLong();
    if (m_lazy)
        stored.values.clear(); // read from the file when asked for, as every other row
    if (!inserting) {
        m_rows[m_current] = stored;
        return;
    }
    // An integer key left unassigned is the row number the file gave it.
    if (!m_lazy && m_keyField >= 0 && stored.values[m_keyField].isNull()
        && m_fields[m_keyField].type == FieldType::Integer)
        stored.values[m_keyField] = stored.rowid;
    m_rows.removeAt(m_current);
    if (m_lazy) {
        m_current = m_rows.insertPlaced(stored);
        return;
    }
    m_current = sortedPosition(stored);
    m_rows.insert(m_current, stored);
}

// The condition that names exactly the row the list shows: its place in the file
// and every value it holds there. Another program's change to the row, or a new row
// in the place of a deleted one, then matches nothing.
QString Dataset::rowMatch(const Row &row, QVariantList &values) const
{
    QStringList terms{placeColumn() + QStringLiteral(" = ?")};
    values << row.rowid;
    // A list that reads its values on demand names the row by the values it read last.
    const auto read = m_readRows.constFind(row.rowid);
    if (m_lazy && read == m_readRows.cend())
        return terms.first();
    const QVector<int> loose = m_lazy ? read->loose : m_looseFields.value(row.rowid);
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].type == FieldType::Blob || (m_fields[i].onDemand && !m_lazy) || loose.contains(i))
            continue;
        terms << column(m_fields[i].name) + sameAs();
        values << bindable(m_fields[i].type, m_lazy ? read->values[i] : row.values[i]);
    }
    return terms.join(QStringLiteral(" AND "));
}

QString Dataset::subject() const
{
    return databaseNamed(m_connection->dataSourceName(), m_connection->fileName());
}

void Dataset::changedBehind()
{
    close();
    open();
    throw DatabaseError(QStringLiteral("%1: запись изменена или удалена другой программой; список прочитан заново, "
                                       "изменение не сохранено\nПодробности: %2")
                            .arg(subject(), m_name));
}

// A write refused because another copy of the program holds the file says so: the
// disk and the folder are not what to look at then.
void Dataset::writeFailed(const QSqlError &error) const
{
    if (!m_connection->lockProblem().isEmpty())
        throwSqlError(subject(), m_name, error,
                      QStringLiteral("она открыта только для чтения, изменения не сохранены: %1")
                          .arg(m_connection->lockProblem()));
    if (m_connection->heldByOtherCopy())
        throwSqlError(subject(), m_name, error,
                      QStringLiteral("она уже открыта другой копией программы, здесь она открыта только для чтения, "
                                     "изменения не сохранены: закройте другую копию программы и запустите эту заново"));
    throwSqlError(subject(), m_name, error);
}

// A new row takes its place in key order; a table without a key keeps insertion order.
int Dataset::sortedPosition(const Row &row) const
{
    if (m_keyField < 0)
        return m_rows.size();
    const double key = row.values[m_keyField].toDouble();
    int low = 0;
    int high = m_rows.size();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (key < m_rows[middle].values[m_keyField].toDouble())
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void Dataset::cancel()
{
    if (m_state == State::Insert || m_current < 0)
        changedRows();
    else
        changedRow(m_current);
    if (m_state == State::Insert) {
        m_rows.removeAt(m_current);
        m_current = std::min(m_current, int(m_rows.size()) - 1);
    }
    if (m_state == State::Edit || m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer = Row();
        notifyState();
        notifyDataChange();
    }
}

void Dataset::remove()
{
    requireActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    requireRow();
    fire(beforeScroll);
    QSqlQuery q(m_connection->database());
    QVariantList values;
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(m_table), rowMatch(m_rows[m_current], values)));
    for (const QVariant &v : std::as_const(values))
        q.addBindValue(v);
    if (!q.exec())
        writeFailed(q.lastError());
    if (q.numRowsAffected() != 1)
        changedBehind();
    m_looseFields.remove(m_rows[m_current].rowid);
    m_readRows.remove(m_rows[m_current].rowid);
    m_rows.removeAt(m_current);
    changedRows();
    m_current = std::min(m_current, int(m_rows.size()) - 1);
    m_bof = m_eof = m_rows.isEmpty();
    notifyDataChange();
    fire(afterDelete);
    fire(afterScroll);
}

QString Dataset::fieldName(int index) const
{
    return m_fields.value(index).name;
}

// The index must be valid here, whereas fieldName() answers an unknown index with an empty name.
Dataset::FieldType Dataset::fieldType(int index) const
{
    return m_fields.at(index).type;
}

int Dataset::fieldIndex(const QString &name) const
{
    // Names are stored in upper case, so the case of the request does not matter. An unknown name
    // throws; there is no -1 to check for.
    const auto it = m_fieldIndex.constFind(name.toUpper());
    if (it == m_fieldIndex.cend())
        throw DatabaseError(QStringLiteral("%1: нет поля «%2»").arg(m_name, name));
    return *it;
}

QVariant Dataset::value(int index) const
{
    requireActive();
    if (index < 0 || index >= m_fields.size())
        throw DatabaseError(QStringLiteral("%1: field index %2 out of range").arg(m_name).arg(index));
    if (m_current < 0)
        return QVariant();
    // The list holds no blobs, so asBytes() decides between the buffer and the file. It calls back
    // here only for other types, so the two cannot loop.
    if (m_fields[index].type == FieldType::Blob)
        return asBytes(index);
    const bool editing = m_state == State::Edit || m_state == State::Insert;
    return editing ? m_buffer.values[index] : held(m_current, index);
}

// A scalar value of a row as the dataset holds it: in memory, or on demand from the file.
QVariant Dataset::held(int row, int index) const
{
    if (!m_lazy && !m_fields[index].onDemand)
        return m_rows[row].values[index];
    if (m_lazy && index == m_keyField)
        return m_rows[row].rowid;
    if (m_fields[index].type == FieldType::Blob)
        return QVariant();
    return readRow(m_rows[row].rowid).values[index];
}

// Every value of a row before its blobs and after them, in one read: a grid paints
// a row's cells one after another, and a move reads the row's values again. The
// rows last read are kept, as a list that holds its values keeps them; a row gone
// from the file reads as empty.
const Dataset::ReadRow &Dataset::readRow(qint64 rowid) const
{
    constexpr int kKeptRows = 256;
    const auto kept = m_readRows.constFind(rowid);
    if (kept != m_readRows.cend())
        return *kept;
    QVector<int> scalar;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type != FieldType::Blob)
            scalar << i;
    auto query = m_blobQueries.find(-1);
    if (query == m_blobQueries.end()) {
        QStringList columns;
        for (int i : std::as_const(scalar))
            columns << column(m_fields[i].name);
        QSqlQuery q(m_connection->database());
        if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(columns.join(QLatin1Char(',')), quoted(m_table), placeColumn()))) {
            if (readLost(q.lastError()))
                return m_lostRow = ReadRow{QVector<QVariant>(m_fields.size()), {}};
            throwSqlError(subject(), m_name, q.lastError());
        }
        query = m_blobQueries.insert(-1, q);
    }
    QSqlQuery &q = *query;
    q.bindValue(0, rowid);
    if (!q.exec()) {
        if (readLost(q.lastError()))
            return m_lostRow = ReadRow{QVector<QVariant>(m_fields.size()), {}};
        throwSqlError(subject(), m_name, q.lastError());
    }
    ReadRow row;
    row.values.resize(m_fields.size());
    QVector<int> damagedAt;
    if (q.next()) {
        for (int c = 0; c < scalar.size(); ++c) {
            const int field = scalar[c];
            const QVariant stored = q.value(c);
            try {
                row.values[field] = normalized(m_fields[field].type, stored);
            } catch (const ConversionError &) {
                // a damaged value reads as empty
                damagedAt << c;
            }
            if (!storedAsHeld(stored, bindable(m_fields[field].type, row.values[field])))
                row.loose << field;
        }
        for (int c : std::as_const(damagedAt))
            tellDamage(damageText(rowid, row.values, scalar[c], q.value(c)));
    }
    q.finish();
    if (m_readRows.size() >= kKeptRows)
        m_readRows.clear();
    return *m_readRows.insert(rowid, row);
}

// What was just written is what the file holds: a later change of the row is
// checked against it.
void Dataset::keepWritten(qint64 rowid)
{
    const auto kept = m_readRows.find(rowid);
    if (kept == m_readRows.end())
        return;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_modified.value(i) && m_fields[i].type != FieldType::Blob) {
            kept->values[i] = m_buffer.values[i];
            kept->loose.removeAll(i);
        }
}

// One prepared statement per column for as long as the dataset is open: a redraw
// reads several blobs, the button repeat every few milliseconds.
QVariant Dataset::readStored(qint64 rowid, int index) const
{
    auto query = m_blobQueries.find(index);
    if (query == m_blobQueries.end()) {
        QSqlQuery q(m_connection->database());
        if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(column(m_fields[index].name), quoted(m_table), placeColumn()))) {
            if (readLost(q.lastError()))
                return QVariant();
            throwSqlError(subject(), m_name, q.lastError());
        }
        query = m_blobQueries.insert(index, q);
    }
    QSqlQuery &q = *query;
    q.bindValue(0, rowid);
    if (!q.exec()) {
        if (readLost(q.lastError()))
            return QVariant();
        throwSqlError(subject(), m_name, q.lastError());
    }
    const QVariant stored = q.next() ? q.value(0) : QVariant();
    q.finish();
    return stored;
}

// Unlike value(), answers a bad index or a closed dataset with null instead of throwing. The
// current row shows its unposted values during an edit. Blob content has to be asked for through
// bytesAt().
QVariant Dataset::valueAt(int row, int index) const
{
    if (row < 0 || row >= m_rows.size() || index < 0 || index >= m_fields.size())
        return QVariant();
    const bool editing = m_state == State::Edit || m_state == State::Insert;
    return editing && row == m_current ? m_buffer.values[index] : held(row, index);
}

QString Dataset::textAt(int row, int index) const
{
    return textOf(index, valueAt(row, index));
}

qint64 Dataset::integerAt(int row, int index) const
{
    const QVariant v = valueAt(row, index);
    // Fractions are cut off as in normalized(): 2.7 gives 2, where toLongLong() on the variant
    // would give 3.
    return m_fields.value(index).type == FieldType::Float ? qint64(v.toDouble()) : v.toLongLong();
}

QByteArray Dataset::bytesAt(int row, int index) const
{
    if (row < 0 || row >= m_rows.size() || index < 0 || index >= m_fields.size())
        return QByteArray();
    if (m_fields[index].type != FieldType::Blob)
        return valueAt(row, index).toByteArray();
    const bool editing = (m_state == State::Edit || m_state == State::Insert) && row == m_current;
    // A blob not assigned during an edit is null in the buffer, so it is read from the file. A new
    // row has nothing in the file yet, so there the buffer is the only source.
    if (editing && (m_modified.value(index) || m_state == State::Insert))
        return m_buffer.values[index].toByteArray();
    return readStored(m_rows[row].rowid, index).toByteArray();
}

QString Dataset::asString(int index) const
{
    return textOf(index, value(index));
}

QString Dataset::textOf(int index, const QVariant &v) const
{
    if (v.isNull())
        return QString();
    const Field &f = m_fields[index];
    switch (f.type) {
    case FieldType::Integer:
        return NumberText::intToStr(v.toLongLong());
    case FieldType::Float:
        // Negative decimals mean that no fixed number was set for the field.
        return f.decimals >= 0 ? NumberText::formatFixed(v.toDouble(), 15, f.decimals) : NumberText::floatToStr(v.toDouble());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        // Latin-1 turns each byte into one character, the reverse of what normalized() does when
        // text is assigned to a blob.
        return QString::fromLatin1(v.toByteArray());
    case FieldType::Text:
        break;
    }
    return v.toString();
}

qint64 Dataset::asInteger(const QString &name) const
{
    const QVariant v = value(name);
    return m_fields[fieldIndex(name)].type == FieldType::Float ? qint64(v.toDouble()) : v.toLongLong();
}

double Dataset::asFloat(const QString &name) const
{
    return value(name).toDouble();
}

bool Dataset::asBoolean(const QString &name) const
{
    return value(name).toBool();
}

QByteArray Dataset::asBytes(int index) const
{
    requireActive();
    if (m_current < 0)
        return QByteArray();
    const bool editing = m_state == State::Edit || m_state == State::Insert;
    // Same choice as in bytesAt(), for the current row: the buffer for a new row or an assigned
    // column, otherwise the stored value.
    if (editing && (m_modified.value(index) || m_state == State::Insert))
        return m_buffer.values[index].toByteArray();
    if (m_fields.value(index).type != FieldType::Blob)
        return value(index).toByteArray();
    return readStored(m_rows[m_current].rowid, index).toByteArray();
}

void Dataset::setValue(int index, const QVariant &value)
{
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DatabaseError(QStringLiteral("%1: набор данных не в режиме правки").arg(m_name));
    if (index < 0 || index >= m_fields.size())
        throw DatabaseError(QStringLiteral("%1: field index %2 out of range").arg(m_name).arg(index));
    m_buffer.values[index] = normalized(m_fields[index].type, value);
    m_modified[index] = true;
    changedRow(m_current);
    notifyDataChange(index);
}

void Dataset::setAsString(int index, const QString &text)
{
    setValue(index, QVariant(text));
}

void Dataset::disableControls()
{
    // Calls nest, and each needs its own enableControls(). Only followers are silenced; handlers
    // run by fire(), such as afterScroll, still run.
    ++m_disabled;
}

void Dataset::enableControls()
{
    // A surplus call is ignored, so the count cannot go below zero.
    if (m_disabled == 0)
        return;
    // One pair of notifications stands for all those held back since the first disableControls().
    if (--m_disabled == 0) {
        notifyState();
        notifyDataChange();
    }
}

void Dataset::changedRows()
{
    ++m_version;
    m_touchedRow = -1;
}

void Dataset::changedRow(int row)
{
    if (row != m_touchedRow) {
        m_touchedFrom = m_version;
        m_touchedRow = row;
    }
    ++m_version;
}

void Dataset::notifyDataChange(int field)
{
    if (m_disabled > 0)
        return;
    // A handler may unlink a source while we walk them.
    const QVector<DatasetFollower *> followers = m_followers;
    for (DatasetFollower *follower : followers)
        follower->datasetDataChanged(field);
}

void Dataset::notifyState()
{
    if (m_disabled > 0)
        return;
    // A copy, as in notifyDataChange(), so that the list may change during the walk.
    const QVector<DatasetFollower *> followers = m_followers;
    for (DatasetFollower *follower : followers)
        follower->datasetStateChanged();
}

void Dataset::addFollower(DatasetFollower *follower)
{
    m_followers.append(follower);
}

void Dataset::removeFollower(DatasetFollower *follower)
{
    m_followers.removeAll(follower);
}

void Dataset::connectionClosing()
{
    // Comes while the database is still open, and close() does not post: a pending change is lost
    // unless it was posted before disconnecting.
    close();
}

void Dataset::connectionDestroyed()
{
    // The connection's destructor disconnects first, so the dataset is already closed here.
    // Methods that need an active dataset can therefore use m_connection unchecked, while open()
    // and the destructor test it.
    m_connection = nullptr;
}

void Dataset::fire(const Event &event)
{
    // Handlers are optional. beforePost is not run through here, because post() needs its answer.
    if (event)
        event(*this);
}
