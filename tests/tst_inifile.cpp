/*
 * Tests IniFile against real files: raw bytes go into a fresh temporary folder, IniFile reads or
 * saves them, and the values returned and the bytes left on disk are compared. init() makes the
 * folder that filePath(), putFile(), fileContent() and keptCopy() work in, so it has to run before
 * them. A save that fails is expected to throw std::runtime_error and leave the old file alone,
 * while damage in a file is reported by damage() and does not stop the reading. Failing disks are
 * imitated with a small mounted file system or a limit on file size.
 */
#include "FileSizeLimit.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// A small file system of its own (a tmpfs), mounted for one test: a full disk or a
// read-only one that binds root too. Needs the right to mount.
class ScratchMount
{
public:
    // Only exit code 0 counts as mounted; QProcess::execute() gives a negative number when the
    // program does not start or crashes. Nothing is thrown, so a caller has to ask mounted()
    // first, or it would write to the plain folder underneath.
    explicit ScratchMount(const QString &options)
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                               QStringLiteral("-o"), options, QStringLiteral("tmpfs"),
                                                               m_dir.path()}) == 0;
    }
    ~ScratchMount()
    {
        // The members are destroyed after this body, so the unmount comes before m_dir removes its
        // folder; a folder that is still a mount point cannot be removed.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace

// Qt Test runs the private slots as tests, except init() and the _data() slots, which supply the
// rows for the slot of the same name. A helper therefore belongs in the plain private part below,
// where it is not run as a test.
class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void parsesLines_data();
    void parsesLines();
    void writeKeepsRestOfFile();
    void namesIgnoreCase_data();
    void namesIgnoreCase();
    void cyrillicRoundTrip();
    void codePage1251File();
    void missingFile();
    void garbageFile();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void writesTypedValues();
    void unwritableFileThrows();
    void fullDiskKeepsOldFile();
    void writeFailureSaysWhy_data();
    void writeFailureSaysWhy();
    void overlongLineIsDamaged_data();
    void overlongLineIsDamaged();
    void manyDamagedLinesOneShortMessage();
    void oversizedFileIsKept();
    void writesThroughLinks_data();
    void writesThroughLinks();
    void sweepsLeftoverOfKilledSave();

private:
    QString filePath() const { return m_dir->filePath(QStringLiteral("settings.ini")); }
    void putFile(const QByteArray &content) const;
    QByteArray fileContent() const;
    QString keptCopyPath() const { return filePath() + QStringLiteral(".velmar-damaged"); }
    QByteArray keptCopy() const;
    // The damage cases expect this sentence as the last entry of damage(), so their counts are one
    // higher than the entries about the damage itself.
    QString keptCopySentence() const
    {
        return QStringLiteral("При записи настроек повреждённое будет удалено из файла, а файл, каким он был, "
                              "сохранён рядом как «%1».")
            .arg(keptCopyPath());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every test function and every data row. Assigning the new folder deletes the
// previous one with its content, so no row sees another's files, kept copies or leftovers.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The file is closed when this returns, so an IniFile made next reads all of it. A failed check
// here returns from the helper and not from the calling test, though the test is still marked as
// failed.
void TestIniFile::putFile(const QByteArray &content) const
{
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray TestIniFile::fileContent() const
{
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing copy gives a text of its own, so that it cannot be taken for an empty copy.
QByteArray TestIniFile::keptCopy() const
{
    QFile file(keptCopyPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

void TestIniFile::parsesLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value"); // of key "k" in section "S"

    QTest::newRow("plain") << QByteArray("[S]\nk=v\n") << true << "v";
    QTest::newRow("blanks trimmed") << QByteArray("[S]\n  k  =  v w  \n") << true << "v w";
    QTest::newRow("equals in value") << QByteArray("[S]\nk=a=b\n") << true << "a=b";
    // A key with nothing after the sign is present: the read gives the empty text and not the
    // default.
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << true << "";
    QTest::newRow("windows line ends") << QByteArray("[S]\r\nk=v\r\n") << true << "v";
    QTest::newRow("no final line break") << QByteArray("[S]\nk=v") << true << "v";
    // If the mark were not skipped, the first line would not begin with a bracket and the section
    // would be lost.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n") << true << "v";
    QTest::newRow("blanks in header") << QByteArray(" [ S ] \nk=v\n") << true << "v";
    QTest::newRow("first of duplicates") << QByteArray("[S]\nk=1\nk=2\n") << true << "1";
    QTest::newRow("semicolon comment") << QByteArray("[S]\n;k=v\n") << false << "";
    QTest::newRow("hash comment") << QByteArray("[S]\n#k=v\n") << false << "";
    QTest::newRow("other section") << QByteArray("[T]\nk=v\n[S]\n") << false << "";
    QTest::newRow("long path within bounds") << QByteArray("[S]\nk=" + QByteArray(4000, 'v')) << true << QString(4000, 'v');
    QTest::newRow("before any section") << QByteArray("k=v\n[S]\n") << false << "";
}

void TestIniFile::parsesLines()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QString, value);

    putFile(content);
    const IniFile ini(filePath());
    QCOMPARE(ini.hasKey("S", "k"), found);
    QCOMPARE(ini.readString("S", "k", "default"), found ? value : QStringLiteral("default"));
}

void TestIniFile::writeKeepsRestOfFile()
{
    putFile("; Velmar settings\n"
            "[Main]\n"
            "Language=ru\n"
            "; window size\n"
            "Width = 800\n"
            "\n"
            "[Trace]\n"
            "Color=red\n"
            "this line is junk\n");
    IniFile ini(filePath());
    ini.writeString("main", "WIDTH", "1024");  // existing key, other letter case
    ini.writeString("Main", "Height", "600");  // new key in a section followed by a blank line
    ini.writeString("Trace", "Color", "blue");
    ini.writeInteger("Print", "Copies", 2);    // new section

    // Width keeps the file's spelling although it was written as WIDTH, and loses the blanks
    // around the sign. Height goes in after the last key of [Main], above the blank line that ends
    // the section. [Print] is added at the end, after the junk line, which stays.
    const QByteArray expected = "; Velmar settings\n"
                                "[Main]\n"
                                "Language=ru\n"
                                "; window size\n"
                                "Width=1024\n"
                                "Height=600\n"
                                "\n"
                                "[Trace]\n"
                                "Color=blue\n"
                                "this line is junk\n"
                                "[Print]\n"
                                "Copies=2\n";
    QCOMPARE(fileContent(), expected);

    const IniFile reread(filePath());
    QCOMPARE(reread.sections(), QStringList({"Main", "Trace", "Print"}));
    QCOMPARE(reread.readString("Main", "Width", ""), QStringLiteral("1024"));
    QCOMPARE(reread.readString("Main", "Language", ""), QStringLiteral("ru"));
    QCOMPARE(reread.readInteger("Print", "Copies", 0), 2);
}

// A comparison that folds ASCII letters alone would pass the two Latin rows and fail the two
// Cyrillic ones.
void TestIniFile::namesIgnoreCase_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("latin lower") << "main" << "width" << "Wide";
    QTest::newRow("latin upper") << "MAIN" << "WIDTH" << "Wide";
    QTest::newRow("cyrillic lower") << "настройки" << "сглаживание" << "Да";
    QTest::newRow("cyrillic upper") << "НАСТРОЙКИ" << "СГЛАЖИВАНИЕ" << "Да";
}

void TestIniFile::namesIgnoreCase()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    putFile(QString("[Main]\nWidth=Wide\n[Настройки]\nСглаживание=Да\n").toUtf8());
    const IniFile ini(filePath());
    QVERIFY(ini.hasKey(section, key));
    QCOMPARE(ini.readString(section, key, ""), value); // values keep their case
}

void TestIniFile::cyrillicRoundTrip()
{
    const QString section = QStringLiteral("Обработка");
    const QString key = QStringLiteral("Сглаживание");
    const QString value = QStringLiteral("Скользящее среднее, окно 5");

    IniFile(filePath()).writeString(section, key, value);

    QCOMPARE(fileContent(), QString("[Обработка]\nСглаживание=Скользящее среднее, окно 5\n").toUtf8());
    const IniFile reread(filePath());
    QCOMPARE(reread.sections(), QStringList({section}));
    QCOMPARE(reread.readString(section, key, ""), value);
}

void TestIniFile::codePage1251File()
{
    // The old program's file: Cyrillic keys and values in code page 1251.
    const QString text = QStringLiteral("[Form1]\nСглаживание=True\nЛиния=Фидер №7\n");
    putFile(QStringEncoder("windows-1251")(text));

    IniFile ini(filePath());
    QCOMPARE(ini.readString("Form1", QStringLiteral("Сглаживание"), ""), QStringLiteral("True"));
    QCOMPARE(ini.readString("Form1", QStringLiteral("Линия"), ""), QStringLiteral("Фидер №7"));

    ini.writeString("Form1", "K1", "1,25");
    // One added key converts the old lines too; otherwise the file would hold two encodings at
    // once.
    QCOMPARE(fileContent(), QString(text + "K1=1,25\n").toUtf8()); // written back in UTF-8
}

// A missing file reads as an empty one and is no error; the first write creates it. The content is
// compared while ini is still alive, so the save has to happen inside writeString() and not in a
// destructor.
void TestIniFile::missingFile()
{
    IniFile ini(filePath());
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(!ini.hasKey("Main", "Width"));
    QCOMPARE(ini.readString("Main", "Width", "none"), QStringLiteral("none"));

    ini.writeString("Main", "Width", "800");
    QCOMPARE(fileContent(), QByteArray("[Main]\nWidth=800\n"));
}

void TestIniFile::garbageFile()
{
    // Every byte value, NULs and bare brackets included, around one good section.
    QByteArray junk;
    // 37 is odd, so i * 37 % 256 goes through all 256 values before it repeats (0, 37, 74, ...);
    // 4096 bytes make 16 full rounds, with line breaks, '=' and '[' among them.
    for (int i = 0; i < 4096; ++i)
        junk += char(i * 37 % 256);
    // The break before [Main] puts the header on a line of its own. 0xC3 opens a two-byte UTF-8
    // sequence that 0x28 cannot continue, so the file cannot be decoded as UTF-8 without errors.
    putFile(junk + "\n[Main]\nWidth=800\n=no key\n[]\n[unclosed\n\xC3\x28 bad UTF-8\n" + junk);

    IniFile ini(filePath());
    QCOMPARE(ini.readInteger("Main", "Width", 0), 800);
    // A line that begins with the sign must not turn into a key with an empty name.
    QVERIFY(!ini.hasKey("Main", ""));

    ini.writeInteger("Main", "Width", 1024);
    const QByteArray written = fileContent();
    QVERIFY(written.contains("\n[Main]\nWidth=1024\n=no key\n[]\n[unclosed\n"));
    QCOMPARE(IniFile(filePath()).readInteger("Main", "Width", 0), 1024);
}

// A value counts only as a whole decimal number that fits an int: 99999999999 is above 2147483647,
// and 1,5 or 0x10 must not be read up to the first foreign character, as 1 or 0.
void TestIniFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected"); // the default is -1

    QTest::newRow("positive") << QByteArray("n=42") << 42;
    QTest::newRow("negative") << QByteArray("n=-7") << -7;
    QTest::newRow("plus sign") << QByteArray("n=+5") << 5;
    QTest::newRow("fraction") << QByteArray("n=1,5") << -1;
    QTest::newRow("text") << QByteArray("n=abc") << -1;
    QTest::newRow("empty") << QByteArray("n=") << -1;
    QTest::newRow("overflow") << QByteArray("n=99999999999") << -1;
    QTest::newRow("hex") << QByteArray("n=0x10") << -1;
    QTest::newRow("missing") << QByteArray("other=1") << -1;
}

