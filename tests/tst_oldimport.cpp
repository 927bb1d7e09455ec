/*
 * Drives the import dialog and the main window's import command against a scratch copy of the
 * program, with file choices and messages going through a scripted responder. Some tests work on
 * the dialog directly: they choose a good dBASE database, then a bad or cancelled one, and check
 * that the first is still the one Start converts. The others go through runImport, which clicks
 * the command and acts inside the modal dialog. Stored traces and settings are prepared before
 * p->start(), and the global forms are used after it.
 */
#include "Chart.h"
#include "Connect_ref.h"
#include "DataSourceRegistry.h"
#include "Dmodule.h"
#include "Frm_import.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "Velmar21.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The import dialog on the old databases, and the import command of the main window
// that stores the converted records through the transfer job.
class TestOldImport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row as well as every plain test, so no row
    // sees the files, settings or stored traces of another.
    void init();
    void cleanup();
    void chooseFile_data();
    void chooseFile();
    void missingFiles_data();
    void missingFiles();
    void accessFileWithoutTheOldTables();
    void damagedAccessFile_data();
    void damagedAccessFile();
    void cancelReading();
    void importEndToEnd();
    void cancelStoresNothing();

private:
    // The folder is a string literal that the build defines, so the fixtures are found whatever
    // the current directory is.
    static QString fixture(const QString &relative)
    {
        return QDir(QStringLiteral(VELMAR_DBASE_FIXTURES)).filePath(relative);
    }
    // The Access reading helper of the build, with a time limit of `seconds`.
    static AccessReading reading(int seconds = 20)
    {
        AccessReading r;
        r.helper = QStringLiteral(VELMAR_MDBREAD);
        r.seconds = seconds;
        return r;
    }
    // Runs the import command; `drive` acts in the dialog as a user would.
    void runImport(const std::function<void()> &drive);
    // Holds the program of the running test; it is empty between cleanup and the next init.
    std::unique_ptr<ScratchProgram> p;
};

void TestOldImport::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestOldImport::cleanup()
{
    // Destroyed here and not by the assignment in init, where the new program would be built while
    // the old one still existed.
    p.reset();
}

// The click on the command does not return until the modal dialog closes, so the work is queued
// first: a zero timer fires once the dialog's own event loop runs. A `drive` that leaves the
// dialog open gets it closed through BitBtn1.
void TestOldImport::runImport(const std::function<void()> &drive)
{
    bool driven = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(QApplication::activeModalWidget() == frmImport);
        // A failed check inside `drive` returns from `drive` alone. The lines after it still run
        // and close the dialog, so the test fails instead of hanging.
        drive();
        driven = true;
        if (frmImport->isVisible())
            frmImport->BitBtn1->click();
    });
    mainChild<ToolButton>("btImport")->click();
    // Catches the case where the dialog did not open or was not the active modal window, in which
    // `drive` did not run at all.
    QVERIFY(driven);
}

void TestOldImport::chooseFile_data()
{
    QTest::addColumn<QString>("chosen");
    // The index of the version in cbSoftVer: 0 for 1.0 and 1 for 1.3.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<bool>("startable");
    const QString found = QStringLiteral("Обнаружено %1 записей. Нажмите кнопку Старт для обработки.");
    QTest::newRow("master.dbf of 1.3") << "v13/master.dbf" << 1 << found.arg(5) << true;
    // Choosing the detail table leads to the same master table, so the count is still the 5 master
    // records, while the path shown stays that of the chosen file.
    QTest::newRow("detail.dbf: the same database") << "v13/detail.dbf" << 1 << found.arg(5) << true;
    QTest::newRow("1.0 under upper-case names") << "upper/MASTER.DBF" << 0 << found.arg(40) << true;
    QTest::newRow("no records") << "empty/master.dbf" << 1 << QString() << false;
}

