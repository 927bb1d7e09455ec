/*
 * Checks that choosing one .tdr file through Form1->bConnectClick() stores the .tdr files of its
 * whole folder as traces of the type named in the settings. A test writes files into the scratch
 * folder "field", writes the settings, starts the program, puts the chosen path into the responder
 * and clicks. Results are read back from DataModule1, from the database file and from the messages
 * the responder recorded. The settings are written before start(), and the chosen path is set
 * before the click that uses it. One test calls StoredTraces directly, without an import.
 */
#include "DatabaseError.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "PartialStore.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "StoredTraces.h"
#include "Velmar21.h"

#include <QComboBox>
#include <QProcess>
#include <QStringEncoder>
#include <cstdio>
#include <unistd.h>
#include <QtEndian>
#include <QtTest>

// Importing the trace files of a folder through the link command of the file-based type.
class TestTraceFileImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds init and cleanup by name and runs them around each test function, and around
    // each row of a data-driven one, so no row sees the files or traces of another.
    void init();
    void cleanup();
    void importsTheWholeFolder_data();
    void importsTheWholeFolder();
    void skippedFilesAreCountedAndListed();
    void databaseErrorStillShowsTheList();
    void fullDiskIsReportedAndTheRestImportedLater();
    void alreadyStoredMeansSameTypeDateAndSamples_data();
    void alreadyStoredMeansSameTypeDateAndSamples();
    void storedTraceCheckFailsInRussian();
    void lastNumberIsRefused();
    void nameInAnotherCodePage();

private:
    void writeFile(const QString &name, qsizetype size, qint32 speed);
    // Puts the program's Data folder, with its files, on a file system of `size`
    // ("160k"); false when this machine does not let the test mount one.
    bool smallDataFolder(const QString &size);
    QStringList storedNames() const;
    std::unique_ptr<ScratchProgram> p;
    // Mount point that cleanup has to release; empty while nothing is mounted.
    QString m_mounted;
};

void TestTraceFileImport::init()
{
    p = std::make_unique<ScratchProgram>();
    QDir().mkpath(p->path(QStringLiteral("field")));
}

void TestTraceFileImport::cleanup()
{
    // The program is stopped before its Data folder is taken away, and -l detaches the mount at
    // once even if a file on it is still open.
    if (!m_mounted.isEmpty()) {
        p->stop();
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mounted});
        m_mounted.clear();
    }
    p.reset();
}

bool TestTraceFileImport::smallDataFolder(const QString &size)
{
    const QDir data(p->path(QStringLiteral("Data")));
    // A mount hides whatever the folder held, so the files wait in a temporary folder, which
    // deletes itself on return, and are then copied onto the new file system.
    QTemporaryDir aside;
    const QStringList names = data.entryList(QDir::Files);
    for (const QString &name : names)
        if (!QFile::copy(data.filePath(name), aside.filePath(name)))
            return false;
    // Any result but 0 counts as "cannot mount": a refusal by mount itself as well as a command
    // that could not be started.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"),
                                                     data.path()})
        != 0)
        return false;
    // Recorded before the files are copied back, so that cleanup unmounts even when one of the
    // copies fails.
    m_mounted = data.path();
    for (const QString &name : names)
        if (!QFile::copy(aside.filePath(name), data.filePath(name)))
            return false;
    return true;
}

QStringList TestTraceFileImport::storedNames() const
{
    QStringList names;
    const Dataset &t = DataModule1->t_master;
    for (int row = 0; row < t.recordCount(); ++row)
        names << t.textAt(row, t.fieldIndex(QStringLiteral("MEMO"))) + QStringLiteral(".tdr");
    return names;
}