void TestIniFile::readInteger()
{
    QFETCH(QByteArray, line);
    QFETCH(int, expected);

    putFile("[S]\n" + line + "\n");
    QCOMPARE(IniFile(filePath()).readInteger("S", "n", -1), expected);
}

// Where the text is recognised, the default is the opposite of the expected value, so a reader
// that merely returned the default would fail. Unknown text has to give the default, and yes is
// tried with both.
void TestIniFile::readBool_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("b=1") << false << true;
    QTest::newRow("True") << QByteArray("b=True") << false << true;
    QTest::newRow("TRUE") << QByteArray("b=TRUE") << false << true;
    QTest::newRow("0") << QByteArray("b=0") << true << false;
    QTest::newRow("false") << QByteArray("b=false") << true << false;
    QTest::newRow("yes, default true") << QByteArray("b=yes") << true << true;
    QTest::newRow("yes, default false") << QByteArray("b=yes") << false << false;
    QTest::newRow("2") << QByteArray("b=2") << true << true;
    QTest::newRow("empty") << QByteArray("b=") << true << true;
    QTest::newRow("missing") << QByteArray("other=0") << true << true;
}

void TestIniFile::readBool()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);

    putFile("[S]\n" + line + "\n");
    QCOMPARE(IniFile(filePath()).readBool("S", "b", defaultValue), expected);
}

