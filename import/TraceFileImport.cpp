#include "TraceFileImport.h"
#include "Dmodule.h"
#include "FolderFiles.h"
#include "PartialStore.h"
#include "StoredTraces.h"
#include "TraceAppends.h"
#include "TraceFile.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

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

// What one file gave: its trace, or the reason it is skipped.
struct FileRead
{
    std::optional<TraceRecord> trace;
    QString problem;
    std::exception_ptr error;
};

// Reads and decodes the files on a thread of its own, in folder order, a few files
// ahead of the store: reading a file costs about a fifth of storing it, and the two
// overlap.
class FileReader
{
public:
    FileReader(const QString &folder, const QVector<FolderFiles::Entry> &files)
        : m_folder(folder), m_files(files), m_thread([this] { run(); })
    {
    }
    ~FileReader()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // The next file's, waiting for it.
    FileRead take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
        FileRead read = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return read;
    }

private:
    static constexpr size_t Ahead = 32;

    void run()
    {
        for (const FolderFiles::Entry &file : m_files) {
            FileRead read;
            try {
                read.trace = traceOf(m_folder, file, &read.problem);
            } catch (...) {
                read.error = std::current_exception();
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_ready.size() < Ahead; });
            if (m_stop)
                return;
            m_ready.push_back(std::move(read));
            m_changed.notify_all();
        }
    }

    const QString m_folder;
    const QVector<FolderFiles::Entry> m_files;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<FileRead> m_ready;
    bool m_stop = false;
    std::thread m_thread; // last: it starts on the members above
};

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
    FileReader reader(folder, files);
    for (qsizetype k = 0; k < files.size(); ++k) {
        const FolderFiles::Entry &file = files[k];
        try {
            FileRead read = reader.take();
            if (read.error)
                std::rethrow_exception(read.error);
            QString &problem = read.problem;
            const std::optional<TraceRecord> &trace = read.trace;
            if (trace && stored.holds(*trace)) {
                ++result.alreadyStored;
                problem = kAlreadyStored;
            } else if (trace) {
                if (!appends)
                    appends.emplace(*DataModule1);
                stored.add(*trace, appends->append(*trace));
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