// Writes a file of exactly `size` bytes: eight little-endian 32-bit numbers in the first 32, the
// byte 5 in the rest. `size` must therefore be at least 32.
void TestTraceFileImport::writeFile(const QString &name, qsizetype size, qint32 speed)
{
    QByteArray bytes(size, '\x05');
    const qint32 header[] = {0, 3, 4, 2, 30, 2, speed, 25};
    for (int i = 0; i < 8; ++i)
        qToLittleEndian<qint32>(header[i], bytes.data() + 4 * i);
    QFile f(p->path(QStringLiteral("field/") + name));
    // A failed QVERIFY returns from this helper only; the calling test goes on, with the failure
    // recorded.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestTraceFileImport::importsTheWholeFolder_data()
{
    QTest::addColumn<QString>("chosen");
    // Both rows expect the same result, since the chosen file only points at the folder.
    QTest::newRow("first file chosen") << "a.tdr";
    QTest::newRow("last file chosen") << "line.1.tdr";
}

void TestTraceFileImport::importsTheWholeFolder()
{
    // A trace of another type: it is left out of MasterCount, yet its number 7 makes the imported
    // ones start at 8.
    ScratchProgram::addTrace(p->defaultDb(), 7, QStringLiteral("Kostra ver.1"));
    writeFile(QStringLiteral("a.tdr"), 8512, 150);
    writeFile(QStringLiteral("b.tdr"), 9000, 1500);
    // Only the last suffix is cut from a name, so this one is stored as "line.1", not as "line".
    writeFile(QStringLiteral("line.1.tdr"), 8512, 301);
    writeFile(QStringLiteral("broken.tdr"), 100, 150);
    // Long enough for a trace, but its suffix keeps it out of the import.
    writeFile(QStringLiteral("notes.txt"), 8512, 150);
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    QFETCH(QString, chosen);
    p->responder.files = {{{}, p->path(QStringLiteral("field/") + chosen)}};
    Form1->bConnectClick();

    TDataModule1 &dm = *DataModule1;
    QCOMPARE(dm.MasterCount, 3);
    QStringList names, numbers, speeds;
    for (int row = 0; row < dm.t_master.recordCount(); ++row) {
        names << dm.t_master.textAt(row, dm.t_master.fieldIndex(QStringLiteral("MEMO")));
        numbers << dm.t_master.textAt(row, dm.t_master.fieldIndex(QStringLiteral("REC_ID")));
        speeds << dm.t_master.textAt(row, dm.t_master.fieldIndex(QStringLiteral("SPEED")));
    }
    // Names and speeds are sorted because the order in which the folder is read is not fixed. The
    // numbers are compared unsorted: they must rise in the order of storing.
    names.sort();
    QCOMPARE(names, (QStringList{"a", "b", "line.1"}));
    QCOMPARE(numbers, (QStringList{"8", "9", "10"})); // after the last trace of any type
    speeds.sort();
    // The divisor depends on the number in the file: 150 is divided by 100 and gives 1,500, while
    // 301 and 1500 are divided by 1000 and give 0,301 and 1,500.
    QCOMPARE(speeds, (QStringList{"0,301", "1,500", "1,500"}));
    QCOMPARE(dm.t_master.asString(QStringLiteral("SCALE")), QStringLiteral("1000"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("DLIT")), QStringLiteral("100"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("BANK_NUM")), dm.t_master.asString(QStringLiteral("REC_ID")));
    QCOMPARE(dm.t_master.asBytes(QStringLiteral("POINTS")).size(), 8512);
    // Day, month and time parts may have one digit or two, so "1.1.2026 10:0:0" passes.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2}$"))
                .match(dm.t_master.asString(QStringLiteral("DATE")))
                .hasMatch());
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden()); // the list was queried again
    // The short file is skipped and named; nothing else is shown.
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
    QVERIFY(p->responder.shown[0].details.contains(QStringLiteral("broken.tdr")));
}

// Many skipped files: a count in the message and every name in a list beside it;
// hidden files are imported like the others; every reason is in Russian.
void TestTraceFileImport::skippedFilesAreCountedAndListed()
{
    for (int i = 0; i < 150; ++i)
        writeFile(QStringLiteral("short %1.tdr").arg(i), 100, 150);
    writeFile(QStringLiteral(".hidden.tdr"), 8512, 150);
    // A link to a file that does not exist: the folder lists it but it cannot be opened, which
    // gives a second reason for skipping.
    QVERIFY(QFile::link(p->path(QStringLiteral("field/nowhere")), p->path(QStringLiteral("field/gone.tdr"))));
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    p->responder.files = {{{}, p->path(QStringLiteral("field/.hidden.tdr"))}};
    Form1->bConnectClick();

    QCOMPARE(DataModule1->MasterCount, 1);
    QCOMPARE(DataModule1->t_master.asString(QStringLiteral("MEMO")), QStringLiteral(".hidden"));
    QCOMPARE(p->responder.shown.size(), 1);
    const Messages::Shown &told = p->responder.shown[0];
    QCOMPARE(told.kind, Messages::Kind::Warning);
    // The 150 short files and the dangling link.
    QVERIFY2(told.text.contains(QStringLiteral("151")), qPrintable(told.text));
    QVERIFY(told.text.count(QLatin1Char('\n')) < 5);
    // 151 names on separate lines have 150 line breaks between them and none after the last.
    QCOMPARE(told.details.count(QLatin1Char('\n')), 150);
    QVERIFY(told.details.contains(QStringLiteral("short 149.tdr: файл короче 8512 байт")));
    QVERIFY2(told.details.contains(QStringLiteral("gone.tdr: файл не открывается")), qPrintable(told.details));
}

