/*
 * Starts the whole program on a scratch folder and reads its windows through Qt's accessibility
 * interfaces, as a screen reader would. Each check that needs the program calls start(), which
 * fills the databases with known traces and shows the main window; the global window pointers and
 * mainChild() are used only after that. Expected names and descriptions are compared with what
 * accessibleText() returns, and the list is walked through its table interface. The last check
 * needs no window: it passes a hand-filled summary to the function that words a chart's
 * description.
 */
#include "Chart.h"
#include "Contrast.h"
#include "ChartDescription.h"
#include "Connect_ref.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "Frm_import.h"
#include "MainWindow.h"
#include "ScratchProgram.h"
#include "ServerArchiveDialog.h"
#include "Velmar21.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

// What a screen reader finds in the windows: a name for every control, the charts'
// descriptions, and only the columns a list shows; and readouts that read clearly.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyControlNamed_data();
    void everyControlNamed();
    void boxesNamedByTheirCaptions_data();
    void boxesNamedByTheirCaptions();
    void readoutsReadAsReadOnly_data();
    void readoutsReadAsReadOnly();
    void chartsDescribeWhatTheyShow();
    void hiddenColumnsLeftOut();
    void chartDescription_data();
    void chartDescription();

private:
    // Runs the program on two traces and one comparison trace; called first in the tests that look
    // at windows.
    void start();
    // Made anew by init() and destroyed by cleanup(), so no test or data row sees cursors,
    // settings or traces left by another.
    std::unique_ptr<ScratchProgram> p;
};

namespace {

// Maps a data row's text to the program's global window. Any name not listed gives frmComm, so a
// new window needs its own branch here. Call it after start().
QWidget *windowNamed(const QString &name)
{
    if (name == QLatin1String("Form1"))
        return Form1;
    if (name == QLatin1String("Form2"))
        return Form2;
    if (name == QLatin1String("frmChkDev"))
        return frmChkDev;
    if (name == QLatin1String("frmImport"))
        return frmImport;
    return frmComm;
}

// A list's headers, scroll bars and editors are parts of the list's own tree.
bool isControl(const QWidget *w)
{
    // The walk begins at the parent, so the list itself still counts as a control while everything
    // inside it is left out.
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(up))
            return false;
    return qobject_cast<const QProgressBar *>(w) || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || dynamic_cast<const Chart *>(w);
}

// Gives an empty string both when the widget has no accessible interface and when its text is only
// blanks, so a caller's isEmpty() check catches either case.
QString accessibleText(QWidget *w, QAccessible::Text kind)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(kind).trimmed() : QString();
}

} // namespace

void TestAccessibility::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestAccessibility::cleanup()
{
    p.reset();
}

void TestAccessibility::start()
{
    // The first trace has a name of its own; the second has no MEMO and is described as "trace 2",
    // which lets a test tell the two apart after a move.
    p->startWithTraces(QStringLiteral("Kostra-2 ver.2"),
                       {{{QStringLiteral("MEMO"), QStringLiteral("Линия 4, жила 2")}}, {}},
                       {{{QStringLiteral("MEMO"), QStringLiteral("Линия 4, жила 1")}}});
    Form1->show();
    // Cell rectangles and visibility are read later, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestAccessibility::everyControlNamed_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("events"); // the events table shown ("Вид" → "События")
    QTest::newRow("main window") << "Form1" << false;
    QTest::newRow("main window, events shown") << "Form1" << true;
    QTest::newRow("device link") << "Form2" << false;
    QTest::newRow("link settings") << "frmChkDev" << false;
    QTest::newRow("import") << "frmImport" << false;
    QTest::newRow("exchange") << "frmComm" << false;
    QTest::newRow("server archive") << "ServerArchiveDialog" << false;
}