void TestOldImport::chooseFile()
{
    QFETCH(QString, chosen);
    QFETCH(bool, startable);
    p->start();
    p->responder.files = {{{}, fixture(chosen)}};
    // Called directly, without showing the dialog; the two placeholder texts below must be in
    // place before a file is chosen.
    frmImport->FormActivate();
    QCOMPARE(frmImport->cbSoftVer->currentText(), QStringLiteral("!!! не определена !!!"));
    QCOMPARE(frmImport->edDir->text(), QStringLiteral("!!! не задан !!!"));
    frmImport->btFile->click();
    QTEST(frmImport->cbSoftVer->currentIndex(), "version");
    QCOMPARE(frmImport->edDir->text(), fixture(chosen));
    QCOMPARE(frmImport->edDir->toolTip(), fixture(chosen));
    QTEST(frmImport->lbProgress->text(), "progress");
    QCOMPARE(frmImport->btStart->isEnabled(), startable);
    // Saving stays disabled until Start has converted something, even when the database is fit for
    // conversion.
    QVERIFY(!frmImport->btSave->isEnabled());
    QCOMPARE(p->responder.fileRequests.size(), 1);
    // The file request must open in the current directory when nothing has been chosen before.
    QCOMPARE(p->responder.fileRequests[0].folder, QDir::currentPath());
    if (startable) {
        QVERIFY(p->responder.shown.isEmpty());
    } else {
        QCOMPARE(p->responder.shown.size(), 1);
        QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
        QCOMPARE(p->responder.shown[0].text, QStringLiteral("В файле ") + fixture(chosen)
                                                 + QStringLiteral(" не найдено ни одной записи. Импорт данного файла не возможен."));
    }
}

void TestOldImport::missingFiles_data()
{
    QTest::addColumn<QString>("name");        // chosen in a folder of its own
    QTest::addColumn<QStringList>("present"); // files of v10 copied there first
    // The number that ends the message. In these rows it is 2 for each file not found: one missing
    // gives 2, three of the five dBASE files give 6, and all five give 10.
    QTest::addColumn<int>("number");
    const QStringList all = {"master.dbf", "master.mdx", "master.dbt", "detail.dbf", "detail.mdx"};
    // The name of the Access file is matched with its case, so this spelling makes the dialog look
    // for the five dBASE files, none of which is there.
    QTest::newRow("velmar20.mdb in another case: taken for a dBASE folder") << "velmar20.mdb" << QStringList() << 10;
    QTest::newRow("Velmar20.mdb missing") << "Velmar20.mdb" << QStringList() << 2;
    // mid(0, 4) takes the first four names of the list, so detail.mdx is the one left out.
    QTest::newRow("dBASE folder without detail.mdx") << "master.dbf" << all.mid(0, 4) << 2;
    QTest::newRow("dBASE folder with two files") << "master.dbf" << all.mid(0, 2) << 6;
}

void TestOldImport::missingFiles()
{
    QFETCH(QString, name);
    QFETCH(QStringList, present);
    QFETCH(int, number);
    const QString folder = p->path(QStringLiteral("old"));
    QDir().mkpath(folder);
    for (const QString &file : present)
        QVERIFY(QFile::copy(fixture(QStringLiteral("v10/") + file), QDir(folder).filePath(file)));
    p->start();
    // A database chosen before stays shown when the next choice fails.
    p->responder.files = {{{}, fixture(QStringLiteral("v13/master.dbf"))}, {{}, QDir(folder).filePath(name)}};
    frmImport->FormActivate();
    // The first choice succeeds and gives the failing second one something to leave untouched.
    frmImport->btFile->click();
    reportingErrors([] { frmImport->btFile->click(); }); // as the application reports it
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("Один или несколько файлов базы данных не найдены в указанной директории. Импорт невозможен.")
                 + QString::number(number));
    QCOMPARE(frmImport->cbSoftVer->currentIndex(), 1);
    QCOMPARE(frmImport->edDir->text(), fixture(QStringLiteral("v13/master.dbf")));
    QVERIFY(frmImport->btStart->isEnabled());
    // A failed choice must not leave the master table open.
    QVERIFY(!frmImport->t_imaster.active());
}

