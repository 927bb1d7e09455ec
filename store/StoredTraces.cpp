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
    const QString date = trace.date.value_or(QString());
    const QString key = type + QLatin1Char('\n') + date;
    auto found = m_digests.find(key);
    if (found == m_digests.end()) {
        QSet<QByteArray> digests;
        DataModule1->visitSamplesAt(type, date, [&](const QByteArray &samples) { digests.insert(digestOf(samples)); });
        found = m_digests.insert(key, digests);
    }
    return *found;
}