void TestAccessibility::everyControlNamed()
{
    QFETCH(QString, window);
    QFETCH(bool, events);
    start();
    if (events)
        mainChild<QAction>("mnEvents")->trigger();
    // The dialogs are not opened: an open link window or exchange starts talking to an
    // instrument. A control counts when it shows once its window does.
    // The server archive's dialog is made when its command runs.
    std::unique_ptr<ServerArchiveDialog> serverDialog;
    // An empty place is enough, as only the controls are looked at. The dialog is a child of
    // Form1, but the pointer deletes it at the end of this function, before cleanup() takes the
    // program down.
    if (window == QLatin1String("ServerArchiveDialog"))
        serverDialog = std::make_unique<ServerArchiveDialog>(ServerPlace{}, Form1);
    QWidget *top = serverDialog ? serverDialog.get() : windowNamed(window);
    QStringList unnamed;
    int controls = 0;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // findChildren() also returns the contents of dialogs parented to this window; the
        // window() test drops those. isVisibleTo() asks whether a widget would show if `top` did,
        // so it works for windows that were never opened.
        if (w->window() != top || !w->isVisibleTo(top) || !isControl(w))
            continue;
        ++controls;
        if (accessibleText(w, QAccessible::Name).isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(), QLatin1String(w->metaObject()->className()));
    }
    // Without a minimum, a window in which no control was found would pass with an empty list of
    // unnamed ones.
    QVERIFY(controls >= 3);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TestAccessibility::boxesNamedByTheirCaptions_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("K1") << "Edit_k1" << "K1";
    // The expected caption is spelled with a Cyrillic К, unlike the Latin K of the row above; the
    // comparison is exact, so the two letters are not interchangeable.
    QTest::newRow("K2") << "Edit_k2" << "К2";
    QTest::newRow("L") << "Edit_l" << "L";
    QTest::newRow("КУ") << "Edit_ku" << "КУ";
    QTest::newRow("shift") << "Edit_sdvig" << "Смещение графика";
}

void TestAccessibility::boxesNamedByTheirCaptions()
{
    QFETCH(QString, box);
    QFETCH(QString, name);
    start();
    QCOMPARE(accessibleText(mainChild<QLineEdit>(box), QAccessible::Name), name);
}

void TestAccessibility::readoutsReadAsReadOnly_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("L") << "Edit_l";
    QTest::newRow("КУ") << "Edit_ku";
    QTest::newRow("shift") << "Edit_sdvig";
}

// Nobody types into them, and they say so without the faint text of a disabled box.
void TestAccessibility::readoutsReadAsReadOnly()
{
    QFETCH(QString, box);
    start();
    auto *readout = mainChild<QLineEdit>(box);
    QVERIFY(readout->isEnabled());
    QVERIFY(readout->isReadOnly());
    const QPalette &colours = readout->palette();
    // Both colours are taken from the Active group by name, so the result does not depend on
    // whether the window has the focus.
    const double contrast = ContrastRatio(colours.color(QPalette::Active, QPalette::Text),
                                          colours.color(QPalette::Active, QPalette::Base));
    QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    // Not the white of a box that takes typing.
    QVERIFY(colours.color(QPalette::Base) != mainChild<QLineEdit>("Edit_search")->palette().color(QPalette::Base));
}

void TestAccessibility::chartsDescribeWhatTheyShow()
{
    start();
    Chart *main = Form1->mainChart();
    QCOMPARE(accessibleText(main, QAccessible::Name), QStringLiteral("График рефлектограммы"));
    const QString first = accessibleText(main, QAccessible::Description);
    QVERIFY2(first.startsWith(QStringLiteral("Рефлектограмма «Линия 4, жила 2»; сравнение: «Линия 4, жила 1»; курсор K1 ")),
             qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("; расстояние от ")), qPrintable(first));
    // The cursors belong to the main chart's description only.
    QVERIFY(!accessibleText(Form1->overviewChart(), QAccessible::Description).contains(QStringLiteral("курсор")));

    // A move to another trace redraws, and the description follows; so does a cursor step.
    DataModule1->t_master.next();
    Form1->RedrawTraces(1);
    QVERIFY(accessibleText(main, QAccessible::Description).startsWith(QStringLiteral("Рефлектограмма «trace 2»")));
    const QString before = accessibleText(main, QAccessible::Description);
    // The new position is counted from K1's present one, so the cursor really moves and the text
    // has to change. The reading is trimmed before the comparison because the description carries
    // it without padding.
    Form1->placeCursor(false, Form1->displayState().posK1 + 20);
    QVERIFY(accessibleText(main, QAccessible::Description) != before);
    QVERIFY(accessibleText(main, QAccessible::Description)
                .contains(QStringLiteral("курсор K1 %1 м").arg(Form1->displayState().readingK1.text().trimmed())));
}

