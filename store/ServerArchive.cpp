/*
 * Makes, checks and fills the trace archive on a PostgreSQL server, each command giving back its
 * success and a Russian text for the user. All three do their server work in a callback of
 * onServer, which opens the connection, turns a failed opening into the outcome and drops the Qt
 * connections at the end. Checking and importing first ask ServerSchemaProblem whether the
 * archive's tables fit the program; creation instead refuses a database that already has them. An
 * import converts the rows of a local SQLite file to the server's types and commits them in
 * chunks.
 */
#include "ServerArchive.h"
#include "Columns.h"
#include "Schema.h"
#include "ServerSchema.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>

#include <functional>

using namespace Columns;

namespace {

const QString kServer = QStringLiteral("velmar-archive-server");
const QString kLocal = QStringLiteral("velmar-archive-file");

ArchiveOutcome failed(const QString &text)
{
    return {false, text};
}

// The Qt connections are removed after their last use, whatever the command's end.
struct Connections {
    ~Connections()
    {
        QSqlDatabase::removeDatabase(kServer);
        QSqlDatabase::removeDatabase(kLocal);
    }
};

QString sqlProblem(const QSqlQuery &q)
{
    return q.lastError().databaseText().trimmed().isEmpty() ? q.lastError().text() : q.lastError().databaseText().trimmed();
}

// Runs `work` on the open server connection; the connection's failure is the outcome.
ArchiveOutcome onServer(const ServerPlace &place, const std::function<ArchiveOutcome(QSqlDatabase &)> &work,
                        const QString &password = QString())
{
    // Declared before `db`, so it is destroyed after it: QSqlDatabase::removeDatabase must not run
    // while a handle or query still uses the connection. The handles and queries that `work`
    // creates are its locals and are gone by then too.
    Connections removed;
    QSqlError failure;
    QSqlDatabase db = OpenServer(place, kServer, password, failure);
    if (failure.isValid())
        return {false, ServerProblemText(place, failure), RefusalOf(failure)};
    ArchiveOutcome outcome = work(db);
    db.close();
    return outcome;
}

// A failed count yields "?" rather than an error, so CheckArchive still reports a fitting archive
// as in order.
QString traceCount(QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT count(*) FROM master")) && q.next() ? q.value(0).toString() : QStringLiteral("?");
}

} // namespace

ArchiveOutcome InitArchive(const ServerPlace &place, const QString &grantTo)
{
    // A role name cannot be bound: only a plain one is taken, and quoted.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // An empty name means no grants. "trace_reader" passes, "trace-reader" and "1reader" are
    // refused before any connection is opened. The quotes in the GRANT statements also keep
    // capitals, which PostgreSQL would otherwise fold to lower case.
    if (!grantTo.isEmpty() && !plainName.match(grantTo).hasMatch())
        return failed(QStringLiteral("Имя роли «%1» не подходит: только латинские буквы, цифры и «_»").arg(grantTo));
    return onServer(place, [&](QSqlDatabase &db) {
        QString problem;
        const QVector<Schema::Section> sections = Schema::SectionsOf(Schema::ProgramText(), problem);
        const Schema::Section *trace = nullptr;
        for (const Schema::Section &section : sections)
            if (section.database == QLatin1String("vlm40_data"))
                trace = &section;
        if (!trace)
            return failed(QStringLiteral("В программе нет описания таблиц архива"));
        QSqlQuery q(db);
        // Either table alone is enough to stop: with only `master` present, the version shown in
        // the refusal is 0. Only the current schema is looked at, the one where an unqualified
        // CREATE TABLE puts its table.
        q.prepare(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                                 "AND table_name IN ('master', ?)"));
        q.addBindValue(Schema::VersionTable);
        if (!q.exec())
            return failed(QStringLiteral("Не удалось прочитать список таблиц: %1").arg(sqlProblem(q)));
        if (q.next())
            return failed(QStringLiteral("В базе данных «%1» архив уже есть (версия таблиц %2); ничего не изменено")
                              .arg(place.shown())
                              .arg(ServerSchemaVersion(db)));
        QStringList statements = Schema::ServerStatements(*trace);
        statements << QStringLiteral("CREATE TABLE %1 (version INTEGER NOT NULL)").arg(Schema::VersionTable);
        if (!grantTo.isEmpty())
            statements << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON master TO \"%1\"").arg(grantTo)
                       // The count's triggers run as the one who writes the traces.
                       << QStringLiteral("GRANT SELECT, INSERT, UPDATE ON %1 TO \"%2\"")
                              .arg(Columns::MasterCount::Table, grantTo)
                       << QStringLiteral("GRANT SELECT ON %1 TO \"%2\"").arg(Schema::VersionTable, grantTo);
        // PostgreSQL rolls back CREATE and GRANT like other statements, so one transaction for the
        // tables, the grants and the version row leaves either the whole archive or nothing, and a
        // failed run can be repeated.
        if (!db.transaction())
            return failed(db.lastError().text());
        for (const QString &statement : std::as_const(statements))
            if (!q.exec(statement)) {
                const QString why = sqlProblem(q);
                db.rollback();
                return failed(QStringLiteral("Архив не создан: %1").arg(why));
            }
        q.prepare(QStringLiteral("INSERT INTO %1 (version) VALUES (?)").arg(Schema::VersionTable));
        q.addBindValue(Schema::ProgramVersion());
        if (!q.exec() || !db.commit()) {
            const QString why = sqlProblem(q);
            db.rollback();
            return failed(QStringLiteral("Архив не создан: %1").arg(why));
        }
        return ArchiveOutcome{true, QStringLiteral("Архив создан в базе данных «%1»: версия таблиц %2")
                                        .arg(place.shown())
                                        .arg(Schema::ProgramVersion())};
    });
}

