// Build step: makes the empty database files of the program from schema.sql.
// Usage: mkschema <schema.sql> <folder>; writes <folder>/<database>.mdb for each
// "-- database <name>" section, replacing files made by an earlier build.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

struct Section {
    QString database;
    QStringList statements;
};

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
    const QRegularExpression header(QStringLiteral("^--\\s*database\\s+(\\w+)\\s*$"));
    const QRegularExpression copy(QStringLiteral("^--\\s*copy\\s+(\\w+)\\s+from\\s+(\\w+)\\s+without key\\s*$"));
    QVector<Section> sections;
    QString statement;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (const auto m = header.match(line); m.hasMatch()) {
            sections.append({m.captured(1), {}});
            continue;
        }
        if (const auto m = copy.match(line); m.hasMatch()) {
            if (sections.isEmpty())
                fail(QStringLiteral("copy before any database section"));
            sections.last().statements << QStringLiteral("@copy %1 %2").arg(m.captured(1), m.captured(2));
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        statement += line + QLatin1Char('\n');
        // A trigger's body holds statements of its own: it ends at its END.
        const bool trigger = statement.trimmed().startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive);
        if (trigger ? line.trimmed().compare(QLatin1String("END;"), Qt::CaseInsensitive) == 0
                    : line.trimmed().endsWith(QLatin1Char(';'))) {
            if (sections.isEmpty())
                fail(QStringLiteral("statement before any database section"));
            sections.last().statements << statement.trimmed();
            statement.clear();
        }
    }
    return sections;
}

// The CREATE TABLE text of a table already made, with its primary key dropped.
QString tableWithoutKey(const QString &folder, const QString &database, const QString &table)
{
    QString text;
    {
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
    text.replace(QRegularExpression(QStringLiteral("\\bPRIMARY KEY\\b")), QStringLiteral("NOT NULL"));
    return text;
}

void makeDatabase(const QString &folder, const Section &section)
{
    const QString file = QDir(folder).filePath(section.database + QStringLiteral(".mdb"));
    QFile::remove(file);
    QStringList statements;
    for (const QString &s : section.statements) {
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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        fail(QStringLiteral("usage: mkschema <schema.sql> <folder>"));
    QDir().mkpath(args[2]);
    for (const Section &section : readSections(args[1]))
        makeDatabase(args[2], section);
    return 0;
}