// The list is queried again after a database error part way; the error is shown.
void TestTraceFileImport::databaseErrorStillShowsTheList()
{
    writeFile(QStringLiteral("a.tdr"), 8512, 150);
    writeFile(QStringLiteral("b.tdr"), 8512, 151);
    writeFile(QStringLiteral("c.tdr"), 8512, 152);
    // Whichever file comes first is stored; the next one fails.
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Pelion ver.1"));
    // The seeded trace makes the count 1, so the first insert passes and brings it to 2; the
    // trigger then aborts the second.
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON master "
                                                           "WHEN (SELECT COUNT(*) FROM master) >= 2 "
                                                           "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    p->responder.files = {{{}, p->path(QStringLiteral("field/a.tdr"))}};
    Form1->bConnectClick();
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 2);
    // The seeded trace has the imported type, so it is counted here together with the one new
    // trace.
    QCOMPARE(DataModule1->MasterCount, 2);
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("disk I/O error")));
}

// A disk that fills part way: the import stops, says how many of the files were stored
// and names those that were not; a second import of the folder, with room again,
// stores only those, the others counted as already in the database.
void TestTraceFileImport::fullDiskIsReportedAndTheRestImportedLater()
{
    const int files = 30;
    // The speed differs from file to file, so no two of them hold the same bytes.
    for (int i = 0; i < files; ++i)
        writeFile(QStringLiteral("line %1.tdr").arg(i), 8512, 100 + i);
    // Done before start(), so that the program opens its database on the small file system.
    const bool mounted = smallDataFolder(QStringLiteral("256k"));
    if (!mounted) // not allowed to mount here: the disk fills at the ninth trace
        ScratchProgram::execSql(p->defaultDb(), QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON master "
                                                               "WHEN (SELECT COUNT(*) FROM master) >= 8 "
                                                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    p->responder.files = {{{}, p->path(QStringLiteral("field/line 0.tdr"))}};
    Form1->bConnectClick();

    const QStringList stored = storedNames();
    // Some traces must be stored, and those left over must outnumber the names the message shows,
    // or it would have no "и ещё" part. With the trigger, 8 are stored and 22 left.
    QVERIFY2(stored.size() > 0 && stored.size() < files - PartialStore::ShownNames, qPrintable(stored.join(u',')));
    // The open list and the database file must agree on how many traces got in before the error.
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), stored.size());
    QCOMPARE(p->responder.shown.size(), 1);
    const Messages::Shown told = p->responder.shown[0];
    QCOMPARE(told.kind, Messages::Kind::Error);
    QVERIFY2(told.text.startsWith(QStringLiteral("Сохранено %1 из %2 рефлектограмм; не сохранены: line ")
                                      .arg(stored.size())
                                      .arg(files)),
             qPrintable(told.text));
    // The names not listed are only counted: with 8 stored the number is 22 less ShownNames.
    QVERIFY2(told.text.contains(QStringLiteral("… и ещё %1.\nИмпорт остановлен ошибкой базы данных: ")
                                    .arg(files - stored.size() - PartialStore::ShownNames)),
             qPrintable(told.text));
    // Reads the file names back out of the message: there must be exactly ShownNames of them, none
    // belonging to a stored trace.
    QStringList named;
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("line \\d+\\.tdr")).globalMatch(told.text))
        named << m.captured();
    QCOMPARE(named.size(), PartialStore::ShownNames);
    for (const QString &name : std::as_const(named))
        QVERIFY2(!stored.contains(name), qPrintable(name));

    // Remounting with a larger size keeps the contents, so the traces of the first import are
    // still there for the second.
    if (mounted)
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,size=8m"),
                                                              m_mounted}),
                 0);
    else
        ScratchProgram::execSql(p->defaultDb(), QStringLiteral("DROP TRIGGER full"));
    // Emptied so that the checks below see only what the second import shows.
    p->responder.shown.clear();
    p->responder.files = {{{}, p->path(QStringLiteral("field/line 0.tdr"))}};
    Form1->bConnectClick();
    QStringList all = storedNames();
    QCOMPARE(all.size(), files);
    // Compared before and after duplicates are removed: 30 rows with 30 different names mean that
    // no file was stored twice.
    all.removeDuplicates();
    QCOMPARE(all.size(), files);
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
    // arg() replaces both %1 with the same number, so after 8 stored traces the text says 8
    // skipped and 8 already in the database.
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("Не загружено файлов: %1, из них уже в базе: %1.").arg(stored.size()));
    QVERIFY(p->responder.shown[0].details.contains(stored[0] + QStringLiteral(": уже в базе")));
}

