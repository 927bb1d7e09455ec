/*
 * Starts the program in a fresh scratch folder and checks what a user or a later start would find:
 * widgets, messages shown, the settings file, the registry and the traces stored on disk. A test
 * first prepares databases, registry and settings, then calls p->start(), drives Form1 and
 * DataModule1 by calling their handlers, and compares. Questions and file dialogs are answered
 * from p->responder, so its `answers` and `files` must be set before the call that asks, and what
 * the program said is read back from its `shown` list. Tests that start the program again call
 * p->stop() first. One test runs the built executable as a child process instead, because it needs
 * real signals.
 */
#include "Connect_ref.h"
#include "CopyLock.h"
#include "DbGrid.h"
#include "DataSourceRegistry.h"
#include "DatabaseError.h"
#include "Dmodule.h"
#include "FileSizeLimit.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "MainWindow.h"
#include "OtherCopy.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "Velmar21.h"

#include <QCheckBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// Sets just the type and the speed; the other fields keep the defaults of TraceRecord, and a test
// that needs more sets it on the result, as appendTraceNumbers() does with the scale. The speed is
// text with a decimal comma, such as "1,5".
TraceRecord traceOfType(const QString &type, const QString &speed = QString())
{
    TraceRecord record;
    record.deviceType = type;
    record.speed = speed;
    return record;
}

} // namespace

// The whole program, started in a scratch program folder: start-up order and its
// fall-back, the settings file, opening databases and the work area.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two by name around each test function and each data row; they are not
    // run as tests themselves.
    void init();
    void cleanup();
    void firstStartWithoutSettings();
    void controlsCarryTheirNames();
    // A slot ending in _data fills a table for the test of the same name. That test then runs once
    // per row, with its own init() and cleanup(), and reads the columns through QFETCH.
    void fallBackToDefaultDatabase_data();
    void fallBackToDefaultDatabase();
    void templateAndDefaultMissing();
    void lockedDatabaseIsNotMissing();
    void secondCopyIsRefused();
    void leftLockFileDoesNotBlock_data();
    void leftLockFileDoesNotBlock();
    void folderInTheLockFilesPlace();
    void fullDiskOpensReadOnly();
    void settingsRoundTrip();
    void endRequestSavesSettings_data();
    void endRequestSavesSettings();
    void refusedExitWritesNothing();
    void unwritableSettingsDoNotBlockExit();
    void fullDiskKeepsSettingsAndRegistry();
    void badNumberTakesDefault();
    void badReadingIsOneError_data();
    void badReadingIsOneError();
    void overlongLineIsShortDamage_data();
    void overlongLineIsShortDamage();
    void typeMatchesCaseSensitively();
    void openDatabase_data();
    void openDatabase();
    void folderChangeCopiesTemplate();
    void folderChangeInTheRealDialog();
    void firstKeyMovesTheDatabaseList_data();
    void firstKeyMovesTheDatabaseList();
    void emptyFirstStartSavesShownHeight();
    void workAreaFollowsTraces();
    void emptyListHint();
    void appendTraceNumbers();
    void linkCommand_data();
    void linkCommand();
    void pelionRelabelsLink();

private:
    QString registryDbq() const;
    // Holds the scratch program of the running test or row; null outside init() and cleanup().
    std::unique_ptr<ScratchProgram> p;
};

void TestStartup::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestStartup::cleanup()
{
    // Dropped here and not by the next init(), where the assignment would construct the new
    // ScratchProgram before destroying the old one, so that two would exist at once.
    p.reset();
}

QString TestStartup::registryDbq() const
{
    // A new DataSourceRegistry is built on each call, so the answer comes from the registry file
    // and not from an object the running program holds.
    return DataSourceRegistry(p->registryPath()).dbq(QStringLiteral("vlm40_data"));
}

void TestStartup::firstStartWithoutSettings()
{
    p->start();
    QCOMPARE(mainChild<QComboBox>("ComboBox_type")->currentText(), QStringLiteral("Kostra-2 ver.2"));
    // Both readings 0, shown in the reading format once the first redraw ran.
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("0,00"));
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), QStringLiteral("0,00"));
    // Tag 0 goes with the upper chart shown and the menu item checked; settingsRoundTrip() sees
    // Tag 1 with the panel hidden and the item unchecked.
    QCOMPARE(mainChild<ToolButton>("btScreen")->Tag, 0);
    QVERIFY(!mainChild<QWidget>("Panel_up_chart")->isHidden());
    QVERIFY(mainChild<QAction>("mnScreen")->isChecked());
    QCOMPARE(Form1->tableHeight(), 110);
    // With no trace in the list the field stays at 1,5; in fallBackToDefaultDatabase() a first
    // trace with SPEED 2.0 turns it into 2,000.
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), QStringLiteral("1,5"));
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("1"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
    QVERIFY(mainChild<QWidget>("Panel_main")->isHidden());
    QCOMPARE(DataModule1->MasterCount, 0);
    // A missing settings file is the normal first start, so nothing may be said about it.
    QVERIFY(p->responder.shown.isEmpty());
}