ArchiveOutcome CheckArchive(const ServerPlace &place, const QString &password)
{
    return onServer(
        place,
        [&](QSqlDatabase &db) {
        const QString problem = ServerSchemaProblem(db);
        if (!problem.isEmpty())
            return failed(QStringLiteral("Архив «%1» не подходит этой программе: %2").arg(place.shown(), problem));
        return ArchiveOutcome{true, QStringLiteral("Архив «%1» в порядке: версия таблиц %2, рефлектограмм: %3")
                                        .arg(place.shown())
                                        .arg(Schema::ProgramVersion())
                                        .arg(traceCount(db))};
        },
        password);
}

namespace {

// A value of a local row in the form of its server column; false when it does not
// read as that type (SQLite keeps what it was given).
bool serverValue(const QString &dataType, const QVariant &local, QVariant &value)
{
    if (local.isNull()) {
        value = QVariant();
        return true;
    }
    bool ok = true;
    if (dataType == QLatin1String("bigint") || dataType == QLatin1String("smallint")) {
        // A tick stored as a word by some other writer reads as one.
        if (local.typeId() == QMetaType::QString && dataType == QLatin1String("smallint")) {
            // Case and outer spaces do not matter: " TRUE " gives 1, "false" gives 0, and "yes"
            // returns false, so ImportFile leaves the row out. `value` is set even then and must
            // not be used.
            const QString text = local.toString().trimmed().toLower();
            ok = text == QLatin1String("0") || text == QLatin1String("1") || text == QLatin1String("true")
              || text == QLatin1String("false");
            value = (text == QLatin1String("1") || text == QLatin1String("true")) ? 1 : 0;
            return ok;
        }
        value = local.toLongLong(&ok);
    } else if (dataType == QLatin1String("double precision")) {
        value = local.toDouble(&ok);
    } else if (dataType == QLatin1String("bytea")) {
        value = local.toByteArray();
    } else {
        value = local.toString();
    }
    return ok;
}

} // namespace