void TestOldImport::accessFileWithoutTheOldTables()
{
    const QString nwind = QDir(QStringLiteral(VELMAR_ACCESS_FIXTURES)).filePath(QStringLiteral("nwind.mdb"));
    if (!QFileInfo::exists(nwind))
        QSKIP("the shared Access fixtures are not beside the project");
    QDir().mkpath(p->path(QStringLiteral("v20")));
    // The copy takes the name Velmar20.mdb because the dialog recognises an Access database by
    // that name, as the rows of missingFiles show.
    const QString file = p->path(QStringLiteral("v20/Velmar20.mdb"));
    QVERIFY(QFile::copy(nwind, file));
    p->start();
    frmImport->db.setReading(reading());
    p->responder.files = {{{}, fixture(QStringLiteral("v13/master.dbf"))}, {{}, file}};
    frmImport->btFile->click();
    reportingErrors([] { frmImport->btFile->click(); });
    // The file is an Access database, but not one of the old versions.
    QCOMPARE(p->responder.shown.size(), 1);
    // The message has to name the table that was looked for, since the file itself could be read.
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("master")));
    // The data source entry names the rejected file by now, although the dialog goes on showing
    // the dBASE one.
    QCOMPARE(DataSourceRegistry(p->registryPath()).dbq(QStringLiteral("vlm40_import")), file);
    // The database shown before is the one that Start converts.
    QCOMPARE(frmImport->cbSoftVer->currentIndex(), 1);
    // The dialog was not opened through the import command, so the test itself gives it the list
    // that Start fills.
    frmImport->cmdList = &Form2->job.commands;
    frmImport->btStart->click();
    QCOMPARE(frmImport->lbProgress->text(), QStringLiteral("Обработано 5 записей из 5, пропущено 2"));
}

void TestOldImport::damagedAccessFile_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<int>("seconds"); // a loop ends by the time limit before it runs out of memory
    QTest::addColumn<QString>("reason");
    // The reason quotes the time limit, so the "1 с" in this text must match the 1 in the seconds
    // column.
    QTest::newRow("libmdb loops") << "hang-open.mdb" << 1 << QStringLiteral("чтение не закончилось за 1 с");
    // The limit is long here so that the helper dies on its own first; running out of memory and
    // crashing are reported with the same words.
    QTest::newRow("libmdb runs out of memory") << "oom-open.mdb" << 20 << QStringLiteral("чтение завершилось аварийно");
    QTest::newRow("libmdb crashes") << "segv-open.mdb" << 20 << QStringLiteral("чтение завершилось аварийно");
}

// A damaged Velmar20.mdb ends in one message naming the file, with the program
// still running, the database shown before still the one Start converts, and
// nothing stored.
void TestOldImport::damagedAccessFile()
{
    QFETCH(QString, damaged);
    QFETCH(int, seconds);
    QFETCH(QString, reason);
    // One stored trace makes the later check stricter: the count must stay at 1, where an empty
    // database could not show a lost trace. The settings select the same type, so this trace is
    // also the one listed.
    ScratchProgram::addTrace(p->defaultDb(), 4, QStringLiteral("Kostra ver.1"));
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    QDir().mkpath(p->path(QStringLiteral("v20")));
    const QString file = p->path(QStringLiteral("v20/Velmar20.mdb"));
    QVERIFY(QFile::copy(QDir(QStringLiteral(VELMAR_DAMAGED_ACCESS)).filePath(damaged), file));
    p->start();
    frmImport->db.setReading(reading(seconds));
    p->responder.files = {{{}, fixture(QStringLiteral("v13/master.dbf"))}, {{}, file}};
    frmImport->btFile->click();
    reportingErrors([] { frmImport->btFile->click(); });
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    QCOMPARE(p->responder.shown[0].text,
             QStringLiteral("Файл «%1» повреждён или не является базой данных MS Access: %2. "
                            "Из него ничего не импортировано; выберите другой файл "
                            "или резервную копию этой базы данных.")
                 .arg(file, reason));
    QCOMPARE(frmImport->cbSoftVer->currentIndex(), 1);
    QCOMPARE(frmImport->edDir->text(), fixture(QStringLiteral("v13/master.dbf")));
    QVERIFY(!frmImport->t_imaster.active());
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    QCOMPARE(DataModule1->MasterCount, 1);
    frmImport->cmdList = &Form2->job.commands;
    frmImport->btStart->click();
    QCOMPARE(frmImport->lbProgress->text(), QStringLiteral("Обработано 5 записей из 5, пропущено 2"));
}

