#include "About.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "MissingRows.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ReadOnlyFolder.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtEndian>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The program folder of an installed copy: the executable's folder while it can be
// written, else the user's own folder, filled from the installed one.
class TestProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writableFolderStays();
    void installedFolderGivesUserFolder_data();
    void installedFolderGivesUserFolder();
    void fillKeepsWhatIsThere();
    void userFolderThatCannotBeMade();
    void programRunsFromUserFolder();
    void readOnlyFolderIsSaidOnce_data();
    void readOnlyFolderIsSaidOnce();
    void unreadableTargetLeavesNoConnection();

private:
    // The scratch folder laid out as an installed copy: the build's program folder
    // with the version file and an executable beside it.
    void layOutInstalled();
    // Takes write permission off the installed copy (root is not bound by it).
    void makeReadOnly();
    static void writeFile(const QString &path, const QByteArray &contents);
    static QByteArray readFile(const QString &path);

    std::unique_ptr<ScratchProgram> installed;
    std::unique_ptr<QTemporaryDir> home;
    QString user;
};

void TestProgramFolder::init()
{
    installed = std::make_unique<ScratchProgram>();
    home = std::make_unique<QTemporaryDir>();
    // Only the path is set. The folder is left unmade, so that its existence later shows whether
    // choose created it.
    user = home->filePath(QStringLiteral(".local/share/Velmar"));
    layOutInstalled();
}

void TestProgramFolder::cleanup()
{
    // The program is stopped first, so that it no longer uses the files when the folder is
    // removed.
    installed->stop();
    // Give the permissions back so that the scratch folder can be removed.
    for (const QString &dir : {QString(), QStringLiteral("Data"), QStringLiteral("Save")})
        QFile::setPermissions(installed->path(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Deleting a file needs write permission on its folder and not on the file, so restoring the
    // three folders is enough although the files are still read-only.
    installed.reset();
    home.reset();
}

void TestProgramFolder::writeFile(const QString &path, const QByteArray &contents)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper only. The test is recorded as failed but runs on,
    // so later failures may be mere consequences of this one.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents);
}

QByteArray TestProgramFolder::readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestProgramFolder::layOutInstalled()
{
    // The About box is expected to show this version number when the whole program is run.
    writeFile(installed->path(QStringLiteral("Velmar.dof")), "[Version Info Keys]\nFileVersion=4.1.0.5\n");
    // Only the name matters: it is the file that must not be copied to the user's folder.
    writeFile(installed->path(QStringLiteral("velmar")), "program");
}

void TestProgramFolder::makeReadOnly()
{
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    for (const QString &dir : {QStringLiteral("Data"), QStringLiteral("Save"), QString()}) {
        const QDir d(installed->path(dir));
        for (const QString &f : d.entryList(QDir::Files))
            QFile::setPermissions(d.filePath(f), QFile::ReadOwner | QFile::ReadOther);
        QFile::setPermissions(installed->path(dir), readOnly);
    }
}

void TestProgramFolder::writableFolderStays()
{
    QCOMPARE(ProgramFolder::choose(installed->folder(), user), QDir(installed->folder()).absolutePath());
    // Choosing the installed folder must not leave an empty user folder behind.
    QVERIFY(!QFileInfo::exists(user));
}

void TestProgramFolder::installedFolderGivesUserFolder_data()
{
    QTest::addColumn<bool>("marked");
    QTest::newRow("read-only folder") << false;
    QTest::newRow("package's folder") << true;
}

void TestProgramFolder::installedFolderGivesUserFolder()
{
    QFETCH(bool, marked);
    if (marked)
        writeFile(installed->path(QLatin1String(ProgramFolder::kPackageMark)), "");
    else
        makeReadOnly();

    // The permissions bind no one as root: the folder is told read-only as well.
    const ProgramFolder::WritableCheck writable = [&](const QString &folder) {
        return !marked && folder == installed->folder() ? false : ProgramFolder::IsWritable(folder);
    };
    QCOMPARE(ProgramFolder::choose(installed->folder(), user, writable), user);
    const QDir u(user);
    for (const char *file : {"Data/vlm40_data.mdb", "Data/vlm40_pic.mdb", "Data/vlm40_list.mdb", "Save/vlm40_data.mdb",
                             "down_two.BMP", "open.bmp", "background.bmp"}) {
        const QString copy = u.filePath(QLatin1String(file));
        QVERIFY2(QFileInfo::exists(copy), file);
        QVERIFY2(QFileInfo(copy).permissions() & QFile::WriteOwner, file);
        QCOMPARE(readFile(copy), readFile(installed->path(QLatin1String(file))));
    }
    // What belongs to the installation stays there.
    for (const char *file : {"velmar", "Velmar.dof", ProgramFolder::kPackageMark})
        QVERIFY2(!u.exists(QLatin1String(file)), file);
}

void TestProgramFolder::fillKeepsWhatIsThere()
{
    // The user's "Object 7" exists but is empty, and "Object 8" exists only in the installed copy.
    // This covers a folder to be completed and one to be created.
    QDir().mkpath(user + QStringLiteral("/Data/Object 7"));
    writeFile(user + QStringLiteral("/Data/vlm40_data.mdb"), "the user's traces");
    writeFile(user + QStringLiteral("/open.bmp"), "the user's picture");
    QDir(installed->folder()).mkpath(QStringLiteral("Data/Object 7"));
    QDir(installed->folder()).mkpath(QStringLiteral("Data/Object 8"));
    writeFile(installed->path(QStringLiteral("Data/Object 7/vlm40_data.mdb")), "installed");
    writeFile(installed->path(QStringLiteral("Data/Object 8/vlm40_data.mdb")), "installed");

    ProgramFolder::fill(installed->folder(), user);
    // These two names exist on both sides, and the user's contents have to win.
    QCOMPARE(readFile(user + QStringLiteral("/Data/vlm40_data.mdb")), QByteArray("the user's traces"));
    QCOMPARE(readFile(user + QStringLiteral("/open.bmp")), QByteArray("the user's picture"));
    // What is kept is decided file by file: a folder that is already there still receives the
    // files it lacks.
    QCOMPARE(readFile(user + QStringLiteral("/Data/Object 7/vlm40_data.mdb")), QByteArray("installed"));
    QCOMPARE(readFile(user + QStringLiteral("/Data/Object 8/vlm40_data.mdb")), QByteArray("installed"));
    // Files that the user did not have are filled in beside the kept ones, both in Data and at the
    // top.
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/Data/vlm40_pic.mdb")));
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/print.bmp")));
}

void TestProgramFolder::userFolderThatCannotBeMade()
{
    writeFile(installed->path(QLatin1String(ProgramFolder::kPackageMark)), "");
    // A plain file stands where a folder would be needed, so the path below it cannot be made by
    // anyone, root included. Permissions alone would not guarantee that.
    writeFile(home->filePath(QStringLiteral("file")), "");
    const QString below = home->filePath(QStringLiteral("file/Velmar"));
    // Caught by hand because the message is checked as well: it has to name the folder, so that
    // the user knows which one failed. If nothing is thrown, QFAIL ends the test.
    try {
        ProgramFolder::choose(installed->folder(), below);
        QFAIL("no error");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(below), e.what());
    }
}

