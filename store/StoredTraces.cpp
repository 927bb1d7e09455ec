#include "StoredTraces.h"
#include "Dmodule.h"

#include <QCryptographicHash>

namespace {

QByteArray digestOf(const QByteArray &samples)
{
    return QCryptographicHash::hash(samples, QCryptographicHash::Sha256);
}

QByteArray digestOf(const TraceRecord &trace)
{
    return digestOf(trace.points.value_or(QByteArray()));
}

} // namespace

bool StoredTraces::holds(const TraceRecord &trace)
{
    // A date without stored traces needs no digest of the new one.
    const QSet<QByteArray> &digests = digestsAt(trace);
    return !digests.isEmpty() && digests.contains(digestOf(trace));
}

void StoredTraces::add(const TraceRecord &trace)
{
    digestsAt(trace).insert(digestOf(trace));
}

QSet<QByteArray> &StoredTraces::digestsAt(const TraceRecord &trace)
{
    const QString type = trace.deviceType.value_or(QString());
    const QString date = trace.date.value_or(QString());
    const QString key = type + QLatin1Char('\n') + date;
    auto found = m_digests.find(key);
    if (found != m_digests.end())
        return *found;
    auto rows = m_rows.find(type);
    if (rows == m_rows.end()) {
        QHash<QString, QList<qint64>> byDate;
        DataModule1->visitDatesOf(type, [&](qint64 recId, const QString &rowDate) { byDate[rowDate] << recId; });
        rows = m_rows.insert(type, byDate);
    }
    QSet<QByteArray> digests;
    DataModule1->visitSamplesOf(rows->value(date),
                                [&](const QByteArray &samples) { digests.insert(digestOf(samples)); });
    return *m_digests.insert(key, digests);
}