// Each control, action and timer of the main window carries its given name, once
// within the window: tests and benchmarks find it by that name.
void TestStartup::controlsCarryTheirNames()
{
    p->start();
    const char *const names[] = {
        "Panel_znachki", "btOpen", "btPrint", "btImport", "btConnect", "btAproks", "btScreen", "Label_type",
        "ComboBox_type", "mnOpen", "mnPrint", "mnImport", "mnExit", "mnAproks", "mnScreen", "mnConnect", "mnOptions",
        "mnAbout", "Panel_main", "Image1", "Panel_picture", "DBGridEh2", "DBNavigator2",
        "SpeedButton_del_ref_picture", "Panel2", "Panel_up_chart", "DBChart1", "TDBChart1", "Splitter_charts",
        "Splitter_table", "Panel_master_table", "DBGridEh1", "DBNavigator1", "SpeedButton_inc_ref_master",
        "SpeedButton_del_ref_master", "DBGridEh3", "DBNavigator3", "SpeedButton3", "StatusPanel0", "StatusPanel1",
        "Label_k1", "Label_k2", "Label9", "Label_ku", "SpeedButton2", "Edit_zoom", "SpeedButton_k1_dec",
        "SpeedButton_k1_inc", "SpeedButton_k2_dec", "SpeedButton_k2_inc", "SpeedButton_l1", "SpeedButton_l2",
        "SpeedButton_ku_dec", "SpeedButton_ku_inc", "SpeedButton_sdvig_dec", "SpeedButton_sdvig_inc",
        "SpeedButton_zoom_dec", "SpeedButton_zoom_inc", "Timer_k1_inc", "Timer_k1_dec", "Timer_k2_inc",
        "Timer_k2_dec", "Timer_ku_inc", "Timer_ku_dec", "Timer_zoom_inc", "Timer_zoom_dec", "TimerSdvigUp",
        "TimerSdvigDown", "cngTimeout", "Edit_k1", "Edit_k2", "Edit_l", "Edit_ku", "Edit_sdvig", "Button_zoom"};
    // findChildren() descends through all that Form1 owns, so inMainWindow() decides which matches
    // count. Requiring exactly one catches a lost name as well as a doubled one, and the failure
    // message is the name itself.
    for (const char *name : names) {
        int count = 0;
        for (const QObject *object : Form1->findChildren<QObject *>(QLatin1String(name)))
            count += inMainWindow(object) ? 1 : 0;
        QVERIFY2(count == 1, name);
    }
}

void TestStartup::fallBackToDefaultDatabase_data()
{
    QTest::addColumn<bool>("defaultExists");
    QTest::newRow("default restored from template") << false;
    QTest::newRow("default with traces reused") << true;
}

void TestStartup::fallBackToDefaultDatabase()
{
    QFETCH(bool, defaultExists);
    if (defaultExists) {
        // Only the first trace gets a speed, and it is the one selected after the start, so 2.0
        // must turn up in Edit_ku as "2,000".
        ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"), {{QStringLiteral("SPEED"), 2.0}});
        ScratchProgram::addTrace(p->defaultDb(), 2, QStringLiteral("Kostra-2 ver.2"));
    } else {
        QVERIFY(QFile::remove(p->defaultDb()));
    }
    // Neither the file nor its folder exists, so the registered database is truly missing and not
    // merely busy, which lockedDatabaseIsNotMissing() treats differently.
    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), p->path(QStringLiteral("gone/x.mdb")));

    p->start();
    // The fall-back is also written to the registry, so the next start goes straight to the
    // default database.
    QCOMPARE(registryDbq(), p->defaultDb());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
    QVERIFY(p->responder.shown.isEmpty());
    QCOMPARE(DataModule1->MasterCount, defaultExists ? 2 : 0);
    // Counted in the file, apart from what the list shows: a default database replaced by the
    // empty template would give 0 here instead of 2.
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), defaultExists ? 2 : 0);
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), defaultExists ? QStringLiteral("2,000") : QStringLiteral("1,5"));
    QCOMPARE(mainChild<QWidget>("Panel_main")->isHidden(), !defaultExists);
}

void TestStartup::templateAndDefaultMissing()
{
    QVERIFY(QFile::remove(p->defaultDb()));
    // Without the template the default database cannot be restored, so both ways of falling back
    // are closed.
    QVERIFY(QFile::remove(p->path(QStringLiteral("Save/vlm40_data.mdb"))));
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("vlm40_data")));
    // The later steps are skipped, the program goes on, and nothing was created.
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0"));
    // The other windows must exist even after the failed opening, because commands use them later.
    QVERIFY(Form2 && frmChkDev);
    QVERIFY(!QFile::exists(p->defaultDb()));
    QVERIFY(!DataModule1->t_master.active());
}

// Another program holds the trace database: said so, and the registry and the
// default database are left alone.
void TestStartup::lockedDatabaseIsNotMissing()
{
    const QString other = p->path(QStringLiteral("field work/traces.mdb"));
    QDir().mkpath(QFileInfo(other).path());
    QVERIFY(QFile::copy(p->path(QStringLiteral("Save/vlm40_data.mdb")), other));
    // QFile::copy() carries the permissions of the source over, so a read-only template would give
    // a copy that addTrace() could not write to.
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    ScratchProgram::addTrace(other, 1, QStringLiteral("Kostra-2 ver.2"));
    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), other);
    {
        // The inner block makes `holder` and `q` go out of scope before removeDatabase() below; Qt
        // warns about a connection that is removed while still in use.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(other);
        QVERIFY(holder.open());
        QSqlQuery q(holder);
        // In WAL mode readers get past a writer, even an exclusive one. With a rollback journal
        // the exclusive transaction shuts out readers too, which is what the test needs.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // Stays uncommitted until the ROLLBACK at the end of the block, so the file keeps its old
        // SDVIG and the lock lasts through both starts.
        QVERIFY(q.exec(QStringLiteral("UPDATE master SET SDVIG = 1")));

        p->start();
        QCOMPARE(p->responder.shown.size(), 1);
        QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("база данных занята другой программой")));
        // A busy file is still the user's database, so the registry must go on naming it;
        // switching to the default is for a file that is gone.
        QCOMPARE(registryDbq(), other);
        QVERIFY(!DataModule1->t_master.active());
        p->stop();

        // Opened later from the default database: the program stays where it was.
        ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
        DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), p->defaultDb());
        p->start();
        // An entry holds the folders entered in the dialog, then the file chosen; an empty file
        // name means the dialog was cancelled.
        p->responder.files = {{{}, other}};
        // The handler is called directly, so its exception reaches the test instead of Qt's event
        // loop.
        QVERIFY_THROWS_EXCEPTION(DatabaseBusy, Form1->btOpenClick());
        QCOMPARE(registryDbq(), p->defaultDb());
        QCOMPARE(DataModule1->MasterCount, 1);
        // Both databases hold one trace, so the count above cannot tell them apart; the registry
        // and the folder in the caption do.
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