ArchiveOutcome ImportFile(const ServerPlace &place, const QString &file)
{
    if (!QFileInfo(file).isFile())
        return failed(QStringLiteral("Файл «%1» не найден").arg(file));
    return onServer(place, [&](QSqlDatabase &server) {
        const QString problem = ServerSchemaProblem(server);
        if (!problem.isEmpty())
            return failed(QStringLiteral("Архив «%1» не подходит этой программе: %2").arg(place.shown(), problem));

        QSqlDatabase local = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kLocal);
        // A URI is what carries mode=ro to SQLite. It is fully encoded because a "#" or "?" in the
        // path would otherwise end the path there: "a#1.db" goes in as "a%231.db".
        QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=ro"));
        local.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        local.setDatabaseName(url.toString(QUrl::FullyEncoded));
        QSqlQuery rows(local);
        rows.setForwardOnly(true);
        if (!local.open() || !rows.exec(QStringLiteral("SELECT %1 FROM master ORDER BY %2")
                                            .arg(Master::All.join(QStringLiteral(", ")), Master::RecId)))
            return failed(QStringLiteral("Файл «%1» не читается как база рефлектограмм: %2")
                              .arg(file, local.isOpen() ? sqlProblem(rows) : local.lastError().text()));

        QString sectionProblem;
        QHash<QString, QString> types;
        for (const Schema::Section &section : Schema::SectionsOf(Schema::ProgramText(), sectionProblem))
            if (section.database == QLatin1String("vlm40_data"))
                for (const Schema::ServerColumn &column : Schema::ServerColumns(section))
                    types.insert(column.name, column.dataType);

        // The file goes in by chunks, each a transaction of its own: within one, every
        // row's count trigger updates the same count row again, which grows dearer with
        // each version it leaves. A run cut short is finished by running it again, as
        // the traces already there are skipped.
        constexpr int kChunk = 500;
        // `added` counts the rows inserted, `committed` those of them already committed; the
        // difference is the size of the open chunk, which a rollback loses.
        int added = 0, skipped = 0, unreadable = 0, committed = 0;
        QSqlQuery q(server);
        // Rolls back the open chunk only. With 1203 new traces and a failure after the second
        // commit, 1000 stay in the archive and the text says so.
        const auto abortWith = [&](const QString &why) {
            server.rollback();
            if (committed == 0)
                return failed(QStringLiteral("Ничего не добавлено в архив: %1").arg(why));
            return failed(QStringLiteral("Из файла «%1» в архив добавлено рефлектограмм: %2, остальные не добавлены: %3. "
                                         "Повторите команду: добавленные будут пропущены")
                              .arg(file)
                              .arg(committed)
                              .arg(why));
        };
        const auto abort = [&](const QSqlQuery &failedQuery) { return abortWith(sqlProblem(failedQuery)); };
        qint64 next = 0;
        // Other writers wait while a chunk goes in: its numbers follow the largest one.
        const auto beginChunk = [&] {
            if (!server.transaction())
                return false;
            // The lock shuts out other writers and other imports but not plain reads, and lasts
            // until the transaction ends. It must come before max(), or another import could take
            // the same numbers. An empty table gives 0, so numbering starts at 1; a largest number
            // of 1200 gives 1201.
            if (!q.exec(QStringLiteral("LOCK TABLE master IN SHARE ROW EXCLUSIVE MODE"))
                || !q.exec(QStringLiteral("SELECT coalesce(max(%1), 0) FROM master").arg(Master::RecId)) || !q.next())
                return false;
            next = q.value(0).toLongLong() + 1;
            return true;
        };
        if (!beginChunk())
            return q.lastError().isValid() ? abort(q) : abortWith(server.lastError().text());

        // IS NOT DISTINCT FROM treats two nulls as equal, where "=" would find no match and a
        // repeated import would add such a trace again. Rows inserted earlier in this run are seen
        // too, so a trace repeated within the file goes in once.
        QSqlQuery present(server);
        present.prepare(QStringLiteral("SELECT 1 FROM master WHERE %1 IS NOT DISTINCT FROM ? AND %2 IS NOT DISTINCT "
                                       "FROM ? AND %3 IS NOT DISTINCT FROM ? LIMIT 1")
                            .arg(Master::DeviceType, Master::Date, Master::Points));
        QSqlQuery insert(server);
        insert.prepare(QStringLiteral("INSERT INTO master (%1) VALUES (%2)")
                           .arg(Master::All.join(QStringLiteral(", ")),
                                QStringList(Master::All.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
        while (rows.next()) {
            QVariantList values;
            bool readable = true;
            // The SELECT and the INSERT both list the columns in the order of Master::All, so one
            // index serves name, row and value. The first unreadable value ends the loop and the
            // whole row is left out.
            for (int i = 0; i < Master::All.size() && readable; ++i) {
                QVariant value;
                readable = serverValue(types.value(Master::All[i].toLower()), rows.value(i), value);
                values << value;
            }
            if (!readable) {
                ++unreadable;
                continue;
            }
            const int type = Master::All.indexOf(Master::DeviceType);
            const int date = Master::All.indexOf(Master::Date);
            const int points = Master::All.indexOf(Master::Points);
            present.addBindValue(values[type]);
            present.addBindValue(values[date]);
            present.addBindValue(values[points]);
            if (!present.exec())
                return abort(present);
            if (present.next()) {
                ++skipped;
                continue;
            }
            // Index 0 is taken as the place of REC_ID, and the file's own number is replaced.
            // Skipped and unreadable rows use up no number, so 1201 is followed by 1202 whatever
            // lies between them in the file.
            values[0] = next++;
            for (const QVariant &value : std::as_const(values))
                insert.addBindValue(value);
            if (!insert.exec())
                return abort(insert);
            // The chunk is full at 500 added and 0 committed, then at 1000 and 500. The commit
            // releases the lock, so beginChunk must take it again and read the largest number
            // afresh, as another writer may have added traces in between.
            if (++added - committed == kChunk) {
                if (!server.commit())
                    return abortWith(server.lastError().text());
                committed = added;
                if (!beginChunk())
                    return q.lastError().isValid() ? abort(q) : abortWith(server.lastError().text());
            }
        }
        // next() returns false both at the end and on a read error; without this test a file that
        // broke off halfway would pass as fully imported.
        if (rows.lastError().isValid())
            return abort(rows);
        // Commits the last, partly filled chunk. With exactly 500 new traces it holds no rows, and
        // the commit only ends the transaction and its lock.
        if (!server.commit())
            return abortWith(server.lastError().text());
        QString text = QStringLiteral("Из файла «%1» добавлено рефлектограмм: %2, уже были в архиве: %3")
                           .arg(file)
                           .arg(added)
                           .arg(skipped);
        if (unreadable > 0)
            text += QStringLiteral(", не читаются и пропущены: %1").arg(unreadable);
        return ArchiveOutcome{true, text};
    });
}
