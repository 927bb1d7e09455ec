/*
 * Splits an annotated SQLite schema text into one section per database and derives from a section
 * what a PostgreSQL archive is made of. SectionsOf works first: its sections hold the ordinary
 * statements, with the file-only ones also listed apart, and the server-only ones in a list of
 * their own. The other functions pick from these lists, so the server's tables are not written out
 * separately but rewritten from the SQLite ones by exchanging column types. The expected columns,
 * indexes and triggers are read from the same statements.
 */
#include "Schema.h"

#include <QFile>
#include <QRegularExpression>

namespace Schema {

// Gathers lines into `statement` until one ends it, then files it under the last section opened.
// On failure `problem` is set and the result is empty, even if earlier sections were read.
QVector<Section> SectionsOf(const QString &text, QString &problem)
{
    const QRegularExpression header(QStringLiteral("^--\\s*database\\s+(\\w+)\\s*$"));
    const QRegularExpression copy(QStringLiteral("^--\\s*copy\\s+(\\w+)\\s+from\\s+(\\w+)\\s+without key\\s*$"));
    const QRegularExpression fileOnly(QStringLiteral("^--\\s*file only\\s*$"));
    const QRegularExpression serverOnly(QStringLiteral("^--\\s*server only\\s*$"));
    QVector<Section> sections;
    QString statement;
    bool nextFileOnly = false;
    bool nextServerOnly = false;
    bool sqliteTriggerBody = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (const auto m = header.match(line); m.hasMatch()) {
            sections.append({m.captured(1), {}});
            continue;
        }
        if (const auto m = copy.match(line); m.hasMatch()) {
            if (sections.isEmpty()) {
                problem = QStringLiteral("copy before any database section");
                return {};
            }
            // This entry is a marker, not SQL: whoever runs the statements must recognise the
            // leading @. ServerStatements leaves such entries out.
            sections.last().statements << QStringLiteral("@copy %1 %2").arg(m.captured(1), m.captured(2));
            continue;
        }
        // The mark waits for the next statement to be completed and is cleared there, so it covers
        // one statement and not the rest of the section.
        if (fileOnly.match(line).hasMatch()) {
            nextFileOnly = true;
            continue;
        }
        if (serverOnly.match(line).hasMatch()) {
            nextServerOnly = true;
            continue;
        }
        // The markers above are comments too, so this test has to come after them. Dropping whole
        // comment lines also keeps a semicolon at their end from closing a statement.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + QLatin1Char('\n');
        // An SQLite trigger's body and a server function's $$-quoted body hold
        // statements of their own.
        if (statement.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive)
            && line.trimmed().compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0)
            sqliteTriggerBody = true;
        // An odd number of $$ so far means that a quoted body is still open, and a semicolon at a
        // line's end belongs to it.
        const bool quoted = statement.count(QLatin1String("$$")) % 2 == 1;
        // Within a trigger body just a line reading END; closes the statement; elsewhere a
        // semicolon at the end of a line does, outside $$ quotes.
        if (sqliteTriggerBody ? line.trimmed().compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0
                              : !quoted && line.trimmed().endsWith(QLatin1Char(';'))) {
            if (sections.isEmpty()) {
                problem = QStringLiteral("statement before any database section");
                return {};
            }
            if (nextFileOnly && nextServerOnly) {
                problem = QStringLiteral("a statement marked for the file only and for the server only");
                return {};
            }
            if (nextServerOnly) {
                sections.last().serverOnly << statement.trimmed();
            } else {
                // A file-only statement goes into both lists: `statements` stays complete for the
                // file, and serverPart subtracts `fileOnly` for the server.
                sections.last().statements << statement.trimmed();
                if (nextFileOnly)
                    sections.last().fileOnly << statement.trimmed();
            }
            nextFileOnly = nextServerOnly = sqliteTriggerBody = false;
            statement.clear();
        }
    }
    return sections;
}

