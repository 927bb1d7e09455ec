#include "Connect_ref.h"
#include "Dmodule.h"
#include "EmulatorLink.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "MainWindow.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Every task by keyboard: each window's Tab order, the keys of the main window's left
// column, the Delete key and its undo, and the whole work of a day with keys alone.
// Keys go where a user's go: to the widget that has the focus.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabOrder_data();
    void tabOrder();
    void leftColumnKeys_data();
    void leftColumnKeys();
    void deleteKeyAndUndo();
    void renameByKeys();
    void wholeTaskByKeys();

private:
    void start();
    // Opens `window` as its command does, runs `inside` once the focus is in it, then
    // closes it; "main" is the main window itself.
    // `open`: the keys that open it, in place of its command.
    void inWindow(const QString &window, const std::function<void()> &inside, const std::function<void()> &open = {});

    std::unique_ptr<ScratchProgram> p;
    std::unique_ptr<EmulatorLink> emulator;
    int exchangesEnded = 0;
};

namespace {

constexpr int kKostra2 = 4; // "Kostra-2 ver.2", the type index the emulator plays

// A control as the tables name it: its object name, or for an unnamed one (a
// navigator's or the print preview's button) its parent's name and its hint, or its
// class where it has none.
QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("<none>");
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QString parent = w->parentWidget() ? w->parentWidget()->objectName() : QString();
    return parent + QLatin1Char(':') + (w->toolTip().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->toolTip());
}

QWidget *focus()
{
    // The offscreen platform activates no window when the dialog over it closes, as a
    // window system does: the window below is activated here.
    if (!QApplication::activeWindow()) {
        QWidget *top = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : Form1;
        top->activateWindow();
        if (!QTest::qWaitForWindowActive(top))
            qWarning("%s is not activated", qPrintable(top->objectName()));
    }
    return QApplication::focusWidget();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focus(), key, modifiers);
}

// Opens the menu of the main window's menu bar whose Alt key is `letter` and chooses
// `entry` with the arrow keys and Enter.
void chooseInMenu(QChar letter, QAction *entry)
{
    QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key(letter.toUpper().unicode()), QString(letter), Qt::AltModifier);
    QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    for (int i = 0; i < 20 && menu->activeAction() != entry; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), entry);
    QTest::keyClick(menu, Qt::Key_Return);
}

// The controls that Tab, or Shift+Tab, visits from the focus, `count` presses.
QStringList tabWalk(int count, bool back = false)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        visited << nameOf(focus());
    }
    return visited;
}

// Tab until the control `name` has the focus; false when a whole round missed it.
bool tabTo(const QString &name)
{
    for (int i = 0; i < 80 && nameOf(focus()) != name; ++i)
        press(Qt::Key_Tab);
    return nameOf(focus()) == name;
}

QString text(const char *name)
{
    return mainChild<QLineEdit>(QLatin1String(name))->text();
}

} // namespace

void TestKeyboard::init()
{
    p = std::make_unique<ScratchProgram>();
    exchangesEnded = 0;
}

void TestKeyboard::cleanup()
{
    p.reset();
    emulator.reset();
}

// Three Kostra-2 traces of 960 m and two velocity factors, the instrument emulator on COM1.
void TestKeyboard::start()
{
    for (int id = 1; id <= 3; ++id)
        ScratchProgram::addTrace(p->defaultDb(), id, QStringLiteral("Kostra-2 ver.2"),
                                 {{QStringLiteral("SCALE"), 960}, {QStringLiteral("MEMO"), QStringLiteral("трасса %1").arg(id)}});
    ScratchProgram::execSql(p->path(QStringLiteral("Data/vlm40_list.mdb")),
                            QStringLiteral("INSERT INTO list_ku (name_ku, value_ku, picture) VALUES "
                                           "('АСБ', 1.5, 0), ('ТПП', 1.8, 0)"));
    emulator = std::make_unique<EmulatorLink>(kKostra2, QStringList{QStringLiteral("--unpaced")});
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra-2 ver.2\nK1=20,00\nK2=400,00\n") + emulator->settings());
    p->start();
    frmChkDev->chbShow->setChecked(false);
    frmComm->setTimings({20, 40, 1000, 3000});
    connect(frmComm, &QDialog::finished, this, [this] { ++exchangesEnded; });
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestKeyboard::inWindow(const QString &window, const std::function<void()> &inside, const std::function<void()> &open)
{
    if (window == QLatin1String("main")) {
        inside();
        return;
    }
    bool ran = false;
    QElapsedTimer waited;
    waited.start();
    std::function<void()> poll = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The link window is settled once its own reading of the lists has ended.
        const bool link = window == QLatin1String("link window");
        const bool settled = modal && focus() && modal->isAncestorOf(focus())
            && (!link || (modal == Form2 && exchangesEnded > 0));
        if (settled) {
            ran = true;
            inside();
            if (QApplication::activeModalWidget() == modal)
                static_cast<QDialog *>(modal)->reject();
            return;
        }
        if (waited.elapsed() > 30000 && modal) { // a hung window fails the test, not the run
            static_cast<QDialog *>(modal)->reject();
            return;
        }
        QTimer::singleShot(10, poll);
    };
    QTimer::singleShot(0, poll);
    if (open)
        open();
    else if (window == QLatin1String("link window"))
        Form1->bConnectClick();
    else if (window == QLatin1String("link settings"))
        Form1->mnOptionsClick();
    else if (window == QLatin1String("import"))
        Form1->btImportClick();
    else if (window == QLatin1String("print preview"))
        Form1->btPrintClick();
    else if (window == QLatin1String("name editor"))
        press(Qt::Key_F2);
    QVERIFY2(ran, qPrintable(window));
}

