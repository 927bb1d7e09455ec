#pragma once
#include <QString>
#include <stdexcept>

class QSqlError;

// An error of the data layer: a database that will not open, a query that fails,
// a move or a change the dataset refuses. Callers catch these and nothing else.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
    // Throws an error of this one's class with `message`: a caller that adds what it
    // was doing keeps a busy file busy.
    [[noreturn]] virtual void rethrowWith(const QString &message) const { throw DatabaseError(message); }
};

// The file is there and usable, but another program holds it: never to be taken
// for a missing or damaged file.
class DatabaseBusy : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
    [[noreturn]] void rethrowWith(const QString &message) const override { throw DatabaseBusy(message); }
};

// Another program holds the file (SQLite's busy or locked).
bool isBusy(const QSqlError &error);

// What is wrong and what the user can do, for an SQLite result code (primary or
// extended), in the interface's language.
QString SqliteFailureSentence(int code);

// An error of a PostgreSQL server (its SQLSTATE, or libpq's own text), not SQLite's.
bool isServerError(const QSqlError &error);
// The connection to the server is gone (the server stopped, the network dropped).
bool isConnectionLost(const QSqlError &error);
// What is wrong and what the user can do, for a server's error.
QString ServerFailureSentence(const QSqlError &error);

// How a message names a database: what the user reads first.
QString databaseNamed(const QString &dataSource, const QString &file);

// The text of a failed statement: "<context>: <what is wrong and what to do>", then
// on a line of its own "Подробности: ", the dataset the statement ran on (where
// given) and SQLite's own text. A busy or locked file is raised as DatabaseBusy.
[[noreturn]] void throwSqlError(const QString &context, const QString &dataset, const QSqlError &error);
// The same with the sentence given: where the caller knows better what is wrong.
[[noreturn]] void throwSqlError(const QString &context, const QString &dataset, const QSqlError &error,
                                const QString &sentence);
