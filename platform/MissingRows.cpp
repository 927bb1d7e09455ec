/*
 * Compares one table between two SQLite files and copies over the rows one of them lacks. Each
 * public function opens a Session, which joins both databases on a single connection, so that one
 * SQL statement can read the two as "main" and "source". The same generated SELECT serves counting
 * and appending, so both agree on what is missing. The session must outlive the queries made on
 * it, and closing it drops the connection.
 */
#include "MissingRows.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <stdexcept>

namespace MissingRows {

namespace {

// Sessions share this one name, so two must not be alive at once: the second would replace the
// first's connection.
const QString kConnection = QStringLiteral("missing_rows");

// Makes a name safe to paste into SQL, where it cannot be bound as a value: a"b becomes "a""b".
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString fileUrl(const QString &file, const QString &mode)
{
    // The encoding keeps a ? or # in a file name from being taken for the start of the query or
    // fragment.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(mode);
    return url.toString(QUrl::FullyEncoded);
}

// One connection on `main` (a file, or in memory) with `source` attached read-only
// as "source": shared first, else, where its index file cannot be made (a read-only
// folder), as a file nobody changes.
class Session
{
public:
    Session(const QString &main, const QString &source, const Table &table)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        // Without URI names SQLite would take the mode parameters, here and in ATTACH, as part of
        // a file name.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=1000"));
        // With mode=rw a missing file is an error; SQLite's default would create an empty database
        // there.
        db.setDatabaseName(main.isEmpty() ? QStringLiteral(":memory:") : fileUrl(main, QStringLiteral("mode=rw")));
        if (!db.open()) {
            // No destructor runs for a constructor that throws: the connection goes here.
            const QString problem = db.lastError().text();
            // The handle is let go first, because removeDatabase expects no live copy of the
            // connection.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(kConnection);
            fail(main, problem);
        }
        for (const QString &mode : {QStringLiteral("mode=ro"), QStringLiteral("mode=ro&immutable=1")}) {
            QSqlQuery attach(db);
            attach.prepare(QStringLiteral("ATTACH DATABASE ? AS source"));
            attach.addBindValue(fileUrl(source, mode));
            QSqlQuery probe(db);
            // The count proves that the table itself can be read, which a successful ATTACH does
            // not.
            if (attach.exec() && probe.exec(QStringLiteral("SELECT COUNT(*) FROM source.%1").arg(quoted(table.name)))) {
                m_attached = true;
                return;
            }
            m_problem = probe.lastError().isValid() ? probe.lastError().text() : attach.lastError().text();
            // Frees the name "source" for the second attempt; when ATTACH itself failed this does
            // nothing, and its result is ignored.
            QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE source"));
        }
    }
    // Callers declare their queries and handles after the session, so those are destroyed before
    // the connection is removed.
    ~Session()
    {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool attached() const { return m_attached; }
    QString problem() const { return m_problem; }
    static QSqlDatabase db() { return QSqlDatabase::database(kConnection, false); }

    [[noreturn]] static void fail(const QString &file, const QString &detail)
    {
        throw std::runtime_error(QStringLiteral("Не удалось прочитать базу данных «%1» (%2)").arg(file, detail).toStdString());
    }

private:
    bool m_attached = false;
    QString m_problem;
};

// The source's rows that the target lacks, every column but the key.
QString missingRows(const Table &table)
{
    QStringList values;
    QStringList same;
    for (const QString &column : table.columns) {
        if (column == table.key)
            continue;
        values << QStringLiteral("s.") + quoted(column);
        // IS treats two NULLs as equal; with = a row holding a NULL would never match and would be
        // appended again on each run.
        same << QStringLiteral("t.%1 IS s.%1").arg(quoted(column));
    }
    return QStringLiteral("SELECT %1 FROM source.%2 s WHERE NOT EXISTS (SELECT 1 FROM main.%2 t WHERE %3) ORDER BY s.%4")
        .arg(values.join(QLatin1Char(',')), quoted(table.name), same.join(QStringLiteral(" AND ")), quoted(table.key));
}

int countOf(QSqlQuery &q, const QString &select, const QString &file)
{
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(select)) || !q.next())
        Session::fail(file, q.lastError().text());
    return q.value(0).toInt();
}

} // namespace

// The source is attached to an empty in-memory database, so no second file is needed.
int Count(const QString &file, const Table &table)
{
    if (!QFileInfo(file).isFile())
        return -1;
    const Session session(QString(), file, table);
    if (!session.attached())
        return -1;
    QSqlQuery q(Session::db());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM source.%1").arg(quoted(table.name))) && q.next() ? q.value(0).toInt()
                                                                                                   : -1;
}

int CountMissing(const QString &target, const QString &source, const Table &table)
{
    const Session session(target, source, table);
    if (!session.attached())
        Session::fail(source, session.problem());
    QSqlQuery q(Session::db());
    return countOf(q, missingRows(table), target);
}

int AppendMissing(const QString &target, const QString &source, const Table &table)
{
    const Session session(target, source, table);
    if (!session.attached())
        Session::fail(source, session.problem());
    QSqlDatabase db = Session::db();
    // INSERT pairs columns by position, so this list must skip the key and keep the order just as
    // missingRows does.
    QStringList columns;
    for (const QString &column : table.columns)
        if (column != table.key)
            columns << quoted(column);
    if (!db.transaction())
        Session::fail(target, db.lastError().text());
    QSqlQuery q(db);
    // Counted inside the transaction, so the number returned matches the rows inserted. If this
    // throws, closing the session ends the transaction with nothing written.
    const int added = countOf(q, missingRows(table), target);
    if (!q.exec(QStringLiteral("INSERT INTO main.%1 (%2) %3").arg(quoted(table.name), columns.join(QLatin1Char(',')), missingRows(table)))
        || !db.commit()) {
        // Read before the rollback, which could replace the connection's last error. A valid query
        // error means the INSERT failed, otherwise the commit did.
        const QString problem = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        db.rollback();
        throw std::runtime_error(QStringLiteral("Не удалось добавить записи в базу данных «%1» (%2); она оставлена без изменений")
                                     .arg(target, problem)
                                     .toStdString());
    }
    return added;
}

} // namespace MissingRows