void TestIniFile::writesTypedValues()
{
    IniFile ini(filePath());
    ini.writeInteger("S", "Count", -5);
    ini.writeBool("S", "On", true);
    ini.writeBool("S", "Off", false);

    QCOMPARE(fileContent(), QByteArray("[S]\nCount=-5\nOn=1\nOff=0\n"));
    const IniFile reread(filePath());
    QCOMPARE(reread.readInteger("S", "Count", 0), -5);
    QCOMPARE(reread.readBool("S", "On", false), true);
    QCOMPARE(reread.readBool("S", "Off", true), false);
}

// Making an IniFile for a folder that does not exist must pass quietly, so the constructor stands
// outside the try block. The write is what throws, and its message has to contain the path.
void TestIniFile::unwritableFileThrows()
{
    const QString path = m_dir->filePath(QStringLiteral("no such folder/settings.ini"));
    IniFile ini(path);
    try {
        ini.writeString("S", "k", "v");
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(path), e.what());
    }
}

void TestIniFile::fullDiskKeepsOldFile()
{
    const QByteArray old = "[S]\nk=old\n";
    putFile(old);
    IniFile ini(filePath());
    try {
        // The old file has 10 bytes, so the limit is 14, while the new text needs 207: 4 for the
        // header line, 2 for k=, 200 for the value and 1 for the break. The limit object ends with
        // the try block, before the checks below.
        const FileSizeLimit full(old.size() + 4); // room for the old file, not the new one
        ini.writeString("S", "k", QString(200, QLatin1Char('x')));
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QVERIFY2(QString::fromStdString(e.what()).contains(filePath()), e.what());
    }
    QCOMPARE(fileContent(), old);
    QCOMPARE(ini.readString("S", "k", ""), QStringLiteral("old")); // what is read is what the file holds
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"settings.ini"})); // no temporary left
}

