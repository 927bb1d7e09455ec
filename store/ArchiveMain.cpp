// velmar-archive: the administrator's command for a trace archive on a PostgreSQL
// server. `init` makes its tables and indexes from the program's schema, `check`
// says whether a server's archive suits this program, `import-file DB.mdb` copies the
// traces of a local trace database into it, skipping those already there.
// The server is given by options, or else by libpq's own defaults (PGHOST, PGPORT,
// PGDATABASE, PGUSER, a service file); the password by libpq too (~/.pgpass,
// PGPASSWORD): the command never asks for one and never writes one.

#include "ServerArchive.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

void say(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Архив рефлектограмм на сервере PostgreSQL.\n"
                                                    "  init                 создать таблицы архива\n"
                                                    "  check                проверить таблицы архива\n"
                                                    "  import-file DB.mdb   добавить в архив рефлектограммы из файла"));
    parser.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Сервер (имя или папка сокета)."),
                                    QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Порт сервера."), QStringLiteral("port"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("База данных."), QStringLiteral("name"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Пользователь."), QStringLiteral("name"));
    const QCommandLineOption sslMode(QStringLiteral("sslmode"), QStringLiteral("Режим SSL (sslmode libpq)."),
                                     QStringLiteral("mode"));
    const QCommandLineOption grant(QStringLiteral("grant"),
                                   QStringLiteral("При init: роль, которой разрешить читать и записывать архив."),
                                   QStringLiteral("role"));
    parser.addOptions({server, port, database, user, sslMode, grant});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("init, check или import-file"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const bool known = (command == QLatin1String("init") && args.size() == 1)
                    || (command == QLatin1String("check") && args.size() == 1)
                    || (command == QLatin1String("import-file") && args.size() == 2);
    if (!known) {
        say(stderr, QStringLiteral("Использование: velmar-archive [параметры] init | check | import-file DB.mdb"));
        return 2;
    }
    ServerPlace place;
    place.server = parser.value(server);
    place.port = parser.value(port).toInt();
    place.database = parser.value(database);
    place.userName = parser.value(user);
    place.sslMode = parser.value(sslMode);

    ArchiveOutcome outcome;
    if (command == QLatin1String("init"))
        outcome = InitArchive(place, parser.value(grant));
    else if (command == QLatin1String("check"))
        outcome = CheckArchive(place);
    else
        outcome = ImportFile(place, args[1]);
    say(outcome.ok ? stdout : stderr, outcome.text);
    return outcome.ok ? 0 : 1;
}
