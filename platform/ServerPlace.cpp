/*
 * Opens a connection to a PostgreSQL archive and explains a refusal to the user. OpenServer sets
 * up the Qt connection from a ServerPlace and hands back the driver's error. RefusalOf sorts that
 * error into a ServerRefusal by its text, and ServerProblemText builds the Russian message from
 * the result.
 */
#include "ServerPlace.h"

#include <QStringList>

QString ServerPlace::shown() const
{
    return (server.isEmpty() ? QStringLiteral("localhost") : server) + QLatin1Char('/') + database;
}

QSqlDatabase OpenServer(const ServerPlace &place, const QString &qtName, const QString &password, QSqlError &failure)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), qtName);
    db.setHostName(place.server);
    // With no port set, the driver passes none on and libpq uses its default.
    if (place.port > 0)
        db.setPort(place.port);
    db.setDatabaseName(place.database);
    db.setUserName(place.userName);
    db.setPassword(password);
    // A server that is not there is told within seconds, not after the system's own
    // TCP timeout. The values are libpq's keywords, checked before they are set.
    QStringList options{QStringLiteral("connect_timeout=5")};
    static const QStringList sslModes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full")};
    // The options are joined with semicolons into one string, so only a known mode may enter it.
    // Anything else is left out, and libpq then uses its own default.
    if (sslModes.contains(place.sslMode))
        options << QStringLiteral("sslmode=%1").arg(place.sslMode);
    db.setConnectOptions(options.join(QLatin1Char(';')));
    // An error that is not valid stands for success, which RefusalOf turns into None.
    failure = db.open() ? QSqlError() : db.lastError();
    return db;
}

ServerRefusal RefusalOf(const QSqlError &failure)
{
    if (!failure.isValid())
        return ServerRefusal::None;
    // libpq reports a refused connection in its text only, with no SQLSTATE.
    const QString text = failure.databaseText() + QLatin1Char(' ') + failure.driverText();
    if (text.contains(QLatin1String("no password supplied")))
        return ServerRefusal::PasswordNeeded;
    if (text.contains(QLatin1String("password authentication failed")))
        return ServerRefusal::WrongPassword;
    // The name stands between the two pieces, as in: database "x" does not exist. Both are
    // required, because a missing role is also reported with "does not exist" and belongs to
    // Other.
    if (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
        return ServerRefusal::NoDatabase;
    // The missing file is the Unix socket, when `server` names a folder; the other texts come from
    // network connections and name lookup.
    if (text.contains(QLatin1String("No such file or directory")) || text.contains(QLatin1String("Connection refused"))
        || text.contains(QLatin1String("could not translate host name")) || text.contains(QLatin1String("timeout expired"))
        || text.contains(QLatin1String("No route to host")))
        return ServerRefusal::NotThere;
    return ServerRefusal::Other;
}

QString ServerProblemText(const ServerPlace &place, const QSqlError &failure)
{
    // Without a user named, libpq logs in under PGUSER or the login name.
    const QString user = !place.userName.isEmpty() ? place.userName
                       : qEnvironmentVariableIsEmpty("PGUSER") ? qEnvironmentVariable("USER")
                                                                : qEnvironmentVariable("PGUSER");
    const QString head = QStringLiteral("Не удалось подключиться к архиву на сервере «%1»").arg(place.shown());
    // A valid connection gives an empty string, so the caller can take a non-empty one as a
    // problem to show.
    switch (RefusalOf(failure)) {
    case ServerRefusal::None:
        return QString();
    case ServerRefusal::PasswordNeeded:
        return QStringLiteral("%1: сервер требует пароль пользователя «%2»").arg(head, user);
    case ServerRefusal::WrongPassword:
        return QStringLiteral("%1: неверный пароль пользователя «%2»").arg(head, user);
    case ServerRefusal::NoDatabase:
        return QStringLiteral("%1: на сервере нет базы данных «%2»").arg(head, place.database);
    case ServerRefusal::NotThere:
        return QStringLiteral("%1: сервер не отвечает (он не запущен, или неверно указаны адрес или порт)").arg(head);
    case ServerRefusal::Other:
        break;
    }
    // An unrecognised refusal shows the database's own text, trimmed because libpq ends its
    // messages with a line break.
    return QStringLiteral("%1: %2").arg(head, failure.databaseText().trimmed());
}