// The causes are the words writeFailureSaysWhy() branches on. The folder case is its final else,
// so a cause it does not know would run as that one.
void TestIniFile::writeFailureSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full" << "на диске не осталось места: освободите место на диске и повторите;";
    QTest::newRow("read-only disk") << "read-only" << "диск доступен только для чтения: проверьте";
    QTest::newRow("file size limit") << "limit" << "файл больше, чем система разрешает записать;";
    QTest::newRow("missing folder") << "missing" << "папка не найдена: проверьте, что она есть;";
    QTest::newRow("a folder in the file's place") << "folder" << "на месте файла стоит папка: переименуйте";
}

// The message says in Russian why the file could not be written and what to do; the
// system's own text follows on a line of its own.
void TestIniFile::writeFailureSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    // Both are declared out here to outlive the save: made inside a branch, the mount or the limit
    // would be gone before writeString() runs.
    std::unique_ptr<ScratchMount> disk;
    std::unique_ptr<FileSizeLimit> limit;
    QString path = filePath();
    if (cause == QLatin1String("full") || cause == QLatin1String("read-only")) {
        // 16k is a quarter of the 65536 characters written below, so the disk fills up during the
        // save.
        disk = std::make_unique<ScratchMount>(cause == QLatin1String("full") ? QStringLiteral("size=16k")
                                                                               : QStringLiteral("ro,size=16k"));
        if (!disk->mounted())
            QSKIP("no scratch file system can be mounted here");
        path = disk->filePath(QStringLiteral("settings.ini"));
    } else if (cause == QLatin1String("limit")) {
        limit = std::make_unique<FileSizeLimit>(100);
    } else if (cause == QLatin1String("missing")) {
        path = m_dir->filePath(QStringLiteral("gone/settings.ini"));
    } else {
        QVERIFY(QDir().mkpath(path));
    }

    IniFile ini(path);
    try {
        ini.writeString("S", "k", QString(64 * 1024, QLatin1Char('x')));
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        const QString text = QString::fromStdString(e.what());
        // The arg() with two texts fills both places in one pass, so a percent sign in the path is
        // not taken for a place to fill.
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, reason)), e.what());
        QVERIFY2(text.contains(QStringLiteral("; прежний файл оставлен без изменений.\nПодробности: ")), e.what());
    }
}

