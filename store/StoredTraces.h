#pragma once
#include "TraceRecord.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// The traces of the trace database, as digests of their samples under their type and
// date: a new trace that repeats one already stored (a file an interrupted import
// stored before it stopped) is found without storing it again. What the database
// holds is read once for each type, when a trace of a type not met before is asked
// about; the traces added since are told with add().
class StoredTraces
{
public:
    bool holds(const TraceRecord &trace);
    void add(const TraceRecord &trace);

private:
    QSet<QByteArray> &digestsAt(const TraceRecord &trace);

    // Type → date → the digests of the samples of that type and date. The rows of a
    // type are read in one pass, grouped here: a database of an earlier version has
    // no index on type and date, and a query for each date would read every row of
    // the type again.
    QHash<QString, QHash<QString, QSet<QByteArray>>> m_digests;
};