// Another copy of the program holds a trace database: at start-up nothing is
// opened in its place; opening it later keeps the database that was open.
void TestStartup::secondCopyIsRefused()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    const QString other = p->path(QStringLiteral("field work/traces.mdb"));
    QDir().mkpath(QFileInfo(other).path());
    QVERIFY(QFile::copy(p->path(QStringLiteral("Save/vlm40_data.mdb")), other));
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    // Kept behind a pointer so that the lock can be given up in the middle of the test by
    // resetting it.
    auto otherCopy = std::make_unique<OtherCopy>(other);
    QVERIFY(otherCopy->holds());

    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), other);
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("уже открыта другой копией программы")));
    QCOMPARE(registryDbq(), other);
    // The default database holds a trace that could have been listed, so a closed list shows that
    // it was not opened as a substitute.
    QVERIFY(!DataModule1->t_master.active());
    p->stop();

    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), p->defaultDb());
    p->responder.shown.clear();
    p->start();
    p->responder.files = {{{}, other}};
    QVERIFY_THROWS_EXCEPTION(DatabaseBusy, Form1->btOpenClick());
    QCOMPARE(registryDbq(), p->defaultDb());
    // The other database has no traces, so a count of 1 means the default database is still the
    // open one.
    QCOMPARE(DataModule1->MasterCount, 1);

    // The same choice that was refused a moment ago must now succeed, which ties the refusal to
    // the lock and to nothing else about the file.
    otherCopy.reset();
    p->responder.files = {{{}, other}};
    Form1->btOpenClick();
    QCOMPARE(registryDbq(), other);
    // Each temporary tries to take a lock and is destroyed at the end of its line. It must fail on
    // the database just opened and succeed on the one just left: the lock has moved along with the
    // program.
    QVERIFY(!OtherCopy(other).holds());
    QVERIFY(OtherCopy(p->defaultDb()).holds());
}

void TestStartup::leftLockFileDoesNotBlock_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("link"); // the lock file is a link to a file elsewhere holding `content`
    QTest::newRow("empty: a power cut while it was written") << QByteArray("") << false;
    // The blank after \x01 ends the escape; a hexadecimal digit there would be taken into it.
    QTest::newRow("garbage") << QByteArray("\xff\xfe\x01 garbage") << false;
    QTest::newRow("copied with the folder from another computer") << QByteArray("4711\nvelmar\nfield-laptop\n")
                                                                  << false;
    QTest::newRow("link to a file elsewhere") << QByteArray("kept\n") << true;
}

// A lock file that no running copy holds opens the database for writing, without a
// word; a link in its place is not written through.
void TestStartup::leftLockFileDoesNotBlock()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, link);
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    const QString lock = p->defaultDb() + QStringLiteral(".lock");
    const QString elsewhere = p->path(QStringLiteral("elsewhere.txt"));
    {
        // For the link row the content goes into the file elsewhere, and the link is made
        // afterwards in the lock file's place.
        QFile file(link ? elsewhere : lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (link)
        QVERIFY(QFile::link(elsewhere, lock));

    p->start();
    // value(0) yields an empty entry when nothing was shown, whereas [0] would be out of range if
    // the description is evaluated although the check holds.
    QVERIFY2(p->responder.shown.isEmpty(), qPrintable(p->responder.shown.value(0).text));
    QCOMPARE(DataModule1->MasterCount, 1);
    QVERIFY(!DataModule1->traceConnection().readOnly());
    // A real write is tried as well, because the read-only flag alone would not show that a trace
    // reaches the file: one stored before the start plus this one make 2.
    DataModule1->appendTrace(traceOfType(QStringLiteral("Kostra-2 ver.2")));
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 2);
    QFile file(elsewhere);
    if (link) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared in full, so emptying the target through the link would be noticed as well as
        // writing into it.
        QCOMPARE(file.readAll(), content);
    }
}

// A folder where a lock file goes keeps every copy from the lock: the trace
// database is refused and the shared databases are read only, as a second copy's
// would be, each with what to do; nothing is written into them.
void TestStartup::folderInTheLockFilesPlace()
{
    // %1 takes the lock file's path, which differs between the two halves of the test.
    const QString folderSentence = QStringLiteral("на месте файла блокировки «%1» находится папка; удалите её и "
                                                  "запустите программу заново");
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    const QString traceLock = CopyLock::lockFileOf(p->defaultDb());
    QVERIFY(QDir().mkpath(traceLock));
    // Taken before the start, so that a registry rewritten by the refusal would show.
    const QString registered = registryDbq();
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    // Both values go into one arg() call, which fills %1 and %2 in a single pass; chained calls
    // would also replace a %1 or %2 occurring inside a path.
    QVERIFY2(p->responder.shown[0].text.contains(QStringLiteral("Не удалось открыть базу данных «vlm40_data» (%1): %2")
                                                     .arg(p->defaultDb(), folderSentence.arg(traceLock))),
             qPrintable(p->responder.shown[0].text));
    QVERIFY(!DataModule1->t_master.active());
    QCOMPARE(registryDbq(), registered);
    p->stop();
    // Must be gone before the second start, or the trace database would be refused again and the
    // picture database could not be looked at by itself.
    QVERIFY(QDir(traceLock).removeRecursively());

    const QString picture = p->path(QStringLiteral("Data/vlm40_pic.mdb"));
    const QString pictureLock = CopyLock::lockFileOf(picture);
    QVERIFY(QDir().mkpath(pictureLock));
    // `shown` belongs to the scratch program and not to a single start; cleared, it holds just
    // what the second start says.
    p->responder.shown.clear();
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("База данных «vlm40_pic» (%1) открыта только для чтения, изменения в ней не сохраняются: %2.")
                 .arg(picture, folderSentence.arg(pictureLock)));
    QVERIFY(DataModule1->comparisonConnection().readOnly());
    // The folder blocks one lock alone: the trace database is still opened for writing and its
    // list is filled.
    QVERIFY(!DataModule1->traceConnection().readOnly());
    QCOMPARE(DataModule1->MasterCount, 1);
    // Stays empty when AddToComparison() throws nothing, and then the contains() check below
    // fails, so a missing refusal is caught too.
    QString refusal;
    try {
        DataModule1->AddToComparison(DataModule1->t_master, DataModule1->t_picture);
    } catch (const DatabaseError &e) {
        refusal = e.message();
    }
    QVERIFY2(refusal.contains(folderSentence.arg(pictureLock)), qPrintable(refusal));
    // The refusal must come before the copying, not after part of it.
    QCOMPARE(ScratchProgram::traceCount(picture), 0);
}