// The whole program on the user's folder, as a user of the installed copy meets it:
// the caption and the databases are the user's, imported traces survive a restart
// (whose filling leaves them alone), and the installed copy is left as it was.
void TestProgramFolder::programRunsFromUserFolder()
{
    writeFile(installed->path(QLatin1String(ProgramFolder::kPackageMark)), "");
    // Read before the first run, to be compared byte for byte after the last one.
    const QByteArray installedDb = readFile(installed->defaultDb());
    // One trace file of the file-based type in a folder of its own.
    QByteArray trace(8512, '\x05');
    const qint32 header[] = {0, 3, 4, 2, 30, 2, 150, 25};
    // The header is eight 32-bit numbers, low byte first, in the first 32 bytes: number i goes to
    // offset 4 * i, so 150 lands at 24. The other bytes keep the value 5.
    for (int i = 0; i < 8; ++i)
        qToLittleEndian<qint32>(header[i], trace.data() + 4 * i);
    QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("field"))));
    writeFile(home->filePath(QStringLiteral("field/line.tdr")), trace);

    // The Program object is destroyed at the end of each pass, so the second pass is a real
    // restart on the same user folder and registry file. choose runs again as well and fills a
    // folder that is already in use.
    for (int run = 0; run < 2; ++run) {
        Program program(ProgramFolder::choose(installed->folder(), user), installed->registryPath(),
                        installed->folder());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(user));
        // The version file is not copied to the user's folder, so the number has to come from the
        // installed folder given as the last argument.
        QCOMPARE(frmAbout->lbVer->text(), QStringLiteral("Velmar 4.1.0.5"));
        // Only the first run imports. The one trace counted in the second run must therefore come
        // from the user's database.
        if (run == 0) {
            mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(5);
            // The answer to the file question is prepared before the click, since the import asks
            // for the file while the click is being handled.
            installed->responder.files = {{{}, home->filePath(QStringLiteral("field/line.tdr"))}};
            Form1->bConnectClick();
        }
        QCOMPARE(DataModule1->MasterCount, 1);
        // Closing asks for confirmation, so the answer has to be ready; close() returns true only
        // if the window agreed to close.
        installed->responder.answers = {Messages::Button::Yes};
        QVERIFY(Form1->close());
    }
    // Counted after both programs are gone, so this is what was really written to the file.
    QCOMPARE(ScratchProgram::traceCount(user + QStringLiteral("/Data/vlm40_data.mdb")), 1);
    // This file is written by the running program; it has to appear in the user's folder and not
    // in the installed one.
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/Velmar.v40")));
    QVERIFY(!QFileInfo::exists(installed->path(QStringLiteral("Velmar.v40"))));
    QCOMPARE(readFile(installed->defaultDb()), installedDb);
    // Two exit questions, nothing about the folder.
    QCOMPARE(installed->responder.shown.size(), 2);
}

