#include "TraceFileImport.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "FolderFiles.h"
#include "NumberText.h"
#include "PartialStore.h"
#include "TraceFile.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

namespace {

const QString kAlreadyStored = QStringLiteral("уже в базе");

// The trace of one file, or nothing with the reason it is skipped.
std::optional<TraceRecord> traceOf(const QString &folder, const FolderFiles::Entry &file, QString *problem)
{
    const std::optional<QByteArray> contents = FolderFiles::Read(folder, file, TraceFile::FileSize, problem);
    if (!contents)
        return std::nullopt;
    const std::optional<TraceFile::Record> record = TraceFile::Decode(*contents, problem);
    if (!record)
        return std::nullopt;
    // BANK_NUM stays empty in the record: the trace's number is its new REC_ID.
    TraceRecord trace;
    trace.date = TraceFile::DateText(file.created.toLocalTime());
    trace.scale = record->scale;
    trace.dlit = record->dlit;
    trace.nakopl = record->nakopl;
    trace.ampl = record->ampl;
    trace.speed = NumberText::formatFixed(record->speed, 4, 3);
    trace.soglas = record->soglas;
    trace.zoomL = 0.0;
    trace.memo = TraceFile::NameOf(file.name);
    trace.points = record->points;
    trace.deviceType = Family::TypeName(Family::TraceFileType);
    trace.startPlan = 0.0;
    return trace;
}

// The traces of the type and dates met so far, as digests of their samples: the
// rows of a date are read from the database once, however many files carry it (a
// folder copied at once gives most of its files the same time).
class StoredTraces
{
public:
    bool holds(const TraceRecord &trace) { return digestsAt(trace).contains(digestOf(trace)); }
    void add(const TraceRecord &trace) { digestsAt(trace).insert(digestOf(trace)); }

private:
    static QByteArray digestOf(const QByteArray &samples)
    {
        return QCryptographicHash::hash(samples, QCryptographicHash::Sha256);
    }
    static QByteArray digestOf(const TraceRecord &trace) { return digestOf(trace.points.value_or(QByteArray())); }

    QSet<QByteArray> &digestsAt(const TraceRecord &trace)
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

    QHash<QString, QSet<QByteArray>> m_digests;
};

} // namespace

TraceFolderImport ImportTraceFolder(const QString &folder)
{
    TraceFolderImport result;
    const QVector<FolderFiles::Entry> files = FolderFiles::List(folder, QStringLiteral(".tdr"));
    result.total = int(files.size());
    StoredTraces stored;
    for (qsizetype k = 0; k < files.size(); ++k) {
        const FolderFiles::Entry &file = files[k];
        try {
            QString problem;
            const std::optional<TraceRecord> trace = traceOf(folder, file, &problem);
            if (trace && stored.holds(*trace)) {
                ++result.alreadyStored;
                problem = kAlreadyStored;
            } else if (trace) {
                DataModule1->appendTrace(*trace);
                stored.add(*trace);
                ++result.stored;
                continue;
            }
            result.skipped << QStringLiteral("%1: %2").arg(file.name, problem);
        } catch (const std::exception &e) {
            result.failure = QString::fromStdString(e.what());
            for (qsizetype rest = k; rest < files.size(); ++rest)
                result.notStored << files[rest].name;
            break;
        }
    }
    return result;
}

QString TraceFolderImport::failureText() const
{
    return PartialStore::Text(stored, total, notStored) + QStringLiteral("\nИмпорт остановлен ошибкой базы данных: ")
         + failure;
}

QString TraceFolderImport::skippedText() const
{
    QString text = QStringLiteral("Не загружено файлов: %1").arg(skipped.size());
    if (alreadyStored > 0)
        text += QStringLiteral(", из них уже в базе: %1").arg(alreadyStored);
    return text + QLatin1Char('.');
}
