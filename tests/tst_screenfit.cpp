/*
 * Checks that the main window and the device link window fit small logical screens and that their
 * lists still show at least four whole rows. For each data row, fitsScreen writes a screen
 * description, starts this same executable with the platform, scale and stored height in its
 * environment, and judges the child by its exit code and output. onScreen, in the child, gathers
 * its complaints in one list and fails once at the end, so a single run reports them together. The
 * variable named by childMark tells the two processes apart, and each of the two cases skips in
 * the other's process.
 */
#include "Connect_ref.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QtTest>

// The main window and the device link window on a small screen at a large scale.
// Qt takes the scale when it starts, so each screen runs in a child process of its
// own: the test runs itself with the screen and the scale, and the child's case
// `onScreen` does the checks.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fitsScreen_data();
    void fitsScreen();
    void onScreen();

private:
    // Set only in the child, where init makes a fresh one before a case and cleanup destroys it;
    // in the parent it stays null.
    std::unique_ptr<ScratchProgram> p;
};

namespace {

// Only whether this variable is set matters; its value is not read.
const char *const childMark = "VELMAR_SCREEN_CHILD";

// The rows a list shows whole, below its captions.
int rowsShown(const DbGrid *grid)
{
    const int row = grid->verticalHeader()->defaultSectionSize();
    // Integer division drops a row that is cut off: a viewport 95 pixels high with rows of 24
    // gives 3.
    return grid->viewport()->height() / row;
}

// Gives an empty string when inner lies within the screen, shared edges included, so a caller can
// add the result to its list without testing it first.
QString outside(const char *what, const QRect &inner, const QRect &screen)
{
    return screen.contains(inner) ? QString()
                                  : QStringLiteral("%1 %2,%3 %4x%5 is not inside the screen's %6x%7")
                                        .arg(QLatin1String(what))
                                        .arg(inner.x())
                                        .arg(inner.y())
                                        .arg(inner.width())
                                        .arg(inner.height())
                                        .arg(screen.width())
                                        .arg(screen.height());
}

} // namespace

void TestScreenFit::init()
{
    if (qEnvironmentVariableIsSet(childMark))
        p = std::make_unique<ScratchProgram>();
}

void TestScreenFit::cleanup()
{
    p.reset();
}

void TestScreenFit::fitsScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("tableHeight"); // stored in the settings; empty: none stored
    // The scale divides the screen into logical pixels: 1280x800 at 1.5 is about 853x533, and at 2
    // it is 640x400.
    QTest::newRow("1280x800 at 150 %, a stored height taller than the screen") << QSize(1280, 800) << "1.5" << "400";
    QTest::newRow("1280x800 at 150 %") << QSize(1280, 800) << "1.5" << "";
    QTest::newRow("1280x800 at 200 %") << QSize(1280, 800) << "2" << "";
    QTest::newRow("1920x1080 at 100 %") << QSize(1920, 1080) << "1" << "400";
}

void TestScreenFit::fitsScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(QString, tableHeight);
    if (qEnvironmentVariableIsSet(childMark))
        QSKIP("the child runs only onScreen");
    // Lives until the end of the function, so the file is still there whenever the child reads it.
    QTemporaryFile config(QDir::temp().filePath(QStringLiteral("screen-XXXXXX.json")));
    QVERIFY(config.open());
    // Equal logicalDpi and logicalBaseDpi add no scaling of their own, which leaves
    // QT_SCALE_FACTOR as the one source of scale.
    config.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                     .arg(screen.width())
                     .arg(screen.height())
                     .toUtf8());
    // Closing flushes the text for the child to read; the file is removed only when the object is
    // destroyed.
    config.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMark), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    // Set even when the row has no height, so that a value inherited from the caller's environment
    // cannot reach the child.
    env.insert(QStringLiteral("VELMAR_TABLE_HEIGHT"), tableHeight);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A test function's name as argument makes Qt Test run that one alone.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("onScreen")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // The child's merged output serves as the failure message, so its complaints appear in the
    // parent's report.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // The exit code is not enough, because a skipped onScreen ends with 0 as well; the PASS line
    // shows that the checks ran.
    QVERIFY2(output.contains("PASS   : TestScreenFit::onScreen()"), output.constData());
}

