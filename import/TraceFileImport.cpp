#include "TraceFileImport.h"
#include "Dmodule.h"
#include "FolderFiles.h"
#include "PartialStore.h"
#include "StoredTraces.h"
#include "TraceAppends.h"
#include "TraceFile.h"

namespace {

const QString kAlreadyStored = QStringLiteral("уже в базе");

// The trace of one file, or nothing with the reason it is skipped.
std::optional<TraceRecord> traceOf(const QString &folder, const FolderFiles::Entry &file, QString *problem)
{
    const std::optional<QByteArray> contents = FolderFiles::Read(folder, file, TraceFile::FileSize, problem);
    if (!contents)
        return std::nullopt;
    std::optional<TraceRecord> trace = TraceFile::Decode(*contents, problem);
    if (!trace)
        return std::nullopt;
    // BANK_NUM stays empty in the record: the trace's number is its new REC_ID.
    trace->date = TraceFile::DateText(file.created.toLocalTime());
    trace->memo = TraceFile::NameOf(file.name);
    return trace;
}

} // namespace

TraceFolderImport ImportTraceFolder(const QString &folder)
{
    TraceFolderImport result;
    const QVector<FolderFiles::Entry> files = FolderFiles::List(folder, QStringLiteral(".tdr"));
    result.total = int(files.size());
    StoredTraces stored;
    // Begun at the first trace to store: a folder with nothing new writes nothing.
    std::optional<TraceAppends> appends;
    QStringList storedNames; // in import order, committed or not
    // Stops the import at `failure`: the files from `rest` on are not stored, and
    // neither are those the database could not keep.
    const auto stop = [&](const std::exception &failure, qsizetype rest) {
        result.failure = QString::fromStdString(failure.what());
        if (appends)
            try {
                appends->finish();
            } catch (const std::exception &) {
            }
        result.stored = appends ? appends->committed() : 0;
        result.notStored = storedNames.mid(result.stored);
        for (; rest < files.size(); ++rest)
            result.notStored << files[rest].name;
    };
    for (qsizetype k = 0; k < files.size(); ++k) {
        const FolderFiles::Entry &file = files[k];
        try {
            QString problem;
            const std::optional<TraceRecord> trace = traceOf(folder, file, &problem);
            if (trace && stored.holds(*trace)) {
                ++result.alreadyStored;
                problem = kAlreadyStored;
            } else if (trace) {
                if (!appends)
                    appends.emplace(*DataModule1);
                appends->append(*trace);
                stored.add(*trace);
                storedNames << file.name;
                continue;
            }
            result.skipped << QStringLiteral("%1: %2").arg(file.name, problem);
        } catch (const std::exception &e) {
            stop(e, k);
            return result;
        }
    }
    try {
        if (appends)
            appends->finish();
        result.stored = int(storedNames.size());
    } catch (const std::exception &e) {
        stop(e, files.size());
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