// A file imported before is skipped only while the stored trace has its type, date and
// samples; a stored trace that differs in one of them does not hide the file.
void TestTraceFileImport::alreadyStoredMeansSameTypeDateAndSamples_data()
{
    // `change` is the SET part of an UPDATE made between two imports of one file; `traces` is the
    // count expected afterwards, 1 if the file was skipped and 2 if it was stored again.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("traces");
    QTest::newRow("unchanged") << QString() << 1;
    QTest::newRow("other type") << "DEVICE_TYPE = 'Kostra ver.1'" << 2;
    QTest::newRow("other date") << "DATE = '1.1.2001 0:0:0'" << 2;
    // The blob has the same length as the stored samples, so only a comparison of the contents can
    // tell them apart.
    QTest::newRow("other samples") << "POINTS = zeroblob(8512)" << 2;
}

void TestTraceFileImport::alreadyStoredMeansSameTypeDateAndSamples()
{
    QFETCH(QString, change);
    QFETCH(int, traces);
    writeFile(QStringLiteral("a.tdr"), 8512, 150);
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    p->responder.files = {{{}, p->path(QStringLiteral("field/a.tdr"))}};
    Form1->bConnectClick();
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    // The table holds a single row at this point, so the UPDATE needs no WHERE.
    if (!change.isEmpty())
        ScratchProgram::execSql(p->defaultDb(), QStringLiteral("UPDATE master SET ") + change);
    p->responder.shown.clear();
    p->responder.files = {{{}, p->path(QStringLiteral("field/a.tdr"))}};
    Form1->bConnectClick();
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), traces);
    // A skipped file brings up one message; an import that skips nothing shows none.
    QCOMPARE(p->responder.shown.size(), traces == 1 ? 1 : 0);
}

// The check for a stored trace fails as every other query does, the Russian sentence
// first: here its query cannot even be prepared, the trace table gone.
void TestTraceFileImport::storedTraceCheckFailsInRussian()
{
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    // Dropped after start(), so the program opens normally and the error arises in the check
    // itself.
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("DROP TABLE master"));
    TraceRecord trace;
    trace.deviceType = QStringLiteral("Pelion ver.1");
    trace.date = QStringLiteral("1.1.2026 10:0:0");
    trace.points = QByteArray(8512, '\x05');
    // Stays empty if nothing is thrown; split() then returns one line and the size check fails.
    QString told;
    try {
        StoredTraces().holds(trace);
    } catch (const DatabaseError &e) {
        told = e.message();
    }
    const QStringList lines = told.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Не удалось проверить, есть ли рефлектограмма уже в базе: ошибка базы данных"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Подробности: ")) && lines[1].contains(QStringLiteral("no such table")),
             qPrintable(lines[1]));
}

void TestTraceFileImport::lastNumberIsRefused()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    // The largest signed 64-bit integer, so no number can follow it. The row is of another type
    // but still blocks the import, because numbers run on across types.
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("UPDATE master SET REC_ID = 9223372036854775807"));
    writeFile(QStringLiteral("a.tdr"), 8512, 150);
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    p->responder.files = {{{}, p->path(QStringLiteral("field/a.tdr"))}};
    Form1->bConnectClick();
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    QCOMPARE(p->responder.shown.size(), 1);
    QVERIFY2(p->responder.shown[0].text.contains(QStringLiteral("номер")), qPrintable(p->responder.shown[0].text));
}

// A name written in code page 1251 (not valid UTF-8) is imported and named.
void TestTraceFileImport::nameInAnotherCodePage()
{
    writeFile(QStringLiteral("a.tdr"), 8512, 150);
    const QByteArray folder = QFile::encodeName(p->path(QStringLiteral("field/")));
    const QByteArray name = QStringEncoder("windows-1251")(QStringLiteral("Линия 7.tdr"));
    // The C call takes the bytes as they are, while QFile would encode the name itself.
    QCOMPARE(::rename((folder + "a.tdr").constData(), (folder + name).constData()), 0);
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    // No file x.tdr exists: the import takes only the folder from this path.
    p->responder.files = {{{}, p->path(QStringLiteral("field/x.tdr"))}};
    Form1->bConnectClick();
    QCOMPARE(DataModule1->MasterCount, 1);
    // The stored name must be readable Cyrillic, decoded from the 1251 bytes.
    QCOMPARE(DataModule1->t_master.asString(QStringLiteral("MEMO")), QStringLiteral("Линия 7"));
    QVERIFY(p->responder.shown.isEmpty());
    ::unlink((folder + name).constData()); // a name the temporary folder cannot remove

}

VELMAR_TEST_MAIN(TestTraceFileImport)
#include "tst_tracefileimport.moc"
