/*
 * Reads an MS Access database by running a helper process on the file and decoding its output as
 * it arrives. One call of read() starts the helper, feeds what it sends to an
 * AccessFrames::Decoder while an event loop runs, and ends in whole contents or an exception. The
 * constructor keeps the contents of a first run; table() starts another run for a name not yet
 * asked for, so its two caches change inside a const call. A reading ended by the user has its own
 * exception type.
 */
#include "AccessFile.h"
#include "AccessFrames.h"
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

using namespace AccessFrames;

namespace {

OldDatabaseError damaged(const QString &path, const QString &reason)
{
    return OldDatabaseError(QStringLiteral("Файл «%1» повреждён или не является базой данных MS Access: %2. "
                                           "Из него ничего не импортировано; выберите другой файл "
                                           "или резервную копию этой базы данных.")
                                .arg(path, reason));
}

QString refusalText(Refusal why, const QString &table)
{
    switch (why) {
    case Refusal::NotOpened:
        return QStringLiteral("его заголовок не читается");
    case Refusal::NoCatalog:
        return QStringLiteral("список его таблиц не читается");
    case Refusal::NoColumns:
        // The one refusal that names a table; its text stands after the switch, so every path
        // returns a string.
        break;
    }
    return QStringLiteral("столбцы таблицы «%1» не читаются").arg(table);
}

const QString kTooMuch = QStringLiteral("прочитано больше данных, чем вмещает файл такого размера");

// Shows the reading's progress for as long as it lives.
class ProgressShown
{
public:
    ProgressShown(AccessReadingProgress *progress, const QString &path, std::function<void()> cancel)
        : m_progress(progress)
    {
        if (m_progress)
            m_progress->begin(path, std::move(cancel));
    }
    // Also runs when an exception leaves the scope, so each begin() gets its end().
    ~ProgressShown()
    {
        if (m_progress)
            m_progress->end();
    }
    // A copy would call end() a second time for one begin().
    ProgressShown(const ProgressShown &) = delete;
    ProgressShown &operator=(const ProgressShown &) = delete;

private:
    AccessReadingProgress *m_progress;
};

// One run of the helper over `path`; the contents of a whole run, or the error. The
// event loop runs until the helper has ended, so that a file on which libmdb loops
// does not freeze the windows for the whole time limit.
Contents read(const QString &path, const QStringList &tables, const AccessReading &reading)
{
    const qint64 fileSize = QFileInfo(path).size();
    QProcess helper;
    LimitHelper(helper, reading.memoryBytes);
    helper.setStandardInputFile(QProcess::nullDevice());
    // libmdb may print without end on a damaged file.
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(reading.helper, QStringList{path} + tables);
    // A helper that does not start says nothing about the file, so this error does not go through
    // damaged().
    if (!helper.waitForStarted())
        throw OldDatabaseError(QStringLiteral("Программа чтения баз данных MS Access «%1» не запускается: %2. "
                                              "Установите программу заново.")
                                   .arg(QDir::toNativeSeparators(reading.helper), helper.errorString()));

    const qint64 outputLimit = reading.outputLimit(fileSize);
    Decoder decoder(fileSize, outputLimit);
    qint64 received = 0;
    // Why the reading was ended before the helper ended: a fault, or the user.
    std::optional<QString> failure;
    bool canceled = false;
    // The first reason wins: a deadline that passes after a fault does not replace its message.
    // The kill makes the helper finish, and that quits the loop.
    const auto stop = [&](const QString &why) {
        if (!failure && !canceled)
            failure = why;
        helper.kill();
    };
    const auto take = [&] {
        // Read even after a failure, so leftover output is drained and dropped.
        const QByteArray bytes = helper.readAll();
        if (failure || canceled)
            return;
        received += bytes.size();
        // Tested before feeding, so the decoder never gets bytes past the limit.
        if (received > outputLimit)
            return stop(kTooMuch);
        decoder.feed(bytes);
        if (decoder.fault() == Decoder::Fault::TooManyRows)
            stop(kTooMuch);
        else if (decoder.fault() == Decoder::Fault::Malformed)
            stop(QStringLiteral("прочитанные данные искажены"));
    };
    QEventLoop loop;
    QObject::connect(&helper, &QProcess::readyReadStandardOutput, &loop, take);
    QObject::connect(&helper, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
                     [&] { stop(QStringLiteral("чтение не закончилось за %1 с").arg(reading.seconds)); });
    deadline.start(std::chrono::seconds(reading.seconds));
    {
        // The callback holds references to this function's locals and must not be called once the
        // run is over. A cancel after a failure leaves the failure as the result.
        const ProgressShown shown(reading.progress, path, [&] {
            if (!failure)
                canceled = true;
            helper.kill();
        });
        // If the helper has already ended, its finished signal is past and nothing would quit the
        // loop.
        if (helper.state() != QProcess::NotRunning)
            loop.exec(reading.progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    // Takes output that was still unread when the loop ended or was skipped.
    take();
    // The order matters: a killed helper also fails the exit test below, which would hide the real
    // reason.
    if (canceled)
        throw AccessReadingCanceled(path);
    if (failure)
        throw damaged(path, *failure);
    // Exit code 0 alone is not enough; the frames must have come to their end too.
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0 || !decoder.complete())
        throw damaged(path, QStringLiteral("чтение завершилось аварийно"));
    if (const std::optional<Refusal> why = decoder.refusal())
        throw damaged(path, refusalText(*why, decoder.refusedTable()));
    return decoder.take();
}

} // namespace

// Handlers of OldDatabaseError catch this as well, so one that treats cancelling apart must come
// before them.
AccessReadingCanceled::AccessReadingCanceled(const QString &path)
    : OldDatabaseError(QStringLiteral("Чтение файла «%1» отменено").arg(path))
{
}

// applicationDirPath() needs the application object to exist first.
QString AccessReading::defaultHelper()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmar-mdbread"));
}

AccessFile::AccessFile(const QString &path, const QStringList &tables, const AccessReading &reading)
    : m_path(path), m_reading(reading)
{
    if (!QFileInfo(path).isFile())
        throw OldDatabaseError(QStringLiteral("Файл «%1» не найден").arg(path));
    Contents contents = read(path, tables, reading);
    m_jetVersion = contents.jetVersion;
    m_tableNames = contents.tableNames;
    m_tables = contents.tables;
    m_missing = contents.missing;
}

std::shared_ptr<const OldTable> AccessFile::table(const QString &name) const
{
    // The decoder folds its names the same way, so "Orders" and "ORDERS" share one entry.
    const QString key = name.toCaseFolded();
    // Missing names are remembered too, so asking again starts no new run. A run that throws
    // stores nothing, and the next call tries again.
    if (!m_tables.contains(key) && !m_missing.contains(key)) {
        Contents contents = read(m_path, {name}, m_reading);
        m_tables.insert(contents.tables);
        m_missing += contents.missing;
    }
    if (const std::shared_ptr<const MemoryTable> found = m_tables.value(key))
        return found;
    throw OldDatabaseError(QStringLiteral("В базе данных «%1» нет таблицы «%2»").arg(m_path, name));
}
