#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Where a trace archive on a PostgreSQL server is, as the data-source registry names
// it. No password is kept here: libpq finds it (~/.pgpass, a service file), or the
// user gives it when the server asks, for this run only.
struct ServerPlace {
    QString server;   // a host name, or the folder of the server's Unix socket
    int port = 0;     // 0: libpq's default
    QString database;
    QString userName; // empty: libpq's default (the login name)
    QString sslMode;  // libpq's sslmode; empty: its default

    // How captions and messages name the archive: server/database.
    QString shown() const;
};

// Why a server refused a connection, as far as the program tells the cases apart.
enum class ServerRefusal {
    None,
    PasswordNeeded, // the server asks for a password and none was given
    WrongPassword,
    NoDatabase,
    NotThere,       // nothing answers at the address
    Other,
};

// Adds the Qt connection `qtName` and opens it; the error is in `failure`, and the
// connection is left added either way.
QSqlDatabase OpenServer(const ServerPlace &place, const QString &qtName, const QString &password, QSqlError &failure);
ServerRefusal RefusalOf(const QSqlError &failure);
// The Russian message for a refused connection.
QString ServerProblemText(const ServerPlace &place, const QSqlError &failure);