// While the helper reads, a window names the file and repaints; its "Отмена" ends
// the helper, and the dialog stays as it was, without a message.
void TestOldImport::cancelReading()
{
    ScratchProgram::addTrace(p->defaultDb(), 4, QStringLiteral("Kostra ver.1"));
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    QDir().mkpath(p->path(QStringLiteral("v20")));
    const QString file = p->path(QStringLiteral("v20/Velmar20.mdb"));
    // libmdb loops on it until the time limit, far beyond the test's run.
    QVERIFY(QFile::copy(QDir(QStringLiteral(VELMAR_DAMAGED_ACCESS)).filePath("hang-open.mdb"), file));
    p->start();
    // Ten minutes, so that the button ends the reading and not the time limit.
    frmImport->db.setReading(reading(600));
    p->responder.files = {{{}, fixture(QStringLiteral("v13/master.dbf"))}, {{}, file}};
    frmImport->btFile->click();
    bool canceled = false;
    // Queued after the first choice and right before the second, so that it fires in the event
    // loop of the reading window.
    QTimer::singleShot(0, [&] {
        QWidget *window = QApplication::activeModalWidget();
        QVERIFY(window && window != frmImport);
        QCOMPARE(window->findChild<QLabel *>()->text(), QStringLiteral("Чтение файла «%1»…").arg(file));
        const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0]->text(), QStringLiteral("Отмена"));
        buttons[0]->click();
        // Set last, because a failed check above returns from the lambda alone; the flag proves
        // that every step was reached.
        canceled = true;
    });
    reportingErrors([] { frmImport->btFile->click(); });
    QVERIFY(canceled);
    QVERIFY(p->responder.shown.isEmpty());
    // The reading window must be gone, whether or not the dialog itself counts as modal at this
    // point.
    QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == frmImport);
    QCOMPARE(frmImport->cbSoftVer->currentIndex(), 1);
    QCOMPARE(frmImport->edDir->text(), fixture(QStringLiteral("v13/master.dbf")));
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 1);
    frmImport->cmdList = &Form2->job.commands;
    frmImport->btStart->click();
    QCOMPARE(frmImport->lbProgress->text(), QStringLiteral("Обработано 5 записей из 5, пропущено 2"));
}

