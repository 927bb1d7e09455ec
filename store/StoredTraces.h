#pragma once
#include "Rows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>

// The traces of the trace database under their type and date: a new trace that
// repeats one already stored (same type, date and samples: a file an interrupted
// import stored before it stopped) is found without storing it again. What the
// database holds is read when it is first asked about: the dates of a type's rows
// once, the samples of a date's rows once, kept as a quick hash of each row's
// samples; a trace whose hash is met is compared byte for byte with the rows of that
// hash. The traces added since are told with add().
class StoredTraces
{
public:
    bool holds(const TraceRecord &trace);
    // `trace` was stored as the row `recId`.
    void add(const TraceRecord &trace, qint64 recId);

private:
    QMultiHash<size_t, qint64> &rowsAt(const TraceRecord &trace);

    // Type → date → the REC_IDs of its rows. The dates of a type are read in one
    // pass: the trace table has an index on the type only, and a query for each date
    // would read every row of the type again.
    QHash<QString, QHash<QString, QList<qint64>>> m_rows;
    // Type and date → the hash of each row's samples → its REC_IDs, read when the
    // date is first met.
    QHash<QString, QMultiHash<size_t, qint64>> m_hashes;
};