// A database once used in WAL mode, on a disk where nothing more can be written:
// it opens read-only, the user is told, and the traces can be browsed.
void TestStartup::fullDiskOpensReadOnly()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    ScratchProgram::addTrace(p->defaultDb(), 2, QStringLiteral("Kostra-2 ver.2"));
    // SQLite records WAL mode in the database file, so it lasts until the program opens it. Such a
    // database normally needs side files next to it, which cannot be written once the limit
    // applies.
    for (const char *db : {"Data/vlm40_data.mdb", "Data/vlm40_pic.mdb", "Data/vlm40_list.mdb"})
        ScratchProgram::execSql(p->path(QLatin1String(db)), QStringLiteral("PRAGMA journal_mode = WAL"));
    // Written while the disk still accepts data, since the start below runs under the limit.
    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), p->defaultDb());
    {
        // The limit is meant for this block alone; with 0 no file can grow by a single byte.
        const FileSizeLimit full(0);
        p->start();
        QVERIFY(DataModule1->t_master.active());
        QVERIFY(DataModule1->t_picture.active());
        QVERIFY(DataModule1->t_ku_list.active());
        QCOMPARE(DataModule1->MasterCount, 2);
        DataModule1->t_master.next();
        // recNo() counts from 0, so one step from the first of the two traces gives 1.
        QCOMPARE(DataModule1->t_master.recNo(), 1);
    }
    QCOMPARE(registryDbq(), p->defaultDb());
    // Checked first, because the loop below would pass over an empty list without testing
    // anything.
    QVERIFY(!p->responder.shown.isEmpty());
    for (const Messages::Shown &shown : p->responder.shown)
        QVERIFY2(shown.text.contains(QStringLiteral("только для чтения")), qPrintable(shown.text));
}

void TestStartup::settingsRoundTrip()
{
    p->start();
    Form1->btScreenClick();
    Form1->btAproksClick();
    mainChild<QLineEdit>("Edit_k1")->setText(QStringLiteral("12,34"));
    // Set directly in the state: the file must then hold 37, and both restarts must bring it back.
    Form1->displayState().posK1 = 37;
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(2);
    p->responder.answers = {Messages::Button::Yes};
    QVERIFY(Form1->close());
    const QString written = p->readSettings();
    // The two switches read opposite ways in the file: one-screen mode is Screen=True with
    // btScreen at Tag 1, while approximation off is Сглаживание=False with btAproks at Tag 1.
    QVERIFY2(written.contains(QStringLiteral("Screen=True")), qPrintable(written));
    QVERIFY(written.contains(QStringLiteral("Сглаживание=False")));
    // The entries that end in "=" test presence and place only; the others test the value too.
    // Index 2 chosen above is stored by its name, "Varnel-2 ver.5".
    const QStringList keys{"Type=Varnel-2 ver.5", "K1=12,34", "POS_K1=37", "K2=0", "POS_K2=0", "KU=", "Zoom=",
                           "Сглаживание=", "Screen=", "Table_Height=110"};
    int at = 0;
    for (const QString &key : keys) { // written in this order
        // Each search starts at the previous hit. A key that is absent or stands earlier gives -1,
        // which is below `at` because that starts at 0 and only grows.
        const int found = written.indexOf(key, at);
        QVERIFY2(found >= at, qPrintable(key));
        at = found;
    }
    p->stop();

    // One-screen mode and approximation off survive any number of restarts.
    for (int run = 0; run < 2; ++run) {
        p->start();
        QCOMPARE(mainChild<ToolButton>("btScreen")->Tag, 1);
        QVERIFY(mainChild<QWidget>("Panel_up_chart")->isHidden());
        QVERIFY(!mainChild<QAction>("mnScreen")->isChecked());
        QCOMPARE(mainChild<ToolButton>("btAproks")->Tag, 1);
        QCOMPARE(mainChild<QComboBox>("ComboBox_type")->currentIndex(), 2);
        QCOMPARE(Form1->displayState().posK1, 37);
        // Set anew for each run, as closing the window asks for confirmation each time.
        p->responder.answers = {Messages::Button::Yes};
        QVERIFY(Form1->close());
        QVERIFY(p->readSettings().contains(QStringLiteral("Screen=True")));
        p->stop();
    }
}

void TestStartup::endRequestSavesSettings_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("kill") << int(SIGTERM);
    QTest::newRow("session or terminal gone") << int(SIGHUP);
    QTest::newRow("Ctrl+C") << int(SIGINT);
}