// The multiline option lets ^ and $ match at any line, so the version line need not come first. A
// text without one counts as version 0.
int VersionOf(const QString &text)
{
    const QRegularExpression version(QStringLiteral("^--\\s*version\\s+(\\d+)\\s*$"),
                                     QRegularExpression::MultilineOption);
    const auto m = version.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The text is a Qt resource built into the program. If it cannot be opened the result is empty,
// and ProgramVersion then gives 0.
QString ProgramText()
{
    QFile file(QStringLiteral(":/velmar/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

int ProgramVersion()
{
    return VersionOf(ProgramText());
}

namespace {

// `server` is the spelling put into the CREATE TABLE text, `dataType` the one ServerColumns
// reports for the same column.
struct ServerType {
    const char *sqlite;
    const char *server;
    const char *dataType;
};

// INTEGER PRIMARY KEY is SQLite's row number; on the server the key is an ordinary
// 64-bit column whose values the program assigns.
const ServerType kTypes[] = {
    {"INTEGER", "BIGINT", "bigint"},  {"REAL", "DOUBLE PRECISION", "double precision"},
    {"TEXT", "TEXT", "text"},         {"BLOB", "BYTEA", "bytea"},
    {"BOOLEAN", "SMALLINT", "smallint"},
};

// Captures indentation, name, gap, type word and the rest, so that a line can be put together
// again with just its type exchanged. It also matches lines that are no columns; serverType sorts
// those out.
const QRegularExpression &columnLine()
{
    static const QRegularExpression line(QStringLiteral("^(\\s*)(\\w+)(\\s+)(\\w+)(.*)$"));
    return line;
}

const QRegularExpression &createTable()
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE\\s+(\\w+)\\s*\\("),
                                           QRegularExpression::CaseInsensitiveOption);
    return create;
}

// The statements a server archive is made of.
QStringList serverPart(const Section &section)
{
    // Statements are compared by their full text, so an unmarked one identical to a file-only one
    // is left out as well.
    QStringList statements;
    for (const QString &statement : section.statements)
        if (!section.fileOnly.contains(statement))
            statements << statement;
    return statements;
}

// Null for a word that is no known type. In "PRIMARY KEY (A, B)" the second word is KEY, so
// callers pass over that line.
const ServerType *serverType(const QString &sqlite)
{
    for (const ServerType &type : kTypes)
        if (sqlite.compare(QLatin1String(type.sqlite), Qt::CaseInsensitive) == 0)
            return &type;
    return nullptr;
}

} // namespace

// Statements other than CREATE TABLE pass unchanged, so their SQL must suit both databases unless
// marked.
QStringList ServerStatements(const Section &section)
{
    QStringList statements;
    for (const QString &statement : serverPart(section)) {
        if (!createTable().match(statement).hasMatch()) {
            if (!statement.startsWith(QLatin1Char('@')))
                statements << statement;
            continue;
        }
        QStringList lines = statement.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            const auto m = columnLine().match(line);
            if (!m.hasMatch())
                continue;
            // "  N INTEGER NOT NULL," becomes "  N BIGINT NOT NULL,": spacing and constraints are
            // kept.
            if (const ServerType *type = serverType(m.captured(4)))
                line = m.captured(1) + m.captured(2) + m.captured(3) + QLatin1String(type->server) + m.captured(5);
        }
        statements << lines.join(QLatin1Char('\n'));
    }
    // The server-only statements come last, so a trigger among them finds its table already
    // created.
    return statements + section.serverOnly;
}

QVector<ServerColumn> ServerColumns(const Section &section)
{
    QVector<ServerColumn> columns;
    for (const QString &statement : serverPart(section)) {
        const auto create = createTable().match(statement);
        if (!create.hasMatch())
            continue;
        // The CREATE TABLE line itself is skipped; columns are expected below it, one to a line.
        for (const QString &line : statement.split(QLatin1Char('\n')).mid(1)) {
            const auto m = columnLine().match(line);
            if (!m.hasMatch())
                continue;
            // Names are lowered because PostgreSQL folds unquoted identifiers to lower case.
            if (const ServerType *type = serverType(m.captured(4)))
                columns.append({create.captured(1).toLower(), m.captured(2).toLower(), QLatin1String(type->dataType)});
        }
    }
    return columns;
}

QStringList IndexNames(const Section &section)
{
    static const QRegularExpression index(QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?INDEX\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &statement : serverPart(section))
        if (const auto m = index.match(statement); m.hasMatch())
            names << m.captured(1).toLower();
    return names;
}

// Reads `serverOnly` alone, since a trigger among the ordinary statements is written in SQLite's
// form.
QStringList ServerTriggerNames(const Section &section)
{
    static const QRegularExpression trigger(QStringLiteral("^CREATE\\s+TRIGGER\\s+(\\w+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &statement : section.serverOnly)
        if (const auto m = trigger.match(statement); m.hasMatch())
            names << m.captured(1).toLower();
    return names;
}

} // namespace Schema