void TestKeyboard::tabOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("opening"); // the control that has the focus when it opens
    QTest::addColumn<QStringList>("order");

    // The focus starts in the database list; Tab goes on below it, then from the top:
    // the tool bar, the comparison list, the left column, the chart.
    QTest::newRow("main window") << "main" << "DBGridEh1"
                                 << QStringList{"DBGridEh1",
                                                "SpeedButton_inc_ref_master",
                                                "SpeedButton_del_ref_master",
                                                "DBNavigator1:Следующая рефлектограмма в БД",
                                                "DBNavigator1:Последняя рефлектограмма в БД",
                                                "btOpen",
                                                "btPrint",
                                                "btImport",
                                                "btConnect",
                                                "btAproks",
                                                "btScreen",
                                                "ComboBox_type",
                                                "DBGridEh2",
                                                "SpeedButton_del_ref_picture",
                                                "SpeedButton_k1_dec",
                                                "SpeedButton_k1_inc",
                                                "SpeedButton_k2_dec",
                                                "SpeedButton_k2_inc",
                                                "SpeedButton_l1",
                                                "SpeedButton_l2",
                                                "SpeedButton_ku_dec",
                                                "SpeedButton_ku_inc",
                                                "SpeedButton_sdvig_dec",
                                                "SpeedButton_sdvig_inc",
                                                "SpeedButton_zoom_dec",
                                                "SpeedButton_zoom_inc",
                                                "Button_zoom",
                                                "DBGridEh3",
                                                "DBNavigator3:Следующий КУ",
                                                "DBNavigator3:Последний КУ",
                                                "DBNavigator3:Добавить КУ",
                                                "DBNavigator3:Удалить КУ",
                                                "SpeedButton3",
                                                "TDBChart1"};
    // The focus starts in the instrument's list of traces; each navigator comes before
    // the list it moves, as it stands above it.
    QTest::newRow("link window") << "link window" << "DBGridEhList"
                                 << QStringList{"DBGridEhList",
                                                "SpeedButton1",
                                                "SpeedButtonCom",
                                                "ComboBox_type2",
                                                "SpeedButton3",
                                                "DBNavigator3:Следующий КУ",
                                                "DBNavigator3:Последний КУ",
                                                "DBNavigator3:Добавить КУ",
                                                "DBNavigator3:Удалить КУ",
                                                "DBGridEh1",
                                                "DBNavigator2:Следующая рефлектограмма",
                                                "DBNavigator2:Последняя рефлектограмма",
                                                "DBGridEhConnect",
                                                "SpeedButton9",
                                                "SpeedButton5",
                                                "SpeedButton2",
                                                "DBNavigator4:Первый КУ",
                                                "DBNavigator4:Предыдущий КУ",
                                                "DBGridEh2",
                                                "DBNavigator1:Первая рефлектограмма",
                                                "DBNavigator1:Предыдущая рефлектограмма"};
    QTest::newRow("link settings") << "link settings" << "cb_PortNum"
                                   << QStringList{"cb_PortNum", "cbDevType", "btType", "chbShow", "btOK", "BitBtn1"};
    // Until a file is chosen, only its choice and the close are enabled.
    QTest::newRow("import") << "import" << "btFile" << QStringList{"btFile", "BitBtn1"};
    // From the page, Shift+Tab reaches "Печать" at once.
    QTest::newRow("print preview") << "print preview" << ":QPrintPreviewWidget"
                                   << QStringList{":GraphicsView",
                                                  ":По ширине",
                                                  ":На всю страницу",
                                                  ":QComboBox",
                                                  ":Уменьшить",
                                                  ":Увеличить",
                                                  ":Книжная",
                                                  ":Альбомная",
                                                  ":LineEdit",
                                                  ":Показать одну страницу",
                                                  ":Показать титульные страницы",
                                                  ":Показать обзор всех страниц",
                                                  ":Параметры страницы",
                                                  ":Печать"};
}

