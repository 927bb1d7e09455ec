/*
 * Runs two dialogs inside a program that is built anew for each data row. init() creates the
 * ScratchProgram, the test body prepares its database, settings or version file and then calls
 * p->start(), after which the forms can be used. cleanup() destroys the program before the next
 * row. The data functions give the input and the text expected at the end.
 */
#include "About.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "Frm_edtfld.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The name editor, opened from the database list, and the about box.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editName_data();
    void editName();
    void aboutVersion_data();
    void aboutVersion();

private:
    std::unique_ptr<ScratchProgram> p;
};

void TestDialogs::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestDialogs::cleanup()
{
    p.reset();
}

void TestDialogs::editName_data()
{
    QTest::addColumn<QString>("typed");   // empty: keep what the editor shows
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new name") << "Линия 7, муфта 3" << true << "Линия 7, муфта 3";
    // All letters are the same, so this row checks how many characters are kept, not which ones.
    QTest::newRow("too long") << QString(120, QLatin1Char('x')) << true << QString(100, QLatin1Char('x'));
    QTest::newRow("unchanged, OK") << QString() << true << "trace 2";
    QTest::newRow("typed, cancelled") << "другое" << false << "trace 2";
}

void TestDialogs::editName()
{
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"));
    ScratchProgram::addTrace(p->defaultDb(), 2, QStringLiteral("Kostra ver.1"));
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    DataModule1->t_master.next();

    // Filled in by the timer while the editor is open and compared after it closes. The lambda
    // captures by reference, so it has to run before this function returns.
    QString shown;
    // The editor is answered from the event loop it runs, as a user would.
    QTimer::singleShot(0, [&] {
        QVERIFY(QApplication::activeModalWidget() == frmEdtFld);
        shown = frmEdtFld->edName->text();
        if (!typed.isEmpty())
            frmEdtFld->edName->setText(typed);
        (confirm ? frmEdtFld->BitBtn1 : frmEdtFld->BitBtn2)->click();
    });
    DbGrid *grid = mainChild<DbGrid>("DBGridEh1");
    // Row and column count from 0, so this is the second row, the record that next() moved to.
    // visualRect() works in viewport coordinates, which is why the viewport gets the double click.
    const QModelIndex cell = grid->model()->index(1, 3);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QCOMPARE(shown, QStringLiteral("trace 2"));
    // Reopened so that the comparison does not rest on the record as the editor left it; next() is
    // then needed again to reach the second record.
    DataModule1->t_master.close();
    DataModule1->t_master.open();
    DataModule1->t_master.next();
    QTEST(DataModule1->t_master.asString(QStringLiteral("MEMO")), "stored");
}

void TestDialogs::aboutVersion_data()
{
    QTest::addColumn<QString>("dof");
    QTest::addColumn<QString>("version");
    QTest::newRow("no file") << QString() << "Velmar 4.0.0.227";
    QTest::newRow("file with a version") << "[Version Info Keys]\nFileVersion=4.1.0.5\n" << "Velmar 4.1.0.5";
    QTest::newRow("file without the key") << "[Version Info]\nOther=1\n" << "Velmar 4.0.0.227";
}

void TestDialogs::aboutVersion()
{
    QFETCH(QString, dof);
    // An empty dof writes no file at all, a different case from a file that lacks the key.
    if (!dof.isEmpty()) {
        QFile f(p->path(QStringLiteral("Velmar.dof")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dof.toUtf8());
    }
    p->start();
    QTEST(frmAbout->lbVer->text(), "version");
    QCOMPARE(frmAbout->windowTitle(), QStringLiteral("О программе... "));
}

VELMAR_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
