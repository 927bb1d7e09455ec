#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// The schema description (store/schema.sql): the sections of each of the program's
// databases, read once and turned into the empty SQLite files at build time and into
// the trace archive's tables on a PostgreSQL server by its administrator's command.
namespace Schema {

struct Section {
    QString database;
    // CREATE statements; a table copied from another database's table without its
    // key is "@copy <table> <database>".
    QStringList statements;
    // Those of the statements that belong to the SQLite file alone (a "-- file only"
    // line before each): a server archive is made and checked without them.
    QStringList fileOnly;
    // The statements for a server alone (a "-- server only" line before each), in its
    // own dialect: kept apart from `statements`, so that no SQLite file is made of them.
    QStringList serverOnly;
};

// The sections of a schema text; a CREATE TRIGGER ends at its END, whose body holds
// statements of its own. On a statement outside any section `problem` says so and
// nothing is returned.
QVector<Section> SectionsOf(const QString &text, QString &problem);
// The number on the text's "-- version N" line, 0 without one. A server archive made
// from another version is refused by the program.
int VersionOf(const QString &text);

// The schema the program was built with.
QString ProgramText();
int ProgramVersion();

// A column of a table as the server holds it.
struct ServerColumn {
    QString table;
    QString name;     // lower case, as the server folds an unquoted name
    QString dataType; // as information_schema.columns names it
};

// The trace database's section in the server's dialect, its file-only statements left
// out and its server-only ones after the rest: its tables, indexes and triggers, and the columns the tables make.
// SQLite's types become the server's own: whole numbers of 64 bits, double precision, text, bytea; a tick stays
// the 0 or 1 the program writes.
QStringList ServerStatements(const Section &section);
QVector<ServerColumn> ServerColumns(const Section &section);
// The index names of a section, lower case.
QStringList IndexNames(const Section &section);
// The names of the triggers a section makes on a server, lower case.
QStringList ServerTriggerNames(const Section &section);

// The one-row table holding the version the server's schema was made from.
inline const QString VersionTable = QStringLiteral("velmar_schema");

} // namespace Schema