void TestScreenFit::onScreen()
{
    if (!qEnvironmentVariableIsSet(childMark))
        QSKIP("run by fitsScreen on a screen of its own");
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra-2 ver.2"));
    const QString tableHeight = qEnvironmentVariable("VELMAR_TABLE_HEIGHT");
    // The trace and the settings name the same type and are both in place before start().
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra-2 ver.2\n")
                     + (tableHeight.isEmpty() ? QString() : QStringLiteral("Table_Height=%1\n").arg(tableHeight)));
    p->start();
    // As the program starts.
    Form1->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Gives the event loop time to deliver pending resize and layout events before anything is
    // measured.
    QTest::qWait(50);
    // In logical pixels, the unit of widget geometry, so the rectangles compare directly.
    const QRect screen = Form1->screen()->availableGeometry();
    qInfo("screen %dx%d, window %dx%d, minimum %dx%d", screen.width(), screen.height(), Form1->frameGeometry().width(),
          Form1->frameGeometry().height(), Form1->minimumSize().width(), Form1->minimumSize().height());
    QStringList faults;
    faults << outside("the main window", Form1->frameGeometry(), screen);
    QStatusBar *status = Form1->statusBar();
    faults << outside("the status bar", QRect(status->mapToGlobal(QPoint(0, 0)), status->size()), screen);
    for (const char *name : {"DBGridEh1", "DBGridEh3"}) {
        DbGrid *list = mainChild<DbGrid>(QLatin1String(name));
        qInfo("%s shows %d rows", name, rowsShown(list));
        // Where even the least of each panel does not fit, the work area scrolls to it.
        for (QWidget *up = list->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                // ensureVisible takes a point in the content widget and margins around it. The
                // centre with half the size as margins asks for the whole list: one of 300x200 at
                // 10,20 gives the point 159,119 and the margins 150 and 100.
                const QRect placed(list->mapTo(area->widget(), QPoint(0, 0)), list->size());
                area->ensureVisible(placed.center().x(), placed.center().y(), placed.width() / 2, placed.height() / 2);
            }
        // The position is read after the scrolling, which moves the list on the screen.
        faults << outside(name, QRect(list->mapToGlobal(QPoint(0, 0)), list->size()), screen);
        if (rowsShown(list) < 4)
            faults << QStringLiteral("%1 shows %2 rows").arg(QLatin1String(name)).arg(rowsShown(list));
    }

    // The search box above the database list takes its room from the charts.
    mainChild<QAction>("mnSearch")->trigger();
    QTest::qWait(50);
    if (rowsShown(mainChild<DbGrid>("DBGridEh1")) < 4)
        faults << QStringLiteral("below the search box the list shows %1 rows").arg(rowsShown(mainChild<DbGrid>("DBGridEh1")));
    faults << outside("the status bar under the search box", QRect(status->mapToGlobal(QPoint(0, 0)), status->size()),
                      screen);
    // Squeezed below its least, a panel's controls would be drawn over each other.
    for (const char *name : {"Panel_picture", "Panel_master_table", "Panel2"}) {
        auto *panel = mainChild<QWidget>(QLatin1String(name));
        if (panel->height() < panel->minimumSizeHint().height())
            faults << QStringLiteral("%1 is %2 pixels high of the %3 it needs")
                          .arg(QLatin1String(name))
                          .arg(panel->height())
                          .arg(panel->minimumSizeHint().height());
    }

    // The device link window as it opens, hidden again before the event loop would
    // start its exchange with the instrument.
    Form2->setAttribute(Qt::WA_DontShowOnScreen);
    // With the attribute set, the widgets count as visible and are laid out, though no window
    // appears.
    Form2->show();
    const QRect link = Form2->frameGeometry();
    QStringList linkLists;
    // isVisible holds only while the window is shown, so the lists are measured before hide().
    for (DbGrid *list : Form2->findChildren<DbGrid *>())
        if (list->isVisible() && rowsShown(list) < 4)
            linkLists << QStringLiteral("%1 shows %2 rows").arg(list->objectName()).arg(rowsShown(list));
    const QSize linkMinimum = Form2->layout()->totalMinimumSize();
    Form2->hide();
    qInfo("link window %dx%d, its layout at least %dx%d", link.width(), link.height(), linkMinimum.width(),
          linkMinimum.height());
    faults << outside("the link window", link, screen) << linkLists;
    // Where the screen has room, the windows keep the sizes they were laid out for.
    if (screen.width() >= 1000 && screen.height() >= 700) {
        // Of the data rows only 1920x1080 at scale 1 gets here.
        QCOMPARE(Form1->minimumSize(), QSize(800, 600));
        QCOMPARE(Form2->size(), QSize(792, 573));
    }
    if (linkMinimum.width() > link.width() || linkMinimum.height() > link.height())
        faults << QStringLiteral("the link window's layout needs %1x%2").arg(linkMinimum.width()).arg(linkMinimum.height());
    // Each passed check left an empty string, so without this the list would not be empty even on
    // success.
    faults.removeAll(QString());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

VELMAR_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
