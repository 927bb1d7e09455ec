#pragma once
#include "Application.h"
#include "Messages.h"
#include "OtherCopy.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <memory>

class Program;

// Records every message the program shows and answers questions and file dialogs
// from queues; an unexpected question is answered No, an unexpected dialog cancelled.
class RecordingResponder : public Messages::Responder
{
public:
    struct FileAnswer {
        QStringList foldersEntered; // the user walks through these first
        QString chosen;             // empty: cancel
    };

    Messages::Button answer(const Messages::Shown &shown, const QList<Messages::Button> &buttons) override;
    std::optional<QString> openFile(const Messages::FileRequest &request) override;
    // Save dialogs take the next answer of `saves`; none left: a cancel.
    std::optional<Messages::SavedFile> saveFile(const Messages::SaveRequest &request) override;

    QList<Messages::Shown> shown;
    // Runs while a message is on screen, to see what stands behind it.
    std::function<void(const Messages::Shown &)> whileShown;
    QList<Messages::FileRequest> fileRequests;
    std::deque<Messages::Button> answers;
    std::deque<FileAnswer> files;
    QList<Messages::SaveRequest> saveRequests;
    std::deque<Messages::SavedFile> saves;
};

// A program folder laid out as the build lays it out, in a temporary folder, with
// its own settings file and data-source registry; the program runs on it.
class ScratchProgram
{
public:
    ScratchProgram();
    ~ScratchProgram();

    QString folder() const { return m_dir.path(); }
    QString path(const QString &relative) const;
    QString registryPath() const { return path(QStringLiteral("user/odbc.ini")); }
    QString defaultDb() const { return path(QStringLiteral("Data/vlm40_data.mdb")); }

    void writeSettings(const QString &text);
    QString readSettings() const;
    // A trace row written straight into a database file before the program opens it.
    static void addTrace(const QString &dbFile, int recId, const QString &type, const QVariantMap &columns = {});
    static int traceCount(const QString &dbFile);
    // Traces of one type in the trace database and the comparison database, numbered
    // from 1 in each, with that type selected in the settings file; then starts.
    void startWithTraces(const QString &type, const QList<QVariantMap> &traces,
                         const QList<QVariantMap> &comparison = {});
    // Runs one statement on a database file, as another program would.
    static void execSql(const QString &dbFile, const QString &sql);

    void start();
    void stop(); // tears the program down without the exit question
    bool running() const { return bool(m_program); }

    RecordingResponder responder;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Program> m_program;
};

// The test's main: the program's own application object, so that an error raised in
// a handler reaches the exception box as it does in the program; run as
// `--hold FILE`, another copy holding FILE's lock (`OtherCopy`).
#define VELMAR_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        if (int code = 0; HoldLockWhenAsked(argc, argv, code))                                                         \
            return code;                                                                                               \
        Application app(argc, argv);                                                                                   \
        Messages::setTitle(QStringLiteral("Velmar 4.0"));                                                              \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
