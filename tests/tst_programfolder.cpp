#include "About.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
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

private:
    // The scratch folder laid out as an installed copy: the build's program folder
    // with the version file and an executable beside it.
    void layOutInstalled();
    // Takes write permission off the installed copy; false where permissions do not
    // bind the tester (root).
    bool makeReadOnly();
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
    user = home->filePath(QStringLiteral(".local/share/Velmar"));
    layOutInstalled();
}

void TestProgramFolder::cleanup()
{
    installed->stop();
    // Give the permissions back so that the scratch folder can be removed.
    for (const QString &dir : {QString(), QStringLiteral("Data"), QStringLiteral("Save")})
        QFile::setPermissions(installed->path(dir), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    installed.reset();
    home.reset();
}

void TestProgramFolder::writeFile(const QString &path, const QByteArray &contents)
{
    QFile f(path);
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
    writeFile(installed->path(QStringLiteral("Velmar.dof")), "[Version Info Keys]\nFileVersion=4.1.0.5\n");
    writeFile(installed->path(QStringLiteral("velmar")), "program");
}

bool TestProgramFolder::makeReadOnly()
{
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    for (const QString &dir : {QStringLiteral("Data"), QStringLiteral("Save"), QString()}) {
        const QDir d(installed->path(dir));
        for (const QString &f : d.entryList(QDir::Files))
            QFile::setPermissions(d.filePath(f), QFile::ReadOwner | QFile::ReadOther);
        QFile::setPermissions(installed->path(dir), readOnly);
    }
    return !QFileInfo(installed->folder()).isWritable();
}

void TestProgramFolder::writableFolderStays()
{
    QCOMPARE(ProgramFolder::choose(installed->folder(), user), QDir(installed->folder()).absolutePath());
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
    else if (!makeReadOnly())
        QSKIP("the permissions do not bind this user");

    QCOMPARE(ProgramFolder::choose(installed->folder(), user), user);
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
    QDir().mkpath(user + QStringLiteral("/Data/Object 7"));
    writeFile(user + QStringLiteral("/Data/vlm40_data.mdb"), "the user's traces");
    writeFile(user + QStringLiteral("/open.bmp"), "the user's picture");
    QDir(installed->folder()).mkpath(QStringLiteral("Data/Object 7"));
    QDir(installed->folder()).mkpath(QStringLiteral("Data/Object 8"));
    writeFile(installed->path(QStringLiteral("Data/Object 7/vlm40_data.mdb")), "installed");
    writeFile(installed->path(QStringLiteral("Data/Object 8/vlm40_data.mdb")), "installed");

    ProgramFolder::fill(installed->folder(), user);
    QCOMPARE(readFile(user + QStringLiteral("/Data/vlm40_data.mdb")), QByteArray("the user's traces"));
    QCOMPARE(readFile(user + QStringLiteral("/open.bmp")), QByteArray("the user's picture"));
    QCOMPARE(readFile(user + QStringLiteral("/Data/Object 7/vlm40_data.mdb")), QByteArray("installed"));
    QCOMPARE(readFile(user + QStringLiteral("/Data/Object 8/vlm40_data.mdb")), QByteArray("installed"));
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/Data/vlm40_pic.mdb")));
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/print.bmp")));
}

void TestProgramFolder::userFolderThatCannotBeMade()
{
    writeFile(installed->path(QLatin1String(ProgramFolder::kPackageMark)), "");
    writeFile(home->filePath(QStringLiteral("file")), "");
    const QString below = home->filePath(QStringLiteral("file/Velmar"));
    try {
        ProgramFolder::choose(installed->folder(), below);
        QFAIL("no error");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(below), e.what());
    }
}

// The whole program on the user's folder: the caption and the databases are the
// user's, the settings are written there, the installed copy is left as it was.
void TestProgramFolder::programRunsFromUserFolder()
{
    writeFile(installed->path(QLatin1String(ProgramFolder::kPackageMark)), "");
    // A trace stored by an earlier run survives the next start's filling.
    QVERIFY(QDir().mkpath(user + QStringLiteral("/Data")));
    QVERIFY(QFile::copy(installed->defaultDb(), user + QStringLiteral("/Data/vlm40_data.mdb")));
    ScratchProgram::addTrace(user + QStringLiteral("/Data/vlm40_data.mdb"), 1, QStringLiteral("Kostra-2 ver.2"));
    const QByteArray installedDb = readFile(installed->defaultDb());

    const QString folder = ProgramFolder::choose(installed->folder(), user);
    {
        Program program(folder, installed->registryPath(), installed->folder());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(user));
        QVERIFY(!Form1->Panel_main->isHidden());
        QCOMPARE(frmAbout->lbVer->text(), QStringLiteral("Velmar 4.1.0.5"));
        installed->responder.answers = {Messages::Button::Yes};
        QVERIFY(Form1->close());
    }
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/Velmar.v40")));
    QVERIFY(!QFileInfo::exists(installed->path(QStringLiteral("Velmar.v40"))));
    QCOMPARE(ScratchProgram::traceCount(user + QStringLiteral("/Data/vlm40_data.mdb")), 1);
    QCOMPARE(readFile(installed->defaultDb()), installedDb);
    QCOMPARE(installed->responder.shown.size(), 1); // the exit question, nothing about the folder
}

VELMAR_TEST_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
