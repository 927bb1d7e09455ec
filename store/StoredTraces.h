#pragma once
#include "Rows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The traces of the trace database, as digests of their samples under their type and
// date: a new trace that repeats one already stored (a file an interrupted import
// stored before it stopped) is found without storing it again. What the database
// holds is read when it is first asked about: the dates of a type's rows once, the
// samples of a date's rows once; the traces added since are told with add().
class StoredTraces
{
public:
    bool holds(const TraceRecord &trace);
    void add(const TraceRecord &trace);

private:
    QSet<QByteArray> &digestsAt(const TraceRecord &trace);

    // Type → date → the REC_IDs of its rows. The dates of a type are read in one
    // pass: the trace table has an index on the type only, and a query for each date
    // would read every row of the type again.
    QHash<QString, QHash<QString, QList<qint64>>> m_rows;
    // Type and date → the digests of their samples, read when the date is first met.
    QHash<QString, QSet<QByteArray>> m_digests;
};
