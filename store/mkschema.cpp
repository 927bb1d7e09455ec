// Build step: makes the empty database files of the program from schema.sql.
// Usage: mkschema <schema.sql> <folder>; writes <folder>/<database>.mdb for each
// "-- database <name>" section, replacing files made by an earlier build.

#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

using Schema::Section;

// Ends the process with status 1, so that the build sees the step as failed. Since it never
// returns, callers go on after a check without an else branch.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "mkschema: %s\n", qPrintable(message));
    std::exit(1);
}

QVector<Section> readSections(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1").arg(path));
    QString problem;
    // SectionsOf reports a bad schema through `problem`; a non-empty text ends the run before any
    // database file is removed or written.
    const QVector<Section> sections = Schema::SectionsOf(QString::fromUtf8(file.readAll()), problem);
    if (!problem.isEmpty())
        fail(problem);
    return sections;
}

// The CREATE TABLE text of a table already made, with its primary key dropped.
QString tableWithoutKey(const QString &folder, const QString &database, const QString &table)
{
    QString text;
    {
        // The inner scope destroys the connection and its query before removeDatabase below, which
        // must not be called while either is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
        db.setDatabaseName(QDir(folder).filePath(database + QStringLiteral(".mdb")));
        if (!db.open())
            fail(db.lastError().text());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
        q.addBindValue(table);
        if (!q.exec() || !q.next())
            fail(QStringLiteral("no table %1 in %2").arg(table, database));
        text = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("source"));
    // SQLite keeps a table's CREATE text as it was written, so the edit is a plain one: "REC_ID
    // INTEGER PRIMARY KEY" becomes "REC_ID INTEGER NOT NULL". The copy may then hold the same
    // number twice and no longer gives out numbers by itself. Only the upper-case words match.
    text.replace(QRegularExpression(QStringLiteral("\\bPRIMARY KEY\\b")), QStringLiteral("NOT NULL"));
    return text;
}

void makeDatabase(const QString &folder, const Section &section)
{
    const QString file = QDir(folder).filePath(section.database + QStringLiteral(".mdb"));
    // The file must start empty: a CREATE TABLE would fail on a table left by an earlier build.
    QFile::remove(file);
    QStringList statements;
    for (const QString &s : section.statements) {
        // "@copy T D" stands for table T of database D: words[1] is the table, words[2] the
        // database, whose file is read for the CREATE text.
        if (s.startsWith(QLatin1String("@copy "))) {
            const QStringList words = s.split(QLatin1Char(' '));
            statements << tableWithoutKey(folder, words[2], words[1]);
        } else {
            statements << s;
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("target"));
        db.setDatabaseName(file);
        if (!db.open())
            fail(db.lastError().text());
        QSqlQuery q(db);
        for (const QString &s : std::as_const(statements))
            if (!q.exec(s))
                fail(QStringLiteral("%1: %2\n%3").arg(section.database, q.lastError().text(), s));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("target"));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's SQL drivers are plugins, and loading them needs an application object.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        fail(QStringLiteral("usage: mkschema <schema.sql> <folder>"));
    QDir().mkpath(args[2]);
    // Sections are made in the order of the schema, so an @copy finds its table only in a database
    // whose section stands earlier.
    for (const Section &section : readSections(args[1]))
        makeDatabase(args[2], section);
    return 0;
}
