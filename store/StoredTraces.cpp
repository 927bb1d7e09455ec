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
    return digestsAt(trace).contains(digestOf(trace));
}

void StoredTraces::add(const TraceRecord &trace)
{
    digestsAt(trace).insert(digestOf(trace));
}

QSet<QByteArray> &StoredTraces::digestsAt(const TraceRecord &trace)
{
    const QString type = trace.deviceType.value_or(QString());
    auto found = m_digests.find(type);
    if (found == m_digests.end()) {
        QHash<QString, QSet<QByteArray>> byDate;
        DataModule1->visitSamplesOf(type, [&](const QString &date, const QByteArray &samples) {
            byDate[date].insert(digestOf(samples));
        });
        found = m_digests.insert(type, byDate);
    }
    return (*found)[trace.date.value_or(QString())];
}
