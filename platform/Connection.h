#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

#include "ServerPlace.h"

class CopyLock;
class QSqlError;
class DataSourceRegistry;

// What follows a connection (its datasets): told when it is about to close, and
// when it goes.
class ConnectionFollower
{
public:
    virtual void connectionClosing() = 0;
    virtual void connectionDestroyed() = 0;

protected:
    ~ConnectionFollower() = default;
};

// A named connection to one database file, or to a trace archive on a PostgreSQL
// server. The file or server is looked up in the data-source registry at every
// connect; a connection never creates a file or a table, so a missing or foreign
// file is an error, not an empty database.
class Connection
{
public:
    Connection(const QString &dataSource, DataSourceRegistry &registry, const QString &defaultFile,
               const QStringList &expectedTables);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString dataSourceName() const { return m_dataSource; }
    // The file the data source points at now; for a server, server/database.
    QString fileName() const;
    // The server the data source names now, if it names one.
    std::optional<ServerPlace> server() const;
    // Connected to a server: no copy lock, no file.
    bool isServer() const { return m_isServer; }
    // Whether a server connection still answers; a file's always does.
    bool answers() const;

    // What a connect does when another copy of the program holds the file: one
    // copy at a time writes it, and while connected for writing this connection
    // holds it (`CopyLock`).
    enum class OtherCopy {
        Ignored,  // the file is not guarded
        Refused,  // the connect fails with DatabaseBusy
        ReadOnly, // the file is opened for reading only
    };
    void setOtherCopy(OtherCopy rule) { m_otherCopy = rule; }
    // Throws DatabaseBusy when the connection refuses another copy's file and
    // another copy holds `file`.
    void ensureFree(const QString &file) const;

    // Columns that `table` must have besides any others.
    void setExpectedColumns(const QString &table, const QStringList &columns);

    // Throws DatabaseError when the file is missing, is not a database or lacks a
    // table or column; DatabaseBusy when another program holds it.
    void connect();
    // Closes every dataset on the connection first.
    void disconnect();
    // Disconnects and connects again to the file the data source points at now. The
    // lock is held throughout while that file stays the same: another copy cannot
    // take it in between.
    void reconnect();
    // The datasets on the connection, in the order they were made.
    void addFollower(ConnectionFollower *follower);
    void removeFollower(ConnectionFollower *follower);
    bool connected() const { return m_connected; }
    // Connected, but the file could only be opened for reading.
    bool readOnly() const { return m_readOnly; }
    // Connected for reading only because another copy of the program holds the file,
    // or may: its lock cannot be taken.
    bool heldByOtherCopy() const { return m_heldByOtherCopy; }
    // Why the lock cannot be taken (`CopyLock::problem()`); empty when another copy
    // holds it.
    QString lockProblem() const { return m_lockProblem; }

    // Runs after every successful connect.
    std::function<void(Connection &)> afterConnect;
    // Asked for the password when a server wants one (`wrong`: the last one given was
    // refused); an empty answer gives up. The password is kept for this run only.
    std::function<std::optional<QString>(const ServerPlace &place, bool wrong)> askPassword;
    // A password the user gave for `place` elsewhere (a check of it), tried first.
    void offerPassword(const ServerPlace &place, const QString &password);
    // What keeps the program from the server's archive (its schema), or empty.
    std::function<QString(const QSqlDatabase &db)> checkServer;
    QSqlDatabase database() const;

private:
    QString missingColumn(const QSqlDatabase &db) const;
    QString tryOpen(const QString &file, const QString &mode, QSqlError &failure);
    void connectServer(const ServerPlace &place);

    QString m_dataSource;
    DataSourceRegistry &m_registry;
    QString m_defaultFile;
    QStringList m_expectedTables;
    QHash<QString, QStringList> m_expectedColumns;
    QString m_qtName;
    bool m_connected = false;
    bool m_isServer = false;
    QString m_password; // given for m_passwordFor in this run, never written
    QString m_passwordFor;
    OtherCopy m_otherCopy = OtherCopy::Ignored;
    bool m_readOnly = false;
    bool m_heldByOtherCopy = false;
    QString m_lockProblem;
    std::unique_ptr<CopyLock> m_lock;
    QVector<ConnectionFollower *> m_followers;
};

// The writes of a scope as one transaction of a connection: they reach the file
// together at commit(), and are undone when the scope ends without it.
class Transaction
{
public:
    explicit Transaction(Connection &connection); // throws DatabaseError
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(); // throws DatabaseError; the writes are then undone

private:
    QSqlDatabase m_db;
    QString m_context; // the database, as messages name it
    bool m_open = true;
};
