/*
 * Compares the archive found on the server with the schema built into the program and names the
 * first difference in Russian. ServerSchemaProblem goes from the coarse to the fine: version, then
 * tables and columns with their types, then indexes, then triggers, and an empty string means that
 * nothing differed. The server's side is read from PostgreSQL's catalogue for the current schema
 * only, and nothing is changed there.
 */
#include "ServerSchema.h"
#include "Schema.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The result points into `sections`, so the caller's vector must outlive it.
const Schema::Section *traceSection(const QVector<Schema::Section> &sections)
{
    for (const Schema::Section &section : sections)
        if (section.database == QLatin1String("vlm40_data"))
            return &section;
    return nullptr;
}

// The catalogue itself, not its information_schema views: they cost several times
// as much, at every start.
bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_class WHERE relkind = 'r' AND relname = ? "
                             "AND relnamespace = current_schema()::regnamespace"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

} // namespace

// 0 stands for no archive: the version table is missing, cannot be read or holds no row, since
// max() over no rows is null and null reads as 0.
int ServerSchemaVersion(const QSqlDatabase &db)
{
    if (!tableExists(db, Schema::VersionTable))
        return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT max(version) FROM %1").arg(Schema::VersionTable)) || !q.next())
        return 0;
    return q.value(0).toInt();
}

QString ServerSchemaProblem(const QSqlDatabase &db)
{
    QString problem;
    const QVector<Schema::Section> sections = Schema::SectionsOf(Schema::ProgramText(), problem);
    const Schema::Section *section = traceSection(sections);
    if (!section)
        return QStringLiteral("в программе нет описания таблиц архива");
    // Tested before the columns, so that an archive of another version is reported as such and not
    // as a missing column.
    const int version = ServerSchemaVersion(db);
    if (version == 0)
        return QStringLiteral("в базе данных «%1» нет архива рефлектограмм: его создаёт администратор командой "
                              "«velmar-archive init»")
            .arg(db.databaseName());
    const int wanted = Schema::ProgramVersion();
    if (version != wanted)
        return QStringLiteral("архив сделан для другой версии программы: версия его таблиц %1, а этой программе нужна "
                              "версия %2")
            .arg(version)
            .arg(wanted);

    QHash<QString, QString> present; // table.column → type
    QSqlQuery q(db);
    // attnum above 0 leaves out PostgreSQL's system columns, and attisdropped those dropped, which
    // stay in the catalogue. The type must be spelt just as ServerColumns spells it: where
    // "bigint" is expected, "integer" is a mismatch.
    if (!q.exec(QStringLiteral("SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                               "JOIN pg_class c ON c.oid = a.attrelid WHERE c.relkind = 'r' AND a.attnum > 0 "
                               "AND NOT a.attisdropped AND c.relnamespace = current_schema()::regnamespace")))
        return QStringLiteral("не удалось прочитать описание таблиц: %1").arg(q.lastError().databaseText());
    QSet<QString> tables;
    while (q.next()) {
        present.insert(q.value(0).toString() + QLatin1Char('.') + q.value(1).toString(), q.value(2).toString());
        tables << q.value(0).toString();
    }
    // Only what the program expects is looked for, so extra tables and columns do not matter. Keys
    // have the form "master.rec_id"; column names go back to capitals just for the message.
    for (const Schema::ServerColumn &column : Schema::ServerColumns(*section)) {
        if (!tables.contains(column.table))
            return QStringLiteral("в архиве нет таблицы «%1»").arg(column.table);
        const auto found = present.constFind(column.table + QLatin1Char('.') + column.name);
        if (found == present.constEnd())
            return QStringLiteral("в таблице «%1» нет столбца «%2»").arg(column.table, column.name.toUpper());
        if (*found != column.dataType)
            return QStringLiteral("столбец «%1» таблицы «%2» имеет тип «%3», а нужен «%4»")
                .arg(column.name.toUpper(), column.table, *found, column.dataType);
    }
    QStringList indexes;
    // If the list cannot be read it stays empty, and the first expected index is reported as
    // missing; the triggers below work the same way.
    if (q.exec(QStringLiteral("SELECT relname FROM pg_class WHERE relkind = 'i' "
                              "AND relnamespace = current_schema()::regnamespace")))
        while (q.next())
            indexes << q.value(0).toString();
    for (const QString &index : Schema::IndexNames(*section))
        if (!indexes.contains(index))
            return QStringLiteral("в архиве нет индекса «%1»").arg(index);
    // Without its triggers the kept count of the traces would drift from the rows.
    QStringList triggers;
    // tgisinternal marks the triggers PostgreSQL makes itself, such as those behind foreign keys.
    if (q.exec(QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                              "WHERE NOT t.tgisinternal AND c.relnamespace = current_schema()::regnamespace")))
        while (q.next())
            triggers << q.value(0).toString();
    for (const QString &trigger : Schema::ServerTriggerNames(*section))
        if (!triggers.contains(trigger))
            return QStringLiteral("в архиве нет триггера «%1»").arg(trigger);
    return QString();
}