// Tab visits every enabled control of the window once, in the order of the table,
// and comes round to the first; Shift+Tab goes the same way back.
void TestKeyboard::tabOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    QFETCH(QString, opening);
    start();
    inWindow(window, [&] {
        QCOMPARE(nameOf(focus()), opening);
        QVERIFY(tabTo(order.first()));
        QCOMPARE(tabWalk(int(order.size())), order.mid(1) + order.mid(0, 1));
        QStringList back = order;
        std::reverse(back.begin(), back.end());
        QCOMPARE(tabWalk(int(order.size()), true), back);
    });
}

void TestKeyboard::leftColumnKeys_data()
{
    QTest::addColumn<QString>("focused"); // the control the keys go to
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");

    using K = QKeyCombination;
    const auto ctrl = [](Qt::Key key) { return K(Qt::ControlModifier, key); };
    // Wherever the focus is: here in the database list.
    QTest::newRow("КУ up") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_Up), ctrl(Qt::Key_Up)} << "Edit_ku" << "1,502";
    QTest::newRow("КУ down") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_Down)} << "Edit_ku" << "1,499";
    QTest::newRow("shift up") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_PageUp), ctrl(Qt::Key_PageUp)} << "Edit_sdvig" << "2";
    QTest::newRow("shift down") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_PageDown)} << "Edit_sdvig" << "-1";
    QTest::newRow("zoom in") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)} << "Button_zoom" << "4";
    QTest::newRow("zoom out") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_Equal), ctrl(Qt::Key_Minus)} << "Button_zoom" << "1";
    QTest::newRow("zoom reset") << "DBGridEh1" << QList<K>{ctrl(Qt::Key_Equal), ctrl(Qt::Key_0)} << "Button_zoom" << "1";
    QTest::newRow("КУ from the list") << "DBGridEh3" << QList<K>{K(Qt::Key_Down), ctrl(Qt::Key_K)} << "Edit_ku" << "1,800";
    // The chart steps the active cursor, chosen by key: 4 m a point, ten with Shift.
    QTest::newRow("K1 on the chart") << "TDBChart1" << QList<K>{K(Qt::Key_Right), K(Qt::Key_Right)} << "Edit_k1" << "28,00";
    QTest::newRow("K2 on the chart") << "TDBChart1"
                                     << QList<K>{ctrl(Qt::Key_2), K(Qt::ShiftModifier, Qt::Key_Left)} << "Edit_k2" << "360,00";
    QTest::newRow("K2 back to K1") << "TDBChart1" << QList<K>{ctrl(Qt::Key_2), ctrl(Qt::Key_1), K(Qt::Key_Left)}
                                   << "Edit_k1" << "16,00";
    // A focused arrow button steps once a press, its cursor made the active one.
    QTest::newRow("K2 arrow by Space") << "SpeedButton_k2_inc" << QList<K>{K(Qt::Key_Space), K(Qt::Key_Space)}
                                       << "Edit_k2" << "408,00";
    QTest::newRow("КУ arrow by Enter") << "SpeedButton_ku_dec" << QList<K>{K(Qt::Key_Return)} << "Edit_ku" << "1,499";
    QTest::newRow("zoom button by Space") << "Button_zoom" << QList<K>{ctrl(Qt::Key_Plus), K(Qt::Key_Space)}
                                          << "Button_zoom" << "1";
}

// Each key of the left column does what its button does.
void TestKeyboard::leftColumnKeys()
{
    QFETCH(QString, focused);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    start();
    QVERIFY(tabTo(focused));
    for (const QKeyCombination key : keys)
        press(key.key(), key.keyboardModifiers());
    const QWidget *target = mainChild<QWidget>(box);
    if (auto *button = qobject_cast<const QPushButton *>(target))
        QCOMPARE(button->text(), shown);
    else
        QCOMPARE(static_cast<const QLineEdit *>(target)->text(), shown);
    QCOMPARE(nameOf(focus()), focused);
}

