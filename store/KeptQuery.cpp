#include "KeptQuery.h"

KeptQuery::KeptQuery(Connection &connection, const QString &sql) : m_connection(&connection), m_sql(sql)
{
    m_connection->addFollower(this);
}

KeptQuery::~KeptQuery()
{
    m_query.reset();
    if (m_connection)
        m_connection->removeFollower(this);
}

bool KeptQuery::prepared(QSqlQuery *&query)
{
    // One that failed is prepared again: the connection may be back.
    if (!m_query || !m_ready) {
        m_query.emplace(m_connection->database());
        m_query->setForwardOnly(true);
        m_ready = m_query->prepare(m_sql);
    }
    query = &*m_query;
    return m_ready;
}