// The real program, asked by a signal to end, saves its settings as closing the
// window does (the position it worked out from the stored reading among them) and
// ends normally, with no question to answer.
void TestStartup::endRequestSavesSettings()
{
    QFETCH(int, signalNumber);
    const QString program = p->path(QStringLiteral("velmar"));
    QVERIFY(QFile::copy(QStringLiteral(VELMAR_EXECUTABLE), program)); // the program folder is the executable's
    // Only the reading is given. The position is left out on purpose, so POS_K1=20 in the saved
    // file must have been worked out from 5,00.
    p->writeSettings(QStringLiteral("[Form1]\nK1=5,00\n"));
    QProcess velmar;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the tester's environment; these two entries move its configuration and
    // data into the scratch folder.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), p->path(QStringLiteral("user/config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), p->path(QStringLiteral("user/data")));
    velmar.setProcessEnvironment(environment);
    velmar.start(program, {});
    QVERIFY(velmar.waitForStarted());
    // A failing QVERIFY or QCOMPARE returns from the function at once, and the guard ends the
    // child on that path too. It is declared after `velmar`, so it runs before the process object
    // is destroyed.
    const auto stop = qScopeGuard([&] {
        if (velmar.state() != QProcess::NotRunning) {
            velmar.kill();
            velmar.waitForFinished();
        }
    });
    // Ready once it handles the signal, which it does from just before its event loop.
    const auto handles = [&] {
        // Linux describes each process in /proc; if the entry cannot be opened, because the
        // process has gone for instance, the answer is simply "not yet".
        QFile status(QStringLiteral("/proc/%1/status").arg(velmar.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        // SigCgt is a hexadecimal mask of the caught signals, with signal n at bit n-1, and mid(7)
        // skips the seven characters of the label. SIGTERM is 15, so a mask of 4000 shifted right
        // by 14 leaves 1; SIGHUP, 1, is the lowest bit.
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1u) != 0;
        return false;
    };
    // Also stops waiting when the program has ended early; the next line then reports that at once
    // instead of after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(handles() || velmar.state() == QProcess::NotRunning, 30000);
    QCOMPARE(velmar.state(), QProcess::Running);
    // Sent before the handler was in place, the signal would take its default action and kill the
    // program with nothing saved.
    QCOMPARE(::kill(pid_t(velmar.processId()), signalNumber), 0);
    // The responder lives in the test process and cannot answer for the child, so a question asked
    // on the way out would hold it until this wait fails.
    QVERIFY(velmar.waitForFinished(30000));
    // NormalExit means the program returned by itself; death by the signal would be reported as
    // CrashExit.
    QCOMPARE(velmar.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velmar.exitCode(), 0);
    const QString saved = p->readSettings();
    // The line end belongs to the text searched for, so POS_K1=200 would not pass for POS_K1=20.
    for (const char *line : {"K1=5,00\n", "POS_K1=20\n", "Type=Kostra-2 ver.2\n", "Table_Height=110\n"})
        QVERIFY2(saved.contains(QLatin1String(line)), qPrintable(saved));
}

void TestStartup::refusedExitWritesNothing()
{
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    p->start();
    // Changes a setting first, so a save made in spite of the refusal would alter the file
    // compared below.
    Form1->btScreenClick();
    p->responder.answers = {Messages::Button::No};
    // close() returns false when the window turns the close event down.
    QVERIFY(!Form1->close());
    QCOMPARE(p->responder.shown.last().text, QStringLiteral("Вы хотите завершить работу?"));
    QCOMPARE(p->responder.shown.last().kind, Messages::Kind::Confirmation);
    QCOMPARE(p->readSettings(), QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
}

void TestStartup::unwritableSettingsDoNotBlockExit()
{
    // Writing fails here whatever rights the user has, which taking away write permission would
    // not ensure for root.
    QVERIFY(QDir().mkpath(p->path(QStringLiteral("Velmar.v40")))); // a folder where the file should be
    p->start();
    p->responder.answers = {Messages::Button::Yes};
    // The window closes although saving failed: the error is told after the question, and the user
    // is not kept in the program.
    QVERIFY(Form1->close());
    QCOMPARE(p->responder.shown.last().kind, Messages::Kind::Error);
    QVERIFY2(p->responder.shown.last().text.contains(QStringLiteral(": на месте файла стоит папка: переименуйте или удалите её;")),
             qPrintable(p->responder.shown.last().text));
}

void TestStartup::fullDiskKeepsSettingsAndRegistry()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    const QString other = p->path(QStringLiteral("field work/line 7/traces.mdb"));
    QDir().mkpath(QFileInfo(other).path());
    QVERIFY(QFile::copy(p->path(QStringLiteral("Save/vlm40_data.mdb")), other));
    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), p->defaultDb());
    const QString settings = QStringLiteral("[Form1]\nType=Kostra-2 ver.2\n");
    p->writeSettings(settings);
    QFile registryFile(p->registryPath());
    QVERIFY(registryFile.open(QIODevice::ReadOnly));
    // The exact bytes are kept, because comparing the parsed entry alone would miss damage
    // elsewhere in the file.
    const QByteArray registry = registryFile.readAll();
    registryFile.close();
    p->start();
    const QString caption = Form1->windowTitle();

    {
        // Leaves room for the old registry and 2 bytes more. Below the scratch folder the new path
        // has 28 characters against 19 for Data/vlm40_data.mdb, so a registry naming it is about 9
        // bytes longer and cannot be written in full.
        const FileSizeLimit full(registry.size() + 2);
        p->responder.files = {{{}, other}};
        QVERIFY_THROWS_EXCEPTION(std::exception, Form1->btOpenClick());
        QVERIFY(registryFile.open(QIODevice::ReadOnly));
        QCOMPARE(registryFile.readAll(), registry);
        // Closed again because the same QFile is opened more than once, and open() fails on a file
        // that is already open.
        registryFile.close();
        // The lists stay on the database the registry still names.
        QCOMPARE(registryDbq(), p->defaultDb());
        QVERIFY(DataModule1->t_master.active());
        QCOMPARE(DataModule1->MasterCount, 1);
        // The caption was taken before the attempt, so it shows whether the window moved on to the
        // refused folder.
        QCOMPARE(Form1->windowTitle(), caption);

        p->responder.answers = {Messages::Button::Yes};
        QVERIFY(Form1->close());
        // The old text must be whole: the failed save may neither empty the file nor leave part of
        // the new one in it.
        QCOMPARE(p->readSettings(), settings);
        QCOMPARE(p->responder.shown.last().kind, Messages::Kind::Error);
        QVERIFY(p->responder.shown.last().text.contains(QStringLiteral("Velmar.v40")));
        QVERIFY(p->responder.shown.last().text.contains(QStringLiteral("прежний файл оставлен без изменений")));
    }
}

// A value that is not a number gives its default, said once in Russian; every other
// key is still read.
void TestStartup::badNumberTakesDefault()
{
    // The bad value stands between good ones, so K2 and Screen show whether reading goes on after
    // it.
    p->writeSettings(QStringLiteral("[Form1]\nK1=5,00\nPOS_K1=abc\nK2=7,00\nScreen=True\n"));
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("В файле настроек «%1» значение ключа «POS_K1» («abc») не число; взято значение по умолчанию.")
                 .arg(p->path(QStringLiteral("Velmar.v40"))));
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("5,00"));
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), QStringLiteral("7,00"));
    // The caption gets its folder part only when a database was opened, as
    // templateAndDefaultMissing() shows, so this also proves that the start went on past the
    // settings.
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
}

void TestStartup::badReadingIsOneError_data()
{
    QTest::addColumn<QString>("key");
    // Qt Test stores a plain string literal in a data row as a QString, which matches the column's
    // type.
    QTest::newRow("K1") << "K1";
    QTest::newRow("K2") << "K2";
}

