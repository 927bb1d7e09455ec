/*
 * Tells whether a new trace repeats a stored one, reading from the database only what the question
 * needs. Both holds() and add() go through rowsAt(), which loads a type's dates and a date's
 * hashes at first use and serves them from memory afterwards.
 */
#include "StoredTraces.h"
#include "Dmodule.h"

namespace {

// A hash is only a hint: a trace is held only when its samples are the same bytes.
size_t hashOf(const QByteArray &samples)
{
    return qHash(samples);
}

QByteArray samplesOf(const TraceRecord &trace)
{
    // A trace without samples counts as one with empty samples, so two such traces of the same
    // type and date are the same.
    return trace.points.value_or(QByteArray());
}

} // namespace

bool StoredTraces::holds(const TraceRecord &trace)
{
    // A date without stored traces needs no hash of the new one.
    const QMultiHash<size_t, qint64> &rows = rowsAt(trace);
    if (rows.isEmpty())
        return false;
    const QByteArray samples = samplesOf(trace);
    const QList<qint64> candidates = rows.values(hashOf(samples));
    bool same = false;
    DataModule1->visitSamplesOf(candidates, [&](qint64, const QByteArray &stored) { same = same || stored == samples; });
    return same;
}

void StoredTraces::add(const TraceRecord &trace, qint64 recId)
{
    rowsAt(trace).insert(hashOf(samplesOf(trace)), recId);
}

QMultiHash<size_t, qint64> &StoredTraces::rowsAt(const TraceRecord &trace)
{
    const QString type = trace.deviceType.value_or(QString());
    const QString date = trace.date.value_or(QString());
    const QString key = type + QLatin1Char('\n') + date;
    auto found = m_hashes.find(key);
    if (found != m_hashes.end())
        return *found;
    auto rows = m_rows.find(type);
    if (rows == m_rows.end()) {
        QHash<QString, QList<qint64>> byDate;
        DataModule1->visitDatesOf(type, [&](qint64 recId, const QString &rowDate) { byDate[rowDate] << recId; });
        rows = m_rows.insert(type, byDate);
    }
    QMultiHash<size_t, qint64> hashes;
    DataModule1->visitSamplesOf(rows->value(date),
                                [&](qint64 recId, const QByteArray &samples) { hashes.insert(hashOf(samples), recId); });
    // The reference points into m_hashes and holds only until the next insertion there. A date
    // without rows is kept as an empty entry, so it is not read again.
    return *m_hashes.insert(key, hashes);
}
