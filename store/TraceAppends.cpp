#include "TraceAppends.h"
#include "Columns.h"
#include "DatabaseError.h"
#include "Dmodule.h"

#include <QSqlError>

#include <limits>

using namespace Columns;

TraceAppends::TraceAppends(TDataModule1 &store)
    : m_store(store), m_db(store.traceConnection().database()), m_insert(m_db), m_savepoint(m_db), m_release(m_db),
      m_rollbackTo(m_db), m_context(databaseNamed(store.traceConnection().dataSourceName(), store.traceConnection().fileName()))
{
    // A server's numbers are taken inside each transaction (begin).
    m_server = store.traceConnection().isServer();
    if (!m_server)
        m_next = store.nextRecId();
    QStringList marks;
    for (int i = 0; i < Master::All.size(); ++i)
        marks << QStringLiteral("?");
    if (!m_insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(store.t_master2.tableName(), Master::All.join(QLatin1Char(',')),
                                   marks.join(QLatin1Char(',')))))
        fail(m_insert.lastError());
    // Prepared once, as the insert: a statement prepared for every file costs as much
    // as storing it.
    // A server prepares no savepoint: it is sent as it is each time.
    for (auto &[statement, sql] : {std::pair<QSqlQuery &, QString>{m_savepoint, QStringLiteral("SAVEPOINT trace")},
                                   {m_release, QStringLiteral("RELEASE SAVEPOINT trace")},
                                   {m_rollbackTo, QStringLiteral("ROLLBACK TO SAVEPOINT trace")}}) {
        m_sql.insert(&statement, sql);
        if (!m_server && !statement.prepare(sql))
            fail(statement.lastError());
    }
    // The rows go in behind the table of every trace: it is read again when next needed.
    store.t_master2.close();
    begin();
}

TraceAppends::~TraceAppends()
{
    try {
        finish();
    } catch (const DatabaseError &) {
    }
}

void TraceAppends::fail(const QSqlError &error) const
{
    throwSqlError(m_context, m_store.t_master2.name(), error);
}

bool TraceAppends::exec(QSqlQuery &statement)
{
    return m_server ? statement.exec(m_sql.value(&statement)) : statement.exec();
}

void TraceAppends::begin()
{
    if (!m_db.transaction())
        fail(m_db.lastError());
    m_open = true;
    m_sinceCommit.start();
    if (m_server) {
        try {
            m_next = m_store.nextRecId();
        } catch (...) {
            m_db.rollback();
            m_open = false;
            throw;
        }
    }
}

void TraceAppends::commit()
{
    if (m_db.commit()) {
        m_open = false;
        m_committed += int(m_pending.size());
        m_pending.clear();
        return;
    }
    const QSqlError problem = m_db.lastError();
    m_db.rollback();
    m_open = false;
    storeOneByOne();
    fail(problem);
}

void TraceAppends::storeOneByOne()
{
    for (const auto &[recId, record] : m_pending) {
        if (!m_db.transaction())
            break;
        try {
            insert(recId, record);
        } catch (...) {
            m_db.rollback();
            break;
        }
        if (!m_db.commit()) {
            m_db.rollback();
            break;
        }
        ++m_committed;
    }
    m_pending.clear();
}

void TraceAppends::insert(qint64 recId, const TraceRecord &record)
{
    const QVariantList values = TraceRowOf(record, recId);
    for (int i = 0; i < values.size(); ++i)
        m_insert.bindValue(i, values[i]);
    if (!m_insert.exec())
        fail(m_insert.lastError());
}

qint64 TraceAppends::append(const TraceRecord &record)
{
    if (!m_numbersLeft)
        m_store.nextRecId(); // throws: the last trace has the largest number there is
    // A chunk is committed before the next trace joins the transaction, so that a
    // refused commit never takes in the trace whose append then fails.
    if (m_open && (int(m_pending.size()) >= ChunkTraces || m_sinceCommit.elapsed() >= ChunkMs))
        commit();
    if (!m_open)
        begin();
    if (!exec(m_savepoint))
        fail(m_savepoint.lastError());
    try {
        insert(m_next, record);
        if (!exec(m_release))
            fail(m_release.lastError());
    } catch (...) {
        keepPending();
        throw;
    }
    const qint64 recId = m_next;
    m_pending.emplace_back(recId, record);
    if (m_next == std::numeric_limits<qint64>::max())
        m_numbersLeft = false;
    else
        ++m_next;
    m_store.m_appendedSinceOpen = true;
    m_store.m_nextRecId.reset(); // the run numbers its own traces
    return recId;
}

void TraceAppends::keepPending()
{
    // Rolled back to the savepoint, the transaction holds the traces before this one;
    // where the file rolled back the whole transaction, the savepoint is gone with it.
    if (exec(m_rollbackTo) && exec(m_release)) {
        try {
            commit();
        } catch (const DatabaseError &) {
        }
        return;
    }
    m_db.rollback();
    m_open = false;
    storeOneByOne();
}

void TraceAppends::finish()
{
    if (m_open)
        commit();
}
