#include "Connect_ref.h"
#include "DataSourceRegistry.h"
#include "Dmodule.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "Velmar21.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The whole program, started in a scratch program folder: start-up order and its
// fall-back, the settings file, opening databases and the work area.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartWithoutSettings();
    void fallBackToDefaultDatabase_data();
    void fallBackToDefaultDatabase();
    void templateAndDefaultMissing();
    void settingsRoundTrip();
    void refusedExitWritesNothing();
    void unwritableSettingsDoNotBlockExit();
    void badNumberStopsCreationHandler();
    void typeMatchesCaseSensitively();
    void openDatabase_data();
    void openDatabase();
    void folderChangeCopiesTemplate();
    void workAreaFollowsTraces();
    void appendTraceNumbers();
    void linkCommand_data();
    void linkCommand();
    void pelionRelabelsLink();

private:
    QString registryDbq() const;
    std::unique_ptr<ScratchProgram> p;
};

void TestStartup::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestStartup::cleanup()
{
    p.reset();
}

QString TestStartup::registryDbq() const
{
    return DataSourceRegistry(p->registryPath()).dbq(QStringLiteral("vlm40_data"));
}

void TestStartup::firstStartWithoutSettings()
{
    p->start();
    QCOMPARE(Form1->ComboBox_type->currentText(), QStringLiteral("Kostra-2 ver.2"));
    // Both readings 0, shown in the reading format once the first redraw ran.
    QCOMPARE(Form1->Edit_k1->text(), QStringLiteral("0,00"));
    QCOMPARE(Form1->Edit_k2->text(), QStringLiteral("0,00"));
    QCOMPARE(Form1->posK1, 0);
    QCOMPARE(Form1->btScreen->Tag, 0);
    QVERIFY(!Form1->Panel_up_chart->isHidden());
    QVERIFY(Form1->mnScreen->isChecked());
    QCOMPARE(Form1->tableHeight(), 110);
    QCOMPARE(Form1->Edit_ku->text(), QStringLiteral("1,5"));
    QCOMPARE(Form1->Button_zoom->text(), QStringLiteral("1"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
    QVERIFY(Form1->Panel_main->isHidden());
    QCOMPARE(DataModule1->MasterCount, 0);
    QVERIFY(p->responder.shown.isEmpty());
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
        ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"), {{QStringLiteral("SPEED"), 2.0}});
        ScratchProgram::addTrace(p->defaultDb(), 2, QStringLiteral("Kostra-2 ver.2"));
    } else {
        QVERIFY(QFile::remove(p->defaultDb()));
    }
    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), p->path(QStringLiteral("gone/x.mdb")));

    p->start();
    QCOMPARE(registryDbq(), p->defaultDb());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
    QVERIFY(p->responder.shown.isEmpty());
    QCOMPARE(DataModule1->MasterCount, defaultExists ? 2 : 0);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), defaultExists ? 2 : 0);
    QCOMPARE(Form1->Edit_ku->text(), defaultExists ? QStringLiteral("2,000") : QStringLiteral("1,5"));
    QCOMPARE(Form1->Panel_main->isHidden(), !defaultExists);
}

void TestStartup::templateAndDefaultMissing()
{
    QVERIFY(QFile::remove(p->defaultDb()));
    QVERIFY(QFile::remove(p->path(QStringLiteral("Save/vlm40_data.mdb"))));
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("vlm40_data")));
    // The later steps are skipped, the program goes on, and nothing was created.
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0"));
    QVERIFY(Form2 && frmChkDev);
    QVERIFY(!QFile::exists(p->defaultDb()));
    QVERIFY(!DataModule1->t_master.active());
}

void TestStartup::settingsRoundTrip()
{
    p->start();
    Form1->btScreenClick();
    Form1->btAproksClick();
    Form1->Edit_k1->setText(QStringLiteral("12,34"));
    Form1->posK1 = 37;
    Form1->ComboBox_type->setCurrentIndex(2);
    p->responder.answers = {Messages::Button::Yes};
    QVERIFY(Form1->close());
    const QString written = p->readSettings();
    QVERIFY2(written.contains(QStringLiteral("Screen=True")), qPrintable(written));
    QVERIFY(written.contains(QStringLiteral("Сглаживание=False")));
    const QStringList keys{"Type=Varnel-2 ver.5", "K1=12,34", "POS_K1=37", "K2=0", "POS_K2=0", "KU=", "Zoom=",
                           "Сглаживание=", "Screen=", "Table_Height=110"};
    int at = 0;
    for (const QString &key : keys) { // written in this order
        const int found = written.indexOf(key, at);
        QVERIFY2(found >= at, qPrintable(key));
        at = found;
    }
    p->stop();

    // One-screen mode and approximation off survive any number of restarts.
    for (int run = 0; run < 2; ++run) {
        p->start();
        QCOMPARE(Form1->btScreen->Tag, 1);
        QVERIFY(Form1->Panel_up_chart->isHidden());
        QVERIFY(!Form1->mnScreen->isChecked());
        QCOMPARE(Form1->btAproks->Tag, 1);
        QCOMPARE(Form1->ComboBox_type->currentIndex(), 2);
        QCOMPARE(Form1->posK1, 37);
        p->responder.answers = {Messages::Button::Yes};
        QVERIFY(Form1->close());
        QVERIFY(p->readSettings().contains(QStringLiteral("Screen=True")));
        p->stop();
    }
}