void TestStartup::badReadingIsOneError()
{
    QFETCH(QString, key);
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    p->writeSettings(QStringLiteral("[Form1]\n%1=abc\n").arg(key));
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("В файле настроек «%1» значение ключа «%2» («abc») не число; взято значение по умолчанию.")
                 .arg(p->path(QStringLiteral("Velmar.v40")), key));
    // The rest of start-up works: the lists open, a redraw or a move says nothing more.
    QVERIFY(DataModule1->t_master.active());
    QCOMPARE(DataModule1->MasterCount, 1);
    // A redraw uses the readings again; the default must have taken the place of the bad text by
    // now, or the complaint would come a second time.
    Form1->RedrawTraces(1);
    QCOMPARE(p->responder.shown.size(), 1);
    p->responder.answers = {Messages::Button::Yes};
    QVERIFY(Form1->close());
    // Saving replaces the bad text, so the next start has nothing left to complain about.
    QVERIFY(!p->readSettings().contains(QStringLiteral("abc")));
}

void TestStartup::overlongLineIsShortDamage_data()
{
    QTest::addColumn<bool>("registry"); // the line stands in the registry, else in the settings file
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("number"); // of the line in its file
    QTest::newRow("reading") << false << "K1" << 3;
    QTest::newRow("position") << false << "POS_K1" << 3;
    QTest::newRow("database file") << true << "DBQ" << 2;
}

// A megabyte on one line (a damaged disk, a stray paste): one short warning that
// names the file, the line and the key, the default in its place, and a quick start.
void TestStartup::overlongLineIsShortDamage()
{
    QFETCH(bool, registry);
    QFETCH(QString, key);
    QFETCH(int, number);
    // 1 << 20 gives 1 048 576 digits, and the closing x makes the value no number however much of
    // it is read.
    const QString line = key + QLatin1Char('=') + QString(1 << 20, QLatin1Char('1')) + QLatin1Char('x');
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    const QString file = registry ? p->registryPath() : p->path(QStringLiteral("Velmar.v40"));
    if (registry) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Replaces the whole registry file, so the damaged DBQ line is the only entry there.
        f.write(QStringLiteral("[vlm40_data]\n%1\n").arg(line).toUtf8());
    } else {
        p->writeSettings(QStringLiteral("[Form1]\nType=Kostra-2 ver.2\n%1\n").arg(line));
    }
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    const Messages::Shown &shown = p->responder.shown[0];
    QCOMPARE(shown.kind, Messages::Kind::Warning);
    // The limit of 500 characters shows that the value is not quoted in the warning. The failure
    // text is cut as well, to keep the test log readable.
    QVERIFY2(shown.text.size() < 500, qPrintable(shown.text.left(500)));
    QVERIFY2(shown.text.contains(QStringLiteral("В файле «%1» строка %2 (ключ «%3»)").arg(file, QString::number(number), key)), qPrintable(shown.text));
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("0,00"));
    // In the registry row this is the real result: with DBQ unusable, the default database is
    // opened and its one trace listed.
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
    QCOMPARE(DataModule1->MasterCount, 1);
}

void TestStartup::typeMatchesCaseSensitively()
{
    // Traces of the correctly written type stand in both databases, so the empty lists below come
    // from the mismatch and not from a lack of data.
    ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), 1, QStringLiteral("Kostra ver.1"));
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    p->writeSettings(QStringLiteral("[Form1]\nType=kostra ver.1\n"));
    p->start();
    // -1 means that no entry is selected: the unknown type is not replaced by the first one.
    QCOMPARE(mainChild<QComboBox>("ComboBox_type")->currentIndex(), -1);
    QVERIFY(!DataModule1->t_master.active());
    QVERIFY(DataModule1->t_picture.isEmpty());
    QVERIFY2(p->responder.shown.isEmpty(), qPrintable(p->responder.shown.value(0).text));
}

void TestStartup::openDatabase_data()
{
    QTest::addColumn<bool>("usable");
    QTest::newRow("trace database") << true;
    QTest::newRow("not a database") << false;
}

void TestStartup::openDatabase()
{
    QFETCH(bool, usable);
    const QString other = p->path(QStringLiteral("field work/line 7/traces.mdb"));
    QDir().mkpath(QFileInfo(other).path());
    if (usable) {
        QVERIFY(QFile::copy(p->path(QStringLiteral("Save/vlm40_data.mdb")), other));
        QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
        ScratchProgram::addTrace(other, 1, QStringLiteral("Kostra-2 ver.2"));
    } else {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all");
    }
    p->start();
    p->responder.files = {{{}, other}};
    if (usable) {
        Form1->btOpenClick();
    } else {
        // Here the program does move to the chosen file, unlike with a busy one: the checks below
        // find the registry and the caption on it, with no list open and a count of 0.
        QVERIFY_THROWS_EXCEPTION(std::exception, Form1->btOpenClick());
        QVERIFY(!DataModule1->t_master.active());
    }
    QCOMPARE(p->responder.fileRequests.last().fileName, QStringLiteral("*.mdb"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/field work/line 7/ ]").arg(p->folder()));
    QCOMPARE(registryDbq(), other);
    QCOMPARE(DataModule1->MasterCount, usable ? 1 : 0);

    // A cancelled dialog changes nothing.
    p->responder.files = {{{}, QString()}};
    Form1->btOpenClick();
    QCOMPARE(registryDbq(), other);
}

void TestStartup::folderChangeCopiesTemplate()
{
    p->start();
    const QString below = p->path(QStringLiteral("Data/object 12"));
    const QString elsewhere = p->path(QStringLiteral("elsewhere"));
    QDir().mkpath(below);
    QDir().mkpath(elsewhere);
    // Two folders are entered in one dialog, which is then cancelled. The database is made on
    // entering, not on choosing, and only in the folder that lies below Data.
    p->responder.files = {{{below, elsewhere}, QString()}};
    Form1->btOpenClick();
    const QString made = QDir(below).filePath(QStringLiteral("vlm40_data.mdb"));
    QVERIFY(QFile::exists(made));
    QVERIFY(!QFile::exists(QDir(elsewhere).filePath(QStringLiteral("vlm40_data.mdb"))));

    // Entering again never overwrites what is there.
    ScratchProgram::addTrace(made, 1, QStringLiteral("Kostra ver.1"));
    p->responder.files = {{{below}, QString()}};
    Form1->btOpenClick();
    QCOMPARE(ScratchProgram::traceCount(made), 1);
}

// The dialog itself, without the test answerer: the folder it opens in gets its
// database at once, and so does a folder the user moves to by typing its path.
void TestStartup::folderChangeInTheRealDialog()
{
    p->start();
    const QString first = p->path(QStringLiteral("Data/line 4"));
    const QString next = p->path(QStringLiteral("Data/line 5"));
    QDir().mkpath(first);
    QDir().mkpath(next);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(first); // where a dialog without a folder of its own opens
    // With no responder set, the real dialogs are used; the setting is global and must be put back
    // before the program is used further.
    Messages::setResponder(nullptr);
    bool opened = false;
    // btOpenClick() does not return while the dialog is open, so the checks are queued beforehand
    // and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Shows that the checks ran at all; a timer that never fired inside the dialog would
        // otherwise leave the test green.
        opened = true;
        QCOMPARE(QDir(dialog->directory()).absolutePath(), first);
        QVERIFY(QFile::exists(QDir(first).filePath(QStringLiteral("vlm40_data.mdb"))));
        // This is the name Qt gives the field in its own dialog; a native system dialog has no
        // such child.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(next);
        // Return on a folder's path moves the dialog into that folder and does not accept it, so
        // the dialog is still open for the checks that follow.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QDir(dialog->directory()).absolutePath(), next);
        QVERIFY(QFile::exists(QDir(next).filePath(QStringLiteral("vlm40_data.mdb"))));
        dialog->reject();
    });
    Form1->btOpenClick();
    Messages::setResponder(&p->responder);
    // The current folder belongs to the whole test process and would carry over into later tests.
    QDir::setCurrent(previous);
    QVERIFY(opened);
}

