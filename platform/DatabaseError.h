#pragma once
#include <QString>
#include <stdexcept>

// An error of the data layer: a database that will not open, a query that fails,
// a move or a change the dataset refuses. Callers catch these and nothing else.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