void TestAccessibility::hiddenColumnsLeftOut()
{
    start();
    DbGrid *grid = mainChild<DbGrid>("DBGridEh1");
    int shown = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        shown += grid->isColumnHidden(c) ? 0 : 1;
    // At least one column must be hidden, or the counts below would agree even if hidden columns
    // were exposed.
    QVERIFY(shown < grid->model()->columnCount());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(iface && iface->tableInterface());
    QAccessibleTableInterface *table = iface->tableInterface();
    QCOMPARE(table->columnCount(), shown);
    // Every cell the tree holds lies in a column on screen, under a caption.
    for (int c = 0; c < table->columnCount(); ++c) {
        QAccessibleInterface *cell = table->cellAt(0, c);
        QVERIFY(cell);
        QVERIFY(!cell->rect().isEmpty());
        QVERIFY(!table->columnDescription(c).isEmpty());
    }
    // Column numbers in the accessible table count shown columns only, so 3 is the fourth column
    // on screen, whatever its index in the model.
    QCOMPARE(table->columnDescription(3), QStringLiteral("имя рефлектограммы"));
    QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("Линия 4, жила 2"));
    QVERIFY(table->cellAt(0, 0)->state().checkable);
    // The children are the cells alone, row by row, with no headers among them. If 10 columns were
    // shown, the two traces would give 20 children, and the cell in row 1, column 3 would be child
    // 13.
    QCOMPARE(iface->childCount(), table->rowCount() * shown);
    QCOMPARE(iface->indexOfChild(table->cellAt(1, 3)), shown + 3);
}

void TestAccessibility::chartDescription_data()
{
    QTest::addColumn<bool>("currentShown");
    QTest::addColumn<QStringList>("comparison");
    QTest::addColumn<bool>("withCursors");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("expected");
    const double infinite = std::numeric_limits<double>::infinity();
    QTest::newRow("main chart") << true << QStringList{"Линия 1"} << true << 250.0
                                << "Рефлектограмма «Линия 4»; сравнение: «Линия 1»; курсор K1 12,50 м, курсор K2 40,00 м; "
                                   "расстояние от 0,00 до 250,00 м";
    QTest::newRow("overview, no comparison") << true << QStringList() << false << 500.0
                                             << "Рефлектограмма «Линия 4»; расстояние от 0,00 до 500,00 м";
    // Stands for a chart whose axis has no finite range yet; the description must then leave out
    // the distances altogether.
    QTest::newRow("nothing drawn yet") << false << QStringList() << false << infinite << "Рефлектограмма не выбрана";
}

void TestAccessibility::chartDescription()
{
    QFETCH(bool, currentShown);
    QFETCH(QStringList, comparison);
    QFETCH(bool, withCursors);
    QFETCH(double, upper);
    QFETCH(QString, expected);
    Plot::ChartSummary summary;
    // The blanks around the name and before the readings are deliberate: the expected texts have
    // none. Name and readings are filled in for every row, so only currentShown and withCursors
    // decide whether they appear.
    summary.current = QStringLiteral(" Линия 4 ");
    summary.currentShown = currentShown;
    summary.comparison = comparison;
    summary.readingK1 = QStringLiteral("  12,50");
    summary.readingK2 = QStringLiteral("  40,00");
    // A finite upper end gives a range from 0, such as 0 to 250; the infinite one gives minus
    // infinity to infinity.
    summary.range = {std::isfinite(upper) ? 0.0 : -upper, upper};
    QCOMPARE(Plot::ChartDescription(summary, withCursors), expected);
}

// The macro's main() creates the Application before the test object, so widgets can be made in any
// test.
VELMAR_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