void TestProgramFolder::readOnlyFolderIsSaidOnce_data()
{
    QTest::addColumn<bool>("marked");     // the package's folder
    QTest::addColumn<int>("traces");      // in the program folder's trace database
    QTest::addColumn<bool>("userBefore"); // a user folder with a trace of its own and one of the program folder's
    QTest::addColumn<int>("answer");      // to the offer: 1 yes, 0 no
    QTest::addColumn<QStringList>("shown"); // %1 the program folder, %2 the user folder
    QTest::addColumn<int>("userTraces");

    const QString notice = QStringLiteral("Папка программы «%1» только для чтения; данные хранятся в «%2».");
    QTest::newRow("new user folder: the traces came along") << false << 2 << false << 0 << QStringList{notice} << 2;
    const QString offer = notice
        + QStringLiteral("\nВ папке программы есть рефлектограммы, которых нет в «%2»: 1. Добавить их туда? "
                         "Рефлектограммы, которые там уже есть, не изменятся.");
    QTest::newRow("missing traces added") << false << 2 << true << 1
                                          << QStringList{offer, QStringLiteral("Рефлектограммы добавлены в «%2»: 1.")} << 3;
    QTest::newRow("offer declined") << false << 2 << true << 0 << QStringList{offer} << 2;
    QTest::newRow("installed copy: empty databases") << false << 0 << false << 0 << QStringList{} << 0;
    QTest::newRow("package's folder") << true << 2 << false << 0 << QStringList{} << 0;
}

// Said once for each user folder, and only where the program folder holds traces of
// its own; what the user's databases hold is never changed, only added to.
void TestProgramFolder::readOnlyFolderIsSaidOnce()
{
    QFETCH(bool, marked);
    QFETCH(int, traces);
    QFETCH(bool, userBefore);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    QFETCH(int, userTraces);
    const QString type = QStringLiteral("Kostra-2 ver.2");
    if (marked)
        writeFile(installed->path(QLatin1String(ProgramFolder::kPackageMark)), "");
    const QString userDb = user + QStringLiteral("/Data/vlm40_data.mdb");
    if (userBefore) {
        ProgramFolder::fill(installed->folder(), user); // while its databases were empty
        // The program folder's first trace under another number, and one of the user's own.
        ScratchProgram::addTrace(userDb, 7, type, {{QStringLiteral("MEMO"), QStringLiteral("trace 1")},
                                                   {QStringLiteral("BANK_NUM"), 1}});
        ScratchProgram::addTrace(userDb, 8, type);
    }
    for (int i = 1; i <= traces; ++i)
        ScratchProgram::addTrace(installed->defaultDb(), i, type);
    const QByteArray installedDb = readFile(installed->defaultDb());
    const ProgramFolder::WritableCheck readOnly = [&](const QString &folder) {
        return folder != installed->folder() && ProgramFolder::IsWritable(folder);
    };

    for (int run = 0; run < 2; ++run) {
        installed->responder.answers = {answer ? Messages::Button::Yes : Messages::Button::No};
        const QString folder = ProgramFolder::choose(installed->folder(), user, readOnly);
        QCOMPARE(folder, user);
        TellAboutReadOnlyFolder(installed->folder(), folder);
    }
    QStringList texts;
    for (const Messages::Shown &message : std::as_const(installed->responder.shown))
        texts << message.text;
    for (QString &text : shown)
        text = text.replace(QLatin1String("%1"), installed->folder()).replace(QLatin1String("%2"), user);
    QCOMPARE(texts, shown);
    if (userTraces > 0 || userBefore)
        QCOMPARE(ScratchProgram::traceCount(userDb), userTraces);
    QCOMPARE(readFile(installed->defaultDb()), installedDb);
    if (userBefore) {
        // The user's own rows as they were; the added one keeps what it had.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(userDb);
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("SELECT REC_ID, MEMO FROM master ORDER BY REC_ID"), db);
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        QStringList expected{QStringLiteral("7 trace 1"), QStringLiteral("8 trace 8")};
        if (answer)
            expected << QStringLiteral("9 trace 2");
        QCOMPARE(rows, expected);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// A target that cannot be opened is said, and leaves no connection registered behind.
void TestProgramFolder::unreadableTargetLeavesNoConnection()
{
    const QString missing = home->filePath(QStringLiteral("gone/vlm40_data.mdb"));
    const MissingRows::Table table{QStringLiteral("master"), {QStringLiteral("REC_ID")}, QStringLiteral("REC_ID")};
    try {
        MissingRows::CountMissing(missing, missing, table);
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(missing), e.what());
    }
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("missing_rows")));
}

VELMAR_TEST_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