void TestStartup::firstKeyMovesTheDatabaseList_data()
{
    QTest::addColumn<bool>("tracesLater");
    QTest::newRow("traces at start") << false;
    // The list is hidden at first and takes the focus when it comes on screen.
    QTest::newRow("traces stored later") << true;
}

// The first key after start-up goes to the database list, not to the type list.
void TestStartup::firstKeyMovesTheDatabaseList()
{
    QFETCH(bool, tracesLater);
    if (!tracesLater)
        for (int id = 1; id <= 3; ++id)
            ScratchProgram::addTrace(p->defaultDb(), id, QStringLiteral("Kostra-2 ver.2"));
    p->start();
    Form1->show();
    // Qt has no focus widget until one of its windows is active, so the comparison below would see
    // null.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    if (tracesLater) {
        QVERIFY(mainChild<QWidget>("Panel_main")->isHidden());
        for (int id = 1; id <= 3; ++id)
            DataModule1->appendTrace(traceOfType(QStringLiteral("Kostra-2 ver.2"), QStringLiteral("1,5")));
        // Appending stores the traces without refreshing the list; this queries it again, which
        // brings the work area, and the grid in it, on screen.
        Form1->SetupDeviceType();
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(mainChild<DbGrid>("DBGridEh1")));
    QCOMPARE(DataModule1->t_master.recNo(), 0);
    // Sent to the window and not to the grid, so Qt passes it to whichever widget has the focus,
    // as with a real key.
    QTest::keyClick(Form1->windowHandle(), Qt::Key_Down);
    // Had the type list received the key, it would have moved on to its next entry.
    QCOMPARE(mainChild<QComboBox>("ComboBox_type")->currentText(), QStringLiteral("Kostra-2 ver.2"));
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    QCOMPARE(DataModule1->t_master.recNo(), 1);
}

// A first start on an empty database keeps the bottom panel's height while the
// work area is hidden, so the next start with traces shows it at that height.
void TestStartup::emptyFirstStartSavesShownHeight()
{
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(mainChild<QWidget>("Panel_main")->isHidden());
    p->responder.answers = {Messages::Button::Yes};
    QVERIFY(Form1->close());
    QVERIFY2(p->readSettings().contains(QStringLiteral("Table_Height=110")), qPrintable(p->readSettings()));
    p->stop();

    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Retried for a while, because the layout may still be settling after the window is exposed.
    QTRY_COMPARE(mainChild<QWidget>("Panel_master_table")->height(), 110);
}

void TestStartup::workAreaFollowsTraces()
{
    // The database is not empty, but this trace is of another type than the one selected, so the
    // list is.
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    p->start();
    QVERIFY(mainChild<QWidget>("Panel_main")->isHidden());
    QVERIFY(!mainChild<ToolButton>("btPrint")->isEnabled());
    QVERIFY(!mainChild<QAction>("mnAproks")->isEnabled());
    QVERIFY(!mainChild<ToolButton>("btScreen")->isEnabled());

    DataModule1->appendTrace(traceOfType(QStringLiteral("Kostra-2 ver.2"), QStringLiteral("1,5")));
    QVERIFY(mainChild<QWidget>("Panel_main")->isHidden()); // the list is not queried again yet
    Form1->SetupDeviceType();
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    QVERIFY(mainChild<ToolButton>("btPrint")->isEnabled());
    QVERIFY(mainChild<QAction>("mnScreen")->isEnabled());
    // The file holds two traces by now; MasterCount covers those of the selected type alone.
    QCOMPARE(DataModule1->MasterCount, 1);
}

// An empty list shows, over the background picture, how traces get into it, naming
// the commands as the menus caption them; a trace in the list takes it away.
void TestStartup::emptyListHint()
{
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    auto *hint = mainChild<QLabel>("emptyListHint");
    QVERIFY(hint->isVisible());
    // Builds the phrase from the action's present caption, so the hint is compared with what the
    // menu says at that moment.
    const auto command = [](const char *menu, const char *action) {
        return QStringLiteral("«%1» → «%2»").arg(QString::fromUtf8(menu), mainChild<QAction>(action)->text());
    };
    QVERIFY2(hint->text().contains(QStringLiteral("«Kostra-2 ver.2»")), qPrintable(hint->text()));
    QVERIFY(hint->text().contains(command("Прибор", "mnConnect")));
    QVERIFY(hint->text().contains(command("Файл", "mnImport")));
    QVERIFY(hint->text().contains(QStringLiteral("«Pelion ver.1»")));
    // Written out because mnConnect carries the caption for the other instruments at this point;
    // the hint must name the file instrument's command before it is selected.
    QVERIFY(hint->text().contains(QStringLiteral("«Прибор» → «Открыть РФГ...»")));
    // Inside the window, over the picture.
    QVERIFY(Form1->rect().contains(QRect(hint->mapTo(Form1, QPoint(0, 0)), hint->size())));

    // The file instrument: its own command, relabelled for it.
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(5);
    // Called by hand, as the combo box emits activated() only for a choice made by the user.
    Form1->ComboBox_typeChange();
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("«Pelion ver.1»")), qPrintable(hint->text()));
    QVERIFY(hint->text().contains(command("Прибор", "mnConnect")));
    // The reverse case: mnConnect is now relabelled, yet the hint still tells how the other
    // instruments are linked.
    QVERIFY(hint->text().contains(QStringLiteral("«Прибор» → «Связь...»")));

    DataModule1->appendTrace(traceOfType(QStringLiteral("Pelion ver.1")));
    Form1->SetupDeviceType();
    QVERIFY(!hint->isVisible());
    QVERIFY(mainChild<QWidget>("Panel_main")->isVisible());
}