// A stray Delete in the database list, where the focus starts, deletes the current
// trace without a question; Ctrl+Z puts it back, as it was and where it was.
void TestKeyboard::deleteKeyAndUndo()
{
    start();
    QAction *undo = mainChild<QAction>("mnUndoDelete");
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(nameOf(focus()), QStringLiteral("DBGridEh1"));
    press(Qt::Key_Down);
    press(Qt::Key_Delete);
    QVERIFY(p->responder.shown.isEmpty());
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 2);
    QVERIFY(undo->isEnabled());
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 3);
    QCOMPARE(DataModule1->t_master.asString(QStringLiteral("MEMO")), QStringLiteral("трасса 2"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(p->responder.shown.isEmpty());
}

// F2 in the database list opens the name editor on the current trace's name, as a
// double click does; Enter stores what was typed.
void TestKeyboard::renameByKeys()
{
    start();
    press(Qt::Key_Down);
    inWindow(QStringLiteral("name editor"), [] {
        QCOMPARE(nameOf(focus()), QStringLiteral("edName"));
        QCOMPARE(static_cast<QLineEdit *>(focus())->selectedText(), QStringLiteral("трасса 2"));
        QTest::keyClicks(focus(), "Kabel 7");
        press(Qt::Key_Return);
    });
    QCOMPARE(DataModule1->t_master.asString(QStringLiteral("MEMO")), QStringLiteral("Kabel 7"));
    QCOMPARE(DataModule1->t_master.asInteger(QStringLiteral("REC_ID")), 2);
}

// The work of a day, keys only, each to the control that has the focus: choose a
// trace and tick it into the comparison set, move both cursors, take a velocity
// factor from the list, read a trace from the instrument in the link window and store
// it, and save the report as PDF. The menus open by their Alt keys.
void TestKeyboard::wholeTaskByKeys()
{
    start();
    QCOMPARE(nameOf(focus()), QStringLiteral("DBGridEh1"));
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    QVERIFY(tabTo(QStringLiteral("SpeedButton_inc_ref_master")));
    press(Qt::Key_Space);
    QCOMPARE(DataModule1->t_picture.recordCount(), 1);
    QCOMPARE(DataModule1->t_picture.asString(QStringLiteral("MEMO")), QStringLiteral("трасса 2"));

    QVERIFY(tabTo(QStringLiteral("TDBChart1")));
    press(Qt::Key_Right);
    press(Qt::Key_2, Qt::ControlModifier);
    press(Qt::Key_Left);
    QCOMPARE(text("Edit_k1"), QStringLiteral("24,00"));
    QCOMPARE(text("Edit_k2"), QStringLiteral("396,00"));

    QVERIFY(tabTo(QStringLiteral("DBGridEh3")));
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(text("Edit_ku"), QStringLiteral("1,800"));

    // "Прибор" → "Связь...": the link window reads the instrument's lists as it opens.
    const int storedBefore = ScratchProgram::traceCount(p->defaultDb());
    bool read = false;
    const auto openByKeys = [] { chooseInMenu(QChar(0x43F), mainChild<QAction>("mnConnect")); }; // Alt+П
    inWindow(QStringLiteral("link window"), [&] {
        QVERIFY(tabTo(QStringLiteral("DBGridEhList")));
        press(Qt::Key_Space);
        QVERIFY(tabTo(QStringLiteral("SpeedButton2")));
        const int before = exchangesEnded;
        press(Qt::Key_Space); // the exchange dialog runs, and ends itself
        read = exchangesEnded == before + 1;
        QVERIFY(tabTo(QStringLiteral("SpeedButton3")));
        press(Qt::Key_Space);
    }, openByKeys);
    QVERIFY(read);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), storedBefore + 1);

    // "Файл" → "Сохранить отчёт в PDF...".
    const QString pdf = p->path(QStringLiteral("отчет.pdf"));
    p->responder.saves.push_back({pdf, 0});
    chooseInMenu(QChar(0x444), mainChild<QAction>("mnSavePdf")); // Alt+Ф
    QVERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY2(p->responder.shown.isEmpty(), qPrintable(p->responder.shown.value(0).text));
}

VELMAR_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