void TestIniFile::overlongLineIsDamaged_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key"); // the key the message names; empty: none
    const QByteArray mb(1 << 20, '1');
    QTest::newRow("long value") << "k=" + mb + "x" << "k";
    QTest::newRow("no key") << mb << "";
    QTest::newRow("long key") << mb + "=v" << "";
    QTest::newRow("long header") << "[" + mb + "]" << "";
}

// A line far longer than any setting is damage: reads give the default, the message
// names the file, the line and the key with a short piece of the text, and a write of
// that key replaces the line; the rest of the file is read and kept as it was.
void TestIniFile::overlongLineIsDamaged()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    putFile("[S]\nbefore=1\n" + line + "\nafter=2\n");
    IniFile ini(filePath());
    QCOMPARE(ini.readInteger("S", "before", 0), 1);
    QCOMPARE(ini.readInteger("S", "after", 0), 2);
    QVERIFY(!ini.hasKey("S", "k"));
    QCOMPARE(ini.readString("S", "k", "default"), QStringLiteral("default"));
    QCOMPARE(ini.sections(), QStringList({"S"}));

    const QStringList damage = ini.damage();
    QCOMPARE(damage.size(), 2);
    // The message quotes only a piece of the line, ended by an ellipsis, although the line has
    // over a million characters. On a failure the printed text is cut as well.
    QVERIFY2(damage[0].size() < 400, qPrintable(damage[0].left(400)));
    QVERIFY2(damage[0].contains(QStringLiteral("«%1» строка 3").arg(filePath())), qPrintable(damage[0]));
    QCOMPARE(damage[0].contains(QStringLiteral("(ключ «k»)")), !key.isEmpty());
    QVERIFY2(damage[0].contains(QStringLiteral("…")), qPrintable(damage[0]));
    QCOMPARE(damage[1], keptCopySentence());

    // The damaged line is gone from the file, so the message does not come back; the
    // file as it was is kept beside it.
    const QByteArray old = fileContent();
    // A damaged line whose key is known is replaced in its place, between before and after. One
    // without a known key is dropped, and k, new to the section, goes to the section's end.
    ini.writeString("S", "k", "5");
    if (key.isEmpty())
        QCOMPARE(fileContent(), QByteArray("[S]\nbefore=1\nafter=2\nk=5\n"));
    else
        QCOMPARE(fileContent(), QByteArray("[S]\nbefore=1\nk=5\nafter=2\n"));
    QCOMPARE(keptCopy(), old);
    QVERIFY(IniFile(filePath()).damage().isEmpty());
    ini.writeString("S", "k", "6"); // a later save keeps the copy as it is
    // A copy made anew at each save would now hold the file without its damaged line, and the
    // original would be lost.
    QCOMPARE(keptCopy(), old);
}

// The first three damaged lines get an entry each, the others share one with their count, 900 - 3
// = 897, and the sentence about the copy comes last: 3 + 1 + 1 = 5.
void TestIniFile::manyDamagedLinesOneShortMessage()
{
    QByteArray content = "[S]\n";
    for (int i = 0; i < 900; ++i) // below the file size cap
        content += "k" + QByteArray::number(i) + "=" + QByteArray(IniFile::kLineLimit + 1, 'x') + "\n";
    putFile(content);
    const QStringList damage = IniFile(filePath()).damage();
    QCOMPARE(damage.size(), 5);
    QVERIFY2(damage[2].contains(QStringLiteral("строка 4 (ключ «k2»)")), qPrintable(damage[2]));
    QCOMPARE(damage[3], QStringLiteral("… и ещё повреждённых строк: 897."));
    QCOMPARE(damage[4], keptCopySentence());
}

