/*
 * Sets up a throwaway program folder, fills its databases and settings, and answers the program's
 * dialogs in place of a user. The constructor lays out the files and registers the responder.
 * Tests then add rows and settings, call start(), and push answers before the step that asks for
 * them. The database helpers share one connection name, "fixture", which each call adds and
 * removes again, so two of them cannot be nested.
 */
#include "ScratchProgram.h"
#include "Program.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

Messages::Button RecordingResponder::answer(const Messages::Shown &s, const QList<Messages::Button> &buttons)
{
    // Logged before the hook runs, so whileShown already finds this message as the last entry of
    // shown.
    shown << s;
    if (whileShown)
        whileShown(s);
    // A box with nothing but Ok takes no entry from answers, so a test queues replies for real
    // questions only, however many notices come between them.
    if (buttons == QList<Messages::Button>{Messages::Button::Ok})
        return Messages::Button::Ok;
    if (answers.empty())
        return Messages::Button::No;
    const Messages::Button b = answers.front();
    answers.pop_front();
    return b;
}

std::optional<QString> RecordingResponder::openFile(const Messages::FileRequest &request)
{
    fileRequests << request;
    if (files.empty())
        return std::nullopt;
    const FileAnswer a = files.front();
    files.pop_front();
    // The folder walk is reported even when the dialog then ends in a cancel. Each step passes the
    // folder joined with the requested name: folder /a and name x.mdb give /a/x.mdb.
    for (const QString &folder : a.foldersEntered)
        if (request.folderChanged)
            request.folderChanged(QDir(folder).filePath(request.fileName));
    if (a.chosen.isEmpty())
        return std::nullopt;
    return a.chosen;
}

std::optional<Messages::SavedFile> RecordingResponder::saveFile(const Messages::SaveRequest &request)
{
    saveRequests << request;
    if (saves.empty())
        return std::nullopt;
    const Messages::SavedFile a = saves.front();
    saves.pop_front();
    return a;
}

ScratchProgram::ScratchProgram()
{
    const QDir pristine(QStringLiteral(VELMAR_PRISTINE_DIR));
    const QDir built(QStringLiteral(VELMAR_PROGRAM_DIR));
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("Data"));
    root.mkpath(QStringLiteral("Save"));
    root.mkpath(QStringLiteral("user"));
    // The trace database is copied twice, once to Data and once to Save. The folders must exist by
    // now, because QFile::copy does not create them.
    const std::pair<const char *, const char *> dbs[] = {{"vlm40_data.mdb", "Data/vlm40_data.mdb"},
                                                         {"vlm40_data.mdb", "Save/vlm40_data.mdb"},
                                                         {"vlm40_pic.mdb", "Data/vlm40_pic.mdb"},
                                                         {"vlm40_list.mdb", "Data/vlm40_list.mdb"}};
    for (const auto &[from, to] : dbs) {
        QFile::copy(pristine.filePath(QLatin1String(from)), path(QLatin1String(to)));
        // A copy takes over the permissions of its source, so a read-only pristine file would give
        // a database that cannot be written.
        QFile::setPermissions(path(QLatin1String(to)), QFile::ReadOwner | QFile::WriteOwner);
    }
    for (const QString &picture : built.entryList({QStringLiteral("*.bmp"), QStringLiteral("*.BMP")}, QDir::Files))
        QFile::copy(built.filePath(picture), path(picture));
    Messages::setResponder(&responder);
}

ScratchProgram::~ScratchProgram()
{
    // The program goes first, while the responder can still answer whatever the teardown shows.
    // The pointer is cleared next, because the responder member dies with this object.
    stop();
    Messages::setResponder(nullptr);
}

QString ScratchProgram::path(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

void ScratchProgram::writeSettings(const QString &text)
{
    QFile f(path(QStringLiteral("Velmar.v40")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QString ScratchProgram::readSettings() const
{
    // A missing file reads as an empty string, just like an empty file.
    QFile f(path(QStringLiteral("Velmar.v40")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void ScratchProgram::addTrace(const QString &dbFile, int recId, const QString &type, const QVariantMap &columns)
{
    {
        // The inner block ends the life of db and q before removeDatabase below, since Qt warns
        // and leaves queries unusable when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(dbFile);
        QVERIFY(db.open());
        QVariantMap row{{QStringLiteral("REC_ID"), recId},
                        {QStringLiteral("PICTURE"), 0},
                        {QStringLiteral("BANK_NUM"), recId},
                        {QStringLiteral("MEMO"), QStringLiteral("trace %1").arg(recId)},
                        {QStringLiteral("SCALE"), 240},
                        {QStringLiteral("SPEED"), 1.5},
                        {QStringLiteral("DATE"), QStringLiteral("1.2.2026 3:04:05")},
                        {QStringLiteral("SDVIG"), 0},
                        {QStringLiteral("ZOOM_L"), 0},
                        {QStringLiteral("DEVICE_TYPE"), type},
                        {QStringLiteral("START_PLAN"), 0}};
        // The caller's values replace the defaults of the same name, and other names add columns.
        // Passing SCALE and POINTS, for example, changes one of the 11 defaults and makes 12
        // columns.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            row.insert(it.key(), it.value());
        QStringList marks;
        for (int i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(db);
        // QVariantMap is sorted by key, so keys() and the loop over the values run in the same
        // order and each value meets its own column.
        q.prepare(QStringLiteral("INSERT INTO master (%1) VALUES (%2)").arg(row.keys().join(','), marks.join(',')));
        for (const QVariant &v : std::as_const(row))
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

int ScratchProgram::traceCount(const QString &dbFile)
{
    // Stays -1 when the file cannot be opened or has no master table, which keeps failure apart
    // from an empty table's 0.
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(dbFile);
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM master"), db);
            if (q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return count;
}

void ScratchProgram::execSql(const QString &dbFile, const QString &sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(dbFile);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

void ScratchProgram::start()
{
    // The new Program is built before the assignment destroys an earlier one, so a restart calls
    // stop() first to keep two from running on the same folder.
    m_program = std::make_unique<Program>(folder(), registryPath());
}

void ScratchProgram::stop()
{
    m_program.reset();
}

void ScratchProgram::startWithTraces(const QString &type, const QList<QVariantMap> &traces,
                                     const QList<QVariantMap> &comparison)
{
    // Rows are numbered by list position: two traces become REC_ID 1 and 2. An empty list adds no
    // row, and the program still starts with the type selected.
    for (int i = 0; i < traces.size(); ++i)
        addTrace(defaultDb(), i + 1, type, traces[i]);
    for (int i = 0; i < comparison.size(); ++i)
        addTrace(path(QStringLiteral("Data/vlm40_pic.mdb")), i + 1, type, comparison[i]);
    // Replaces the whole settings file, including anything a test wrote before.
    writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    start();
}