void TestOldImport::importEndToEnd()
{
    ScratchProgram::addTrace(p->defaultDb(), 4, QStringLiteral("Kostra ver.1"));
    // The selected type differs from that of the stored trace, so the main window starts with
    // nothing to show.
    p->writeSettings(QStringLiteral("[Form1]\nType=Varnel ver.4\n"));
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(mainChild<QWidget>("Panel_main")->isHidden()); // no Varnel ver.4 trace yet
    p->responder.files = {{{}, fixture(QStringLiteral("v13/master.dbf"))}};
    QStringList queued;
    runImport([&] {
        // The list already holds the import command's own entry when the dialog opens; by the end
        // of Start the converted records have taken its place.
        QCOMPARE(Form2->job.commands.count(), 1);
        QCOMPARE(Form2->job.commands[0], QStringLiteral("04010001"));
        frmImport->btFile->click();
        frmImport->btStart->click();
        QCOMPARE(frmImport->lbProgress->text(), QStringLiteral("Обработано 5 записей из 5, пропущено 2"));
        QCOMPARE(frmImport->pbImport->value(), 5);
        QVERIFY(!frmImport->btStart->isEnabled());
        QVERIFY(frmImport->btSave->isEnabled());
        // Copied before btSave is clicked, so the comparison below sees what Start queued and not
        // what the job leaves behind.
        for (int i = 0; i < Form2->job.commands.count(); ++i)
            queued << Form2->job.commands[i];
        frmImport->btSave->click();
    });
    // After "0201" come the low byte of the record number and the type: 12 gives 0C, 3 gives 03,
    // and 300, which is 0x12C, gives 2C.
    QCOMPARE(queued, (QStringList{"02010C02", "02010300", "02012C01"}));
    // The trace stored at the start and the three converted records; the two skipped ones leave
    // nothing.
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 4);

    // The job stored them after the last trace; the Varnel ver.4 one is listed and drawn.
    TDataModule1 &dm = *DataModule1;
    QCOMPARE(dm.MasterCount, 1);
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    // The stored trace has number 4 and the three records follow it as 5, 6 and 7; the Varnel
    // ver.4 record was the last in the queue.
    QCOMPARE(dm.t_master.asString(QStringLiteral("REC_ID")), QStringLiteral("7"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("BANK_NUM")), QStringLiteral("300"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("DATE")), QStringLiteral("31.12.99 0:0:0"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("SCALE")), QStringLiteral("200"));
    // Gain 156 gives 257, whose low byte 1 the decoder turns into 1 × 156 ÷ 256 = 0.
    QCOMPARE(dm.t_master.asString(QStringLiteral("AMPL")), QStringLiteral("0"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("SPEED")), QStringLiteral("1,500"));
    // The whole block is stored, parameters included, not just its samples.
    QCOMPARE(dm.t_master.asBytes(QStringLiteral("POINTS")).size(), 256);
    QVERIFY(mainChild<Chart>("TDBChart1")->graph(0)->data()->size() > 0);

    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(2);
    // The handler is called by the test itself after the index is set, and the list then holds the
    // one record with a time of day.
    Form1->ComboBox_typeChange();
    QCOMPARE(dm.MasterCount, 1);
    QCOMPARE(dm.t_master.asString(QStringLiteral("MEMO")), QStringLiteral("Линия 7, муфта 3"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("DATE")), QStringLiteral("05.03.03 10:15:00"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("BANK_NUM")), QStringLiteral("12"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("SCALE")), QStringLiteral("1000"));
}

void TestOldImport::cancelStoresNothing()
{
    p->writeSettings(QStringLiteral("[Form1]\nType=Varnel ver.3\n"));
    p->start();
    p->responder.files = {{{}, fixture(QStringLiteral("upper/MASTER.DBF"))}};
    runImport([&] {
        frmImport->btFile->click();
        frmImport->btStart->click();
        QCOMPARE(frmImport->lbProgress->text(), QStringLiteral("Обработано 40 записей из 40"));
        // Start has filled the list, but storing begins with btSave, which this test does not
        // click.
        QCOMPARE(Form2->job.commands.count(), 40);
        // Closes the dialog, so runImport finds it hidden and does not click a second time.
        frmImport->BitBtn1->click();
    });
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 0);
    QCOMPARE(Form2->job.commands.count(), 40); // unstored until the list is next cleared
    // The next showing starts again without a file.
    runImport([&] {
        QVERIFY(!frmImport->btStart->isEnabled());
        QCOMPARE(frmImport->edDir->text(), QStringLiteral("!!! не задан !!!"));
        // The 40 records left by the cancelled import are gone and the command's own entry is
        // back, so nothing old can be stored with the next import.
        QCOMPARE(Form2->job.commands.count(), 1);
    });
}

VELMAR_TEST_MAIN(TestOldImport)
#include "tst_oldimport.moc"