void TestStartup::refusedExitWritesNothing()
{
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    p->start();
    Form1->btScreenClick();
    p->responder.answers = {Messages::Button::No};
    QVERIFY(!Form1->close());
    QCOMPARE(p->responder.shown.last().text, QStringLiteral("Вы хотите завершить работу?"));
    QCOMPARE(p->responder.shown.last().kind, Messages::Kind::Confirmation);
    QCOMPARE(p->readSettings(), QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
}

void TestStartup::unwritableSettingsDoNotBlockExit()
{
    QVERIFY(QDir().mkpath(p->path(QStringLiteral("Velmar.v40")))); // a folder where the file should be
    p->start();
    p->responder.answers = {Messages::Button::Yes};
    QVERIFY(Form1->close());
    QCOMPARE(p->responder.shown.last().kind, Messages::Kind::Error);
}

void TestStartup::badNumberStopsCreationHandler()
{
    p->writeSettings(QStringLiteral("[Form1]\nK1=5,00\nPOS_K1=abc\nK2=7,00\nScreen=True\n"));
    p->start();
    QCOMPARE(p->responder.shown.size(), 1);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("'abc' is not a valid integer value")));
    QCOMPARE(Form1->Edit_k1->text(), QStringLiteral("5,00"));
    QCOMPARE(Form1->Edit_k2->text(), QStringLiteral("0,00")); // keys after the failing one are not read
    QCOMPARE(Form1->zoomMax, 1);
    // The rest of start-up goes on.
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velmar 4.0   [%1/Data/ ]").arg(p->folder()));
}

void TestStartup::typeMatchesCaseSensitively()
{
    ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), 1, QStringLiteral("Kostra ver.1"));
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    p->writeSettings(QStringLiteral("[Form1]\nType=kostra ver.1\n"));
    p->start();
    QCOMPARE(Form1->ComboBox_type->currentIndex(), -1);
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

void TestStartup::workAreaFollowsTraces()
{
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    p->start();
    QVERIFY(Form1->Panel_main->isHidden());
    QVERIFY(!Form1->btPrint->isEnabled());
    QVERIFY(!Form1->mnAproks->isEnabled());
    QVERIFY(!Form1->btScreen->isEnabled());

    DataModule1->appendTrace([](Dataset &t) {
        t.setValue(QStringLiteral("DEVICE_TYPE"), QStringLiteral("Kostra-2 ver.2"));
        t.setValue(QStringLiteral("SPEED"), 1.5);
    });
    QVERIFY(Form1->Panel_main->isHidden()); // the list is not queried again yet
    Form1->SetupDeviceType();
    QVERIFY(!Form1->Panel_main->isHidden());
    QVERIFY(Form1->btPrint->isEnabled());
    QVERIFY(Form1->mnScreen->isEnabled());
    QCOMPARE(DataModule1->MasterCount, 1);
}

void TestStartup::appendTraceNumbers()
{
    p->start();
    auto fill = [](Dataset &t) { t.setValue(QStringLiteral("DEVICE_TYPE"), QStringLiteral("Pelion ver.1")); };
    DataModule1->appendTrace(fill);
    QCOMPARE(DataModule1->t_master2.asInteger(QStringLiteral("REC_ID")), 1);
    DataModule1->t_master2.close();
    p->stop();
    ScratchProgram::addTrace(p->defaultDb(), 41, QStringLiteral("Varnel ver.3"));
    p->start();
    DataModule1->appendTrace([](Dataset &t) {
        t.setValue(QStringLiteral("DEVICE_TYPE"), QStringLiteral("Pelion ver.1"));
        t.setValue(QStringLiteral("SCALE"), 62.5);
    });
    DataModule1->t_master2.last();
    QCOMPARE(DataModule1->t_master2.asInteger(QStringLiteral("REC_ID")), 42);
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
            if (frmChkDev->btOK->isVisibleTo(frmChkDev) == frmChkDev->btConnect->isVisibleTo(frmChkDev))
                shown << QStringLiteral("both buttons alike");
            if (confirmSettings) {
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
    Form1->bConnectClick();
    QCOMPARE(shown, windowsShown);

    shown.clear();
    confirmSettings = false;
    QTimer::singleShot(0, answer);
    Form1->mnOptionsClick();
    QCOMPARE(shown, QStringList{"frmChkDev"});
}

void TestStartup::pelionRelabelsLink()
{
    p->start();
    Form1->ComboBox_type->setCurrentIndex(5);
    Form1->ComboBox_typeChange();
    QCOMPARE(Form1->btConnect->text(), QStringLiteral("Открыть РФГ"));
    QCOMPARE(Form1->mnConnect->text(), QStringLiteral("Открыть РФГ..."));
    QVERIFY(!Form1->btImport->isEnabled());
    QVERIFY(!Form1->mnImport->isEnabled());
    QVERIFY(!Form1->mnOptions->isEnabled());

    p->responder.files = {{{}, QString()}};
    Form1->bConnectClick();
    QCOMPARE(p->responder.fileRequests.last().fileName, QStringLiteral("*.tdr"));

    Form1->ComboBox_type->setCurrentIndex(0);
    Form1->ComboBox_typeChange();
    QCOMPARE(Form1->btConnect->text(), QStringLiteral("Связь"));
    QCOMPARE(Form1->mnConnect->text(), QStringLiteral("Связь..."));
    QVERIFY(Form1->btImport->isEnabled() && Form1->mnImport->isEnabled() && Form1->mnOptions->isEnabled());
}

VELMAR_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
