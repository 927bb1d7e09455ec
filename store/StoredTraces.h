#pragma once
#include "TraceRecord.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// The traces of the trace database, as digests of their samples under their type and
// date: a new trace that repeats one already stored (a file an interrupted import
// stored before it stopped) is found without storing it again. What the database
// holds is read when a trace of a type not met before is asked about; the traces
// added since are told with add().
class StoredTraces
{
public:
    bool holds(const TraceRecord &trace);
    void add(const TraceRecord &trace);

private:
    QSet<QByteArray> &digestsAt(const TraceRecord &trace);

    QHash<QString, QSet<QByteArray>> m_digests;
};
