#pragma once
#include "Rows.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <utility>
#include <vector>

class TDataModule1;

// A run of appends to the trace table (a folder of trace files): each trace numbered
// and stored as appendTrace stores it, but through one prepared statement inside one
// transaction, each trace in a savepoint of its own. The transaction is committed every
// ChunkTraces traces or ChunkMs milliseconds, so that a crash loses at most the traces
// since the last commit, never what an earlier run stored.
class TraceAppends
{
public:
    static constexpr int ChunkTraces = 500;
    static constexpr int ChunkMs = 1000;

    // Throws DatabaseError.
    explicit TraceAppends(TDataModule1 &store);
    // Commits what is still pending; an error there is dropped (call finish() to see it).
    ~TraceAppends();
    TraceAppends(const TraceAppends &) = delete;
    TraceAppends &operator=(const TraceAppends &) = delete;

    // Stores `record` as the next trace and returns its REC_ID. When it cannot be
    // stored, nothing of it is, the traces appended before it are committed, and the
    // error passes on.
    qint64 append(const TraceRecord &record);
    // Commits the traces still pending. Throws DatabaseError.
    void finish();
    // The traces of this run in the file for good: committed.
    int committed() const { return m_committed; }

private:
    void begin();
    void commit();
    void insert(qint64 recId, const TraceRecord &record);
    [[noreturn]] void fail(const QSqlError &error) const;
    bool exec(QSqlQuery &statement);
    // After a failed trace: the traces before it committed, as far as the file takes them.
    void keepPending();
    // Where the file refused the transaction (a full disk fails at the commit, and may
    // roll back the whole transaction at a write): the pending traces stored each in a
    // transaction of its own, up to the first the file refuses.
    void storeOneByOne();

    TDataModule1 &m_store;
    QSqlDatabase m_db;
    QSqlQuery m_insert;
    QSqlQuery m_savepoint;
    QSqlQuery m_release;
    QSqlQuery m_rollbackTo;
    QString m_context;
    qint64 m_next = 0;
    bool m_numbersLeft = true;
    bool m_server = false;
    QHash<const QSqlQuery *, QString> m_sql; // the savepoint statements' texts
    bool m_open = false;
    int m_committed = 0;
    // The traces since the last commit, kept until it: a transaction the file rolled
    // back whole (a full disk, an I/O error) is stored again from them.
    std::vector<std::pair<qint64, TraceRecord>> m_pending;
    QElapsedTimer m_sinceCommit;
};