void TestStartup::appendTraceNumbers()
{
    p->start();
    DataModule1->appendTrace(traceOfType(QStringLiteral("Pelion ver.1")));
    QCOMPARE(DataModule1->t_master2.asInteger(QStringLiteral("REC_ID")), 1);
    DataModule1->t_master2.close();
    p->stop();
    // Stored under a type other than the new trace's: numbers run over the whole database, so the
    // trace appended next gets 41 + 1 = 42.
    ScratchProgram::addTrace(p->defaultDb(), 41, QStringLiteral("Varnel ver.3"));
    p->start();
    TraceRecord scaled = traceOfType(QStringLiteral("Pelion ver.1"));
    scaled.scale = 62.5;
    DataModule1->appendTrace(scaled);
    DataModule1->t_master2.last();
    QCOMPARE(DataModule1->t_master2.asInteger(QStringLiteral("REC_ID")), 42);
    // The number 62.5 comes back as text with a decimal comma; the fields not set in the record
    // come back as 0 and false.
    QCOMPARE(DataModule1->t_master2.asString(QStringLiteral("SCALE")), QStringLiteral("62,5"));
    QCOMPARE(DataModule1->t_master2.asString(QStringLiteral("SDVIG")), QStringLiteral("0"));
    QCOMPARE(DataModule1->t_master2.asBoolean(QStringLiteral("PICTURE")), false);
}

void TestStartup::linkCommand_data()
{
    QTest::addColumn<bool>("showSettings");
    QTest::addColumn<bool>("confirmSettings");
    QTest::addColumn<QStringList>("windowsShown");
    QTest::newRow("settings first, confirmed") << true << true << QStringList{"frmChkDev", "Form2"};
    QTest::newRow("settings first, cancelled") << true << false << QStringList{"frmChkDev"};
    QTest::newRow("straight to the link") << false << false << QStringList{"Form2"};
}

void TestStartup::linkCommand()
{
    QFETCH(bool, showSettings);
    QFETCH(bool, confirmSettings);
    QFETCH(QStringList, windowsShown);
    p->start();
    frmChkDev->chbShow->setChecked(showSettings);
    QStringList shown;
    // Each modal window is answered as a user would, from the event loop it runs.
    std::function<void()> answer = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // No window is up yet, so it looks again in 10 ms.
            QTimer::singleShot(10, answer);
            return;
        }
        if (modal == frmComm) {
            // The link window's own reading of the instrument: not what is looked at here.
            QTimer::singleShot(10, answer);
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        shown << modal->objectName();
        if (modal == frmChkDev) {
            // Just one of the two buttons may be visible. If both or neither are, the extra entry
            // makes the list differ from the expected windows.
            if (frmChkDev->btOK->isVisibleTo(frmChkDev) == frmChkDev->btConnect->isVisibleTo(frmChkDev))
                shown << QStringLiteral("both buttons alike");
            if (confirmSettings) {
                // Queued before the click, which may lead straight to the next modal window; that
                // window's event loop must find the timer waiting.
                QTimer::singleShot(10, answer);
                frmChkDev->btConnect->click();
            } else {
                frmChkDev->BitBtn1->click();
            }
        } else {
            static_cast<QDialog *>(modal)->reject();
        }
    };
    QTimer::singleShot(0, answer);
    // Returns once the windows it opened have been answered, so `shown` is complete on the next
    // line.
    Form1->bConnectClick();
    QCOMPARE(shown, windowsShown);

    shown.clear();
    confirmSettings = false;
    QTimer::singleShot(0, answer);
    // The options command shows the settings window whatever chbShow holds, even in the row that
    // unchecked it, and does not go on to the link.
    Form1->mnOptionsClick();
    QCOMPARE(shown, QStringList{"frmChkDev"});
}

void TestStartup::pelionRelabelsLink()
{
    p->start();
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(5);
    Form1->ComboBox_typeChange();
    QCOMPARE(mainChild<ToolButton>("btConnect")->text(), QStringLiteral("Открыть РФГ"));
    QCOMPARE(mainChild<QAction>("mnConnect")->text(), QStringLiteral("Открыть РФГ..."));
    QVERIFY(!mainChild<ToolButton>("btImport")->isEnabled());
    QVERIFY(!mainChild<QAction>("mnImport")->isEnabled());
    QVERIFY(!mainChild<QAction>("mnOptions")->isEnabled());

    p->responder.files = {{{}, QString()}};
    // The same command that links the other instruments asks for a *.tdr file here; the empty file
    // name set above cancels it.
    Form1->bConnectClick();
    QCOMPARE(p->responder.fileRequests.last().fileName, QStringLiteral("*.tdr"));

    // Going back to the first type must undo the captions and enable the commands again, not just
    // change them one way.
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(0);
    Form1->ComboBox_typeChange();
    QCOMPARE(mainChild<ToolButton>("btConnect")->text(), QStringLiteral("Связь"));
    QCOMPARE(mainChild<QAction>("mnConnect")->text(), QStringLiteral("Связь..."));
    QVERIFY(mainChild<ToolButton>("btImport")->isEnabled() && mainChild<QAction>("mnImport")->isEnabled()
            && mainChild<QAction>("mnOptions")->isEnabled());
}

VELMAR_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
