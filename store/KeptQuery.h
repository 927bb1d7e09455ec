#pragma once
#include "Connection.h"

#include <QSqlQuery>
#include <QString>

#include <optional>

// A statement prepared once on a connection and kept until the connection closes: for
// a query run at every append, whose preparing costs more than running it.
class KeptQuery : private ConnectionFollower
{
public:
    KeptQuery(Connection &connection, const QString &sql);
    ~KeptQuery();
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;

    // The statement, prepared on the connection as it is now; false with its error in
    // `query.lastError()` when it cannot be prepared.
    bool prepared(QSqlQuery *&query);

private:
    void connectionClosing() override { m_query.reset(); }
    void connectionDestroyed() override { m_connection = nullptr; }

    Connection *m_connection;
    QString m_sql;
    std::optional<QSqlQuery> m_query;
    bool m_ready = false;
};
