#pragma once
#include "ServerPlace.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the tests' own, made with initdb in a scratch folder and
// started with pg_ctl: it listens on a Unix socket in that folder only, so that the
// test executables running side by side each have a server of their own and none
// reaches the network. Run as root, the server runs as a user made for it (the
// server refuses root). It stops when the object goes, and a watcher stops it when
// the test process ends without that (a crash).
//
// The superuser `superuser()` gets in without a password; every other role must give
// its password, so that a wrong one is refused as on a real server.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Why the server is not running; empty while it is.
    QString problem() const { return m_problem; }
    bool running() const { return m_problem.isEmpty(); }

    QString socketFolder() const { return m_dir ? m_dir->path() : QString(); }
    static int port() { return 5432; }
    static QString superuser() { return QStringLiteral("velmar_admin"); }
    // Where the program finds `database` of this server, as `user` (the superuser when empty).
    ServerPlace placeOf(const QString &database, const QString &user = QString()) const
    {
        ServerPlace place;
        place.server = socketFolder();
        place.port = port();
        place.database = database;
        place.userName = user.isEmpty() ? superuser() : user;
        return place;
    }

    // A new Qt connection `qtName` to `database`, as `user` (the superuser when empty),
    // opened; check isOpen().
    QSqlDatabase open(const QString &qtName, const QString &database, const QString &user = QString(),
                      const QString &password = QString()) const;
    // Runs each of `statements` on `database` as the superuser; fails the test on an error.
    bool run(const QString &database, const QStringList &statements) const;
    // A login role that must give `password` (made, or its password set again).
    bool makeRole(const QString &name, const QString &password) const;
    // An empty database owned by the superuser (dropped first when there).
    bool createDatabase(const QString &name) const;

    // Stops the server as a crash would (`pg_ctl stop -m immediate`), and starts it again.
    bool stopImmediately();
    bool start();
    bool up() const;

private:
    bool pgCtl(const QStringList &args, QString *output = nullptr) const;
    bool runAsServerUser(const QString &program, const QStringList &args, QString *output) const;
    QString binary(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_problem;
    QString m_bin;
    uint m_uid = 0;
    uint m_gid = 0;
    bool m_asOtherUser = false;
};