// A file far larger than any settings file is read only up to the cap, said once; the
// next save writes what was read and keeps the whole file as it was beside it.
void TestIniFile::oversizedFileIsKept()
{
    QByteArray content = "[S]\n";
    // Stops at the first line that takes the text past the cap, so the cap falls within that last
    // line.
    for (int i = 0; content.size() <= IniFile::kFileLimit; ++i)
        content += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    putFile(content);
    IniFile ini(filePath());
    QCOMPARE(ini.readInteger("S", "k0", -1), 0);
    QCOMPARE(ini.readInteger("S", "k1000", -1), 1000);
    const QStringList damage = ini.damage();
    // One entry is for the size and one for the copy: the line cut off by the cap must not be
    // reported as damage of its own.
    QCOMPARE(damage.size(), 2);
    QCOMPARE(damage[0], QStringLiteral("Файл «%1» больше 4 МБ (%2 байт) и прочитан как повреждённый: "
                                       "прочитано только его начало.")
                            .arg(filePath(), QString::number(content.size())));
    QCOMPARE(damage[1], keptCopySentence());

    ini.writeString("S", "k0", "new");
    QCOMPARE(keptCopy(), content);
    // The save adds two bytes to what was read, as k0=0 becomes k0=new; the 16 leaves room for
    // that.
    QVERIFY(fileContent().size() < IniFile::kFileLimit + 16); // what was read, not the whole
    QVERIFY(fileContent().startsWith("[S]\nk0=new\nk1=1\n"));
    QVERIFY(IniFile(filePath()).damage().isEmpty());
}



void TestIniFile::writesThroughLinks_data()
{
    QTest::addColumn<QStringList>("links"); // each one points at the next, the last at sub/real.ini
    QTest::addColumn<bool>("dangling");
    QTest::newRow("one link") << QStringList({"l1"}) << false;
    QTest::newRow("two links") << QStringList({"l2", "l1"}) << false;
    QTest::newRow("dangling link") << QStringList({"l2", "l1"}) << true;
}

// A save through links writes the file they end at and leaves every link a link.
void TestIniFile::writesThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(bool, dangling);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    const QString real = m_dir->filePath(QStringLiteral("sub/real.ini"));
    // In the dangling row the save itself has to create the file the last link points at; only its
    // folder exists.
    if (!dangling) {
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[S]\nk=old\n");
    }
    // For l2 and l1 the targets are l1 and sub/real.ini: l2 points at l1, and l1 at the file. A
    // relative link is resolved from the folder it lies in, so the working folder does not matter.
    QStringList targets = links.mid(1);
    targets << QStringLiteral("sub/real.ini");
    for (int i = 0; i < links.size(); ++i)
        QVERIFY(QFile::link(targets[i], m_dir->filePath(links[i])));

    IniFile ini(m_dir->filePath(links.first()));
    ini.writeString("S", "k", "new");

    // Renaming a new file over the link would put a plain file in its place and leave the real one
    // unchanged.
    for (const QString &link : links)
        QVERIFY2(QFileInfo(m_dir->filePath(link)).isSymLink(), qPrintable(link));
    QFile file(real);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[S]\nk=new\n"));
    // The new file of the save is written under another name first, and none may remain beside the
    // real one.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList({"real.ini"}));
}

// A save killed between writing its new file and the rename leaves that file behind;
// the next save of the same file removes it.
void TestIniFile::sweepsLeftoverOfKilledSave()
{
    putFile("[S]\nk=old\n");
    // What a killed save leaves: the new file under a name of its own, of a process gone.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    // The number has to be read before the process is seen to finish, because processId() gives 0
    // afterwards.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString leftover = filePath() + QStringLiteral(".velmar-new-%1").arg(pid);
    {
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[S]\nk=half");
    }
    // This name also begins with settings.ini and a dot, so a sweep that went by that beginning
    // alone would delete it.
    QFile foreign(m_dir->filePath(QStringLiteral("settings.ini.bak")));
    QVERIFY(foreign.open(QIODevice::WriteOnly)); // a file of the user's is not touched

    IniFile ini(filePath());
    ini.writeString("S", "k", "new");
    QCOMPARE(fileContent(), QByteArray("[S]\nk=new\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({"settings.ini", "settings.ini.bak"}));
}

// No window is opened here, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
