/*
 * Clicks and presses keys in the main window and checks how the database list, the comparison list
 * and the factor list respond. startWith() fills both databases, starts the program, shows the
 * window and only then attaches a signal spy, so redraws() reports what happened after start-up.
 * tick() and clickRow() stand in for the user, and column() reads a whole field back as one
 * string. The seeded shifts tell where a value came from: database traces start at 11 and
 * comparison rows at 21, so 0, 5 and 10 are shifts the program assigned.
 */
#include "ArrowButton.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "Velmar21.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The main window's lists as a user drives them: clicks, keys and the buttons that
// move traces into and out of the comparison set.
class TestTraceLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addTickedTraces_data();
    void addTickedTraces();
    void removingRenumbersAndRecolours();
    void databaseListColours();
    void anyKeyRenumbers();
    void deleteKey_data();
    void deleteKey();
    void deleteTickedTraces();
    void clickUpdatesReadouts_data();
    void clickUpdatesReadouts();
    void nullShiftAndZoom_data();
    void nullShiftAndZoom();
    void takeVelocityFactor();
    void badFactorLeavesNextEditWorking();

private:
    void startWith(const QString &type, int traces, int comparisonRows);
    void tick(Dataset &d, int row);
    void clickRow(DbGrid *grid, int row, int column = 3);
    QString column(Dataset &d, const char *field);
    QString redraws() const;

    std::unique_ptr<ScratchProgram> p;
    // Holds the tracesRedrawn signals of Form1 since startWith() or the last clear(); null in a
    // test that starts the program by itself.
    std::unique_ptr<QSignalSpy> redrawSpy;
};

void TestTraceLists::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestTraceLists::cleanup()
{
    // The spy listens to Form1, so it goes before the program is torn down.
    redrawSpy.reset();
    p.reset();
}

void TestTraceLists::startWith(const QString &type, int traces, int comparisonRows)
{
    // Trace i gets the shift 10 + i and the zoom i, so trace 2 has 12 and 2. Both databases are
    // filled before start(), with the type that the settings then select.
    for (int i = 1; i <= traces; ++i)
        ScratchProgram::addTrace(p->defaultDb(), i, type,
                                 {{QStringLiteral("SDVIG"), 10 + i}, {QStringLiteral("ZOOM_L"), i}});
    // Comparison rows are named "row i", which tells them from copied traces, named "trace i".
    // Their zoom is 4 throughout, a value the first database trace does not have.
    for (int i = 1; i <= comparisonRows; ++i)
        ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), i, type,
                                 {{QStringLiteral("SDVIG"), 20 + i}, {QStringLiteral("MEMO"), QStringLiteral("row %1").arg(i)},
                                  {QStringLiteral("ZOOM_L"), 4}});
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    p->start();
    Form1->show();
    // Clicks, focus and grabbed pixels need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Attached last, so the redraws of start-up are not recorded.
    redrawSpy = std::make_unique<QSignalSpy>(Form1, &TForm1::tracesRedrawn);
}

// Ticks the row counted from 0 and leaves the dataset standing on it.
void TestTraceLists::tick(Dataset &d, int row)
{
    {
        // The guard covers only the walk to the row, so these moves do not count as a user's; its
        // block ends before the tick is set.
        ProgramMoves quiet(d);
        d.first();
        for (int i = 0; i < row; ++i)
            d.next();
    }
    DataModule1->setTicked(d, true);
}

// Clicks the middle of a cell. The event goes to the viewport, because that is the widget which
// takes an item view's mouse events and whose coordinates visualRect() uses.
void TestTraceLists::clickRow(DbGrid *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Joins one field of all rows with spaces, in list order, so three rows give for example "21 22
// 10". The text is what the dataset would show, not the raw value.
QString TestTraceLists::column(Dataset &d, const char *field)
{
    QStringList values;
    for (int row = 0; row < d.recordCount(); ++row)
        values << d.textAt(row, d.fieldIndex(QLatin1String(field)));
    return values.join(QLatin1Char(' '));
}

// Lists the first argument of each recorded signal, for example "1" or "1,2"; an empty string
// means that nothing was redrawn.
QString TestTraceLists::redraws() const
{
    QStringList modes;
    for (const QList<QVariant> &call : *redrawSpy)
        modes << call[0].toString();
    return modes.join(QLatin1Char(','));
}

void TestTraceLists::addTickedTraces_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("shifts");
    QTest::addColumn<QString>("ticksLeft");
    QTest::addColumn<bool>("fullMessage");

    // A copied trace gets its shift from its place in the set, 0, 5 or 10, and not from its own 11
    // to 14. Rows already there keep theirs, so a copy into the second place gives "21 5".
    QTest::newRow("into an empty set") << 0 << QList<int>{1} << "1" << "0" << "False False False False" << false;
    QTest::newRow("into one row") << 1 << QList<int>{0} << "1 2" << "21 5" << "False False False False" << false;
    QTest::newRow("into two rows") << 2 << QList<int>{3} << "1 2 3" << "21 22 10" << "False False False False" << false;
    // Three rows fill the set: nothing is copied, the tick stays and the message is shown.
    QTest::newRow("into a full set") << 3 << QList<int>{2} << "1 2 3" << "21 22 23" << "False False True False" << true;
    // Two places are free for three ticked traces: the first two go in, and the last keeps its
    // tick and brings up the message.
    QTest::newRow("one row and three ticked") << 1 << QList<int>{0, 1, 3} << "1 2 3" << "21 5 10"
                                              << "False False False True" << true;
}

void TestTraceLists::addTickedTraces()
{
    QFETCH(int, existing);
    QFETCH(QList<int>, ticked);
    startWith(QStringLiteral("Kostra ver.1"), 4, existing);
    TDataModule1 &dm = *DataModule1;
    for (int row : ticked)
        tick(dm.t_master, row);
    // Marks the next two moves as the program's own. They leave the list on its second row, which
    // is where it has to stand again after the click.
    dm.t_master.tag = MoveTag::ProgramMove;
    dm.t_master.first();
    dm.t_master.next();
    // What the database list shows behind the message: its rows, on its row.
    QString behind;
    // Called while the message is up. It notes the name in the second row and the dataset's
    // position, to check that the list is back in place before the message appears and not only
    // after it closes.
    p->responder.whileShown = [&](const Messages::Shown &) {
        const QAbstractItemModel *list = mainChild<DbGrid>("DBGridEh1")->model();
        behind = QStringLiteral("%1 at %2").arg(list->index(1, 3).data().toString()).arg(dm.t_master.recNo());
    };
    mainChild<ToolButton>("SpeedButton_inc_ref_master")->click();

    // QTEST compares with the value under that heading in the current data row.
    QTEST(column(dm.t_picture, "REC_ID"), "numbers");
    QTEST(column(dm.t_picture, "SDVIG"), "shifts");
    QTEST(column(dm.t_master, "PICTURE"), "ticksLeft");
    QFETCH(bool, fullMessage);
    QCOMPARE(p->responder.shown.size(), fullMessage ? 1 : 0);
    if (fullMessage) {
        // Positions count from 0, so the second trace stands at 1.
        QCOMPARE(behind, QStringLiteral("trace 2 at 1"));
        QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Information);
        QCOMPARE(p->responder.shown[0].text,
                 QStringLiteral("Можно сравнивать не более 4-х рефлектограмм. Удалите ненужные рефлектограммы из таблицы сравнения"));
    }
    QCOMPARE(dm.t_master.recNo(), 1); // back on the row it was on
    // Copies come in list order; a trace added twice takes two rows.
    if (existing == 1 && ticked.size() == 3)
        QCOMPARE(column(dm.t_picture, "MEMO"), QStringLiteral("row 1 trace 1 trace 2"));
}

void TestTraceLists::removingRenumbersAndRecolours()
{
    startWith(QStringLiteral("Kostra ver.1"), 1, 3);
    TDataModule1 &dm = *DataModule1;
    tick(dm.t_picture, 0);
    mainChild<ToolButton>("SpeedButton_del_ref_picture")->click();
    QCOMPARE(column(dm.t_picture, "MEMO"), QStringLiteral("row 2 row 3"));
    QCOMPARE(column(dm.t_picture, "REC_ID"), QStringLiteral("1 2"));
    // The rows held 22 and 23 before; what remains is numbered from 1 and shifted by place, 0 and
    // 5.
    QCOMPARE(column(dm.t_picture, "SDVIG"), QStringLiteral("0 5"));
    QCOMPARE(redraws(), QStringLiteral("1"));

    // The drawing handler is called directly with a row and its selected state, and gives the
    // colours back through the last two arguments. The colour follows the row's place, so the
    // former second row now has the first colour.
    QColor background, text;
    Form1->DBGridEh2DrawColumnCell(0, false, background, text);
    QCOMPARE(background, QColor(0, 255, 255));
    QCOMPARE(text, QColor(Qt::black));
    Form1->DBGridEh2DrawColumnCell(1, false, background, text);
    QCOMPARE(background, QColor(255, 0, 255));
    QCOMPARE(text, QColor(Qt::white));
    // Set beforehand to stand for the highlight, so that an unwanted change of it would show.
    background = Qt::darkBlue;
    Form1->DBGridEh2DrawColumnCell(1, true, background, text);
    QCOMPARE(background, QColor(Qt::darkBlue)); // a selected cell keeps the highlight
}

// As the screen shows them: the selected row lime, the others silver.
void TestTraceLists::databaseListColours()
{
    startWith(QStringLiteral("Kostra ver.1"), 3, 0);
    DbGrid *list = mainChild<DbGrid>("DBGridEh1");
    // Taken from the painted viewport, so the check covers what reaches the screen.
    const QImage shown = list->viewport()->grab().toImage();
    const auto colourOf = [&](int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 3)); // right of the short name
        // Cell rectangles are in logical pixels and the image in physical ones: at a ratio of 2,
        // the point (100, 10) is read at (200, 20).
        return shown.pixelColor(QPoint(cell.right() - 4, cell.center().y()) * shown.devicePixelRatio());
    };
    // After start-up the list stands on its first row, the selected one.
    QCOMPARE(colourOf(0), QColor(0, 255, 0));
    QCOMPARE(colourOf(1), QColor(192, 192, 192));
    QCOMPARE(colourOf(2), QColor(192, 192, 192));
}

void TestTraceLists::anyKeyRenumbers()
{
    startWith(QStringLiteral("Kostra ver.1"), 1, 3);
    mainChild<DbGrid>("DBGridEh2")->setFocus();
    QTest::keyClick(mainChild<DbGrid>("DBGridEh2"), Qt::Key_Down);
    // The seeded shifts were 21, 22 and 23; one key press, though it only moves down, sets them
    // anew by place.
    QCOMPARE(column(DataModule1->t_picture, "SDVIG"), QStringLiteral("0 5 10"));
    QCOMPARE(column(DataModule1->t_picture, "REC_ID"), QStringLiteral("1 2 3"));
    // Only the first redraw is fixed; others may follow it.
    QVERIFY(redraws().startsWith(QStringLiteral("1")));
}

void TestTraceLists::deleteKey_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("rows");
    QTest::newRow("database list") << "DBGridEh1" << 2;
    QTest::newRow("empty database list") << "DBGridEh1" << 0;
    QTest::newRow("comparison list") << "DBGridEh2" << 2;
    QTest::newRow("empty comparison list") << "DBGridEh2" << 0;
}

void TestTraceLists::deleteKey()
{
    QFETCH(QString, grid);
    QFETCH(int, rows);
    const bool database = grid == QLatin1String("DBGridEh1");
    // The list under test gets `rows`. A comparison case also gets one database trace, since the
    // work area stays hidden without any.
    startWith(QStringLiteral("Kostra ver.1"), database ? rows : 1, database ? 0 : rows);
    Dataset &d = database ? DataModule1->t_master : DataModule1->t_picture;
    if (database && rows == 0) // an empty trace list hides its grid: press the key on it anyway
        Form1->EnableWorkArea(true);
    DbGrid *g = mainChild<DbGrid>(grid);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Delete);
    if (rows == 0) {
        // On an empty list the key brings up one error and changes nothing.
        QCOMPARE(p->responder.shown.size(), 1);
        QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
        // The tag must be back at UserMove after the error too, or the user's next moves would be
        // taken for the program's.
        QCOMPARE(d.tag, MoveTag::UserMove);
        QCOMPARE(d.recordCount(), 0);
    } else {
        QVERIFY(p->responder.shown.isEmpty());
        QCOMPARE(d.recordCount(), rows - 1);
        // The row must be gone from the database file as well as from the open list.
        QCOMPARE(ScratchProgram::traceCount(database ? p->defaultDb() : p->path(QStringLiteral("Data/vlm40_pic.mdb"))),
                 rows - 1);
    }
}

void TestTraceLists::deleteTickedTraces()
{
    startWith(QStringLiteral("Kostra ver.1"), 3, 0);
    TDataModule1 &dm = *DataModule1;
    tick(dm.t_master, 1);
    // Copying takes the tick off the second trace, so the deletion below reaches only the first
    // and third, ticked afterwards.
    dm.AddToComparison(dm.t_master, dm.t_picture);
    tick(dm.t_master, 0);
    tick(dm.t_master, 2);
    // Drops whatever the preparation redrew, so that only the deletion is judged.
    redrawSpy->clear();
    mainChild<ToolButton>("SpeedButton_del_ref_master")->click();
    QCOMPARE(column(dm.t_master, "MEMO"), QStringLiteral("trace 2"));
    QCOMPARE(dm.MasterCount, 1);
    QCOMPARE(column(dm.t_picture, "MEMO"), QStringLiteral("trace 2"));
    QCOMPARE(redraws(), QString()); // the displays follow at the next move
}

void TestTraceLists::clickUpdatesReadouts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("currentList");
    // Shift 11 and zoom 1 belong to the first database trace, 21 and 4 to the first comparison
    // row. An "x" means that the zoom button was left alone, as for the Kostra and Pelion types.
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("redrawn");
    // A click on the current row: the list does not move, only the click acts.
    QTest::newRow("database list, Varnel") << "Varnel ver.4" << "DBGridEh1" << 1 << "11" << "1" << true;
    QTest::newRow("database list, Kostra") << "Kostra-2 ver.2" << "DBGridEh1" << 1 << "11" << "x" << false;
    QTest::newRow("comparison list, Varnel") << "Varnel-2 ver.5" << "DBGridEh2" << 2 << "21" << "4" << true;
    QTest::newRow("comparison list, Pelion") << "Pelion ver.1" << "DBGridEh2" << 2 << "21" << "x" << false;
}

void TestTraceLists::clickUpdatesReadouts()
{
    QFETCH(QString, type);
    QFETCH(QString, grid);
    startWith(type, 2, 2);
    // Starts from the other list's number, so the check passes only if the click itself changes
    // it.
    Form1->displayState().currentList = grid == QLatin1String("DBGridEh1") ? 2 : 1;
    // A marker no trace can supply: if it is still there after the click, the zoom was not shown.
    Form1->showZoom(QStringLiteral("x"));
    DbGrid *g = mainChild<DbGrid>(grid);
    DataModule1->t_picture.tag = MoveTag::UserMove;
    redrawSpy->clear();
    clickRow(g, 0);
    QTEST(int(Form1->displayState().currentList), "currentList");
    QTEST(mainChild<QLineEdit>("Edit_sdvig")->text(), "shift");
    QTEST(mainChild<QPushButton>("Button_zoom")->text(), "zoom");
    QFETCH(bool, redrawn);
    QCOMPARE(redraws(), redrawn ? QStringLiteral("1") : QString());
}

void TestTraceLists::nullShiftAndZoom_data()
{
    // `path` is a keyword, or a grid name and a row number separated by a space.
    QTest::addColumn<QString>("path");
    QTest::newRow("start-up") << "start";
    QTest::newRow("database list, click on the current row") << "DBGridEh1 0";
    QTest::newRow("database list, another row") << "DBGridEh1 1";
    QTest::newRow("comparison list, click on the current row") << "DBGridEh2 0";
    QTest::newRow("comparison list, another row") << "DBGridEh2 1";
    // As the old-database import stores its traces: no ZOOM_L.
    QTest::newRow("a trace stored without a zoom, then a click") << "append";
    // As the link window's "Открыть" and the open command do, the current row's values shown first.
    QTest::newRow("another database opened") << "open";
}

// Rows another program wrote without SDVIG and ZOOM_L show the shift 0 and the
// zoom 1 whichever way they come on screen, and the next shift step starts from 0.
void TestTraceLists::nullShiftAndZoom()
{
    QFETCH(QString, path);
    const QString type = QStringLiteral("Varnel ver.4");
    // An invalid QVariant stands for a field without a value.
    const QVariantMap empty{{QStringLiteral("SDVIG"), QVariant()}, {QStringLiteral("ZOOM_L"), QVariant()},
                            {QStringLiteral("SCALE"), 100}};
    // Two rows in each list, so that there is a current row to click and another one to move to.
    for (int i = 1; i <= 2; ++i) {
        ScratchProgram::addTrace(p->defaultDb(), i, type, empty);
        ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), i, type, empty);
    }
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TDataModule1 &dm = *DataModule1;
    if (path == QLatin1String("append")) {
        TraceRecord record;
        record.deviceType = type;
        record.scale = 100;
        record.points = QByteArray(100, 0);
        dm.appendTrace(record);
        dm.reopenTraces();
        // The two seeded traces come first, so the appended one is row 2, counted from 0.
        clickRow(mainChild<DbGrid>("DBGridEh1"), 2);
        QCOMPARE(dm.t_master.recNo(), 2);
    } else if (path == QLatin1String("open")) {
        // Values that must not survive: if opening the other database left them alone, the checks
        // at the end would find 4 and 7.
        Form1->showZoom(QStringLiteral("4"));
        mainChild<QLineEdit>("Edit_sdvig")->setText(QStringLiteral("7"));
        const QString other = p->path(QStringLiteral("other/vlm40_data.mdb"));
        QVERIFY(QDir().mkpath(p->path(QStringLiteral("other"))));
        QVERIFY(QFile::copy(p->path(QStringLiteral("Save/vlm40_data.mdb")), other));
        // QFile::copy() carries the permissions over, so a copy of a read-only file has to be made
        // writable before a trace is added to it.
        QVERIFY(QFile::setPermissions(other, QFile::permissions(other) | QFile::WriteOwner));
        ScratchProgram::addTrace(other, 1, type, empty);
        Form1->OpenTraceDatabase(other);
        // The only trace counted is the one just added, so the list shows the new database.
        QCOMPARE(dm.MasterCount, 1);
    } else if (path != QLatin1String("start")) {
        // "DBGridEh2 1" becomes a click on the second row of the comparison list.
        const QStringList click = path.split(u' ');
        dm.t_picture.tag = MoveTag::UserMove;
        clickRow(mainChild<DbGrid>(click[0].toLatin1()), click[1].toInt());
    }
    QCOMPARE(mainChild<QLineEdit>("Edit_sdvig")->text(), QStringLiteral("0"));
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("1"));
    // One step up from a missing shift has to give 1, which shows that it is counted as 0 and not
    // only displayed so.
    QTest::mouseClick(mainChild<ArrowButton>("SpeedButton_sdvig_inc"), Qt::LeftButton);
    QCOMPARE(mainChild<QLineEdit>("Edit_sdvig")->text(), QStringLiteral("1"));
    QCOMPARE(p->responder.shown.size(), 0);
}

void TestTraceLists::takeVelocityFactor()
{
    startWith(QStringLiteral("Kostra ver.1"), 1, 0);
    Dataset &ku = DataModule1->t_ku_list;
    mainChild<ToolButton>("SpeedButton3")->click(); // an empty list offers nothing
    // With no factor to take, the click must not redraw the traces.
    QCOMPARE(redraws(), QString());
    ku.append();
    ku.setAsString(QStringLiteral("name_ku"), QStringLiteral("ТПП"));
    ku.setAsString(QStringLiteral("value_ku"), QStringLiteral("1,5"));
    QVERIFY(ku.post());
    mainChild<ToolButton>("SpeedButton3")->click();
    // The factor typed as "1,5" reaches the edit field with three decimals and a comma, and the
    // redraw carries the mode 2 where the list tests see 1.
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), QStringLiteral("1,500"));
    QCOMPARE(redraws(), QStringLiteral("2"));
}

// A value that does not parse is reported where it was typed; the cell editor
// closes and the next row's edit is stored.
void TestTraceLists::badFactorLeavesNextEditWorking()
{
    startWith(QStringLiteral("Kostra ver.1"), 1, 0);
    Dataset &ku = DataModule1->t_ku_list;
    // Two rows, so that an edit in the second can follow the failed one in the first.
    for (const char *name : {"ТПП", "КСПП"}) {
        ku.append();
        ku.setAsString(QStringLiteral("name_ku"), QString::fromUtf8(name));
        ku.setAsString(QStringLiteral("value_ku"), QStringLiteral("1,5"));
        QVERIFY(ku.post());
    }
    DbGrid *grid = mainChild<DbGrid>("DBGridEh3");
    // Finds the cell editor among the viewport's children, where an item view puts it. Hidden ones
    // are passed over, as a closed editor may still wait to be deleted.
    const auto openEditor = [grid]() -> QLineEdit * {
        for (QLineEdit *line : grid->viewport()->findChildren<QLineEdit *>())
            if (line->isVisible())
                return line;
        return nullptr;
    };
    const auto typeInto = [&](int row, const QString &text) {
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        for (const QChar c : text) {
            // Looked up again for each character: the first goes to the grid and opens the editor,
            // the following ones go into that editor.
            QWidget *target = openEditor();
            QTest::sendKeyEvent(QTest::Click, target ? target : grid, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QLineEdit *editor = openEditor();
        // Returns from the lambda only, before the Return key would go to a null editor.
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate stores the text in a queued call
    };

    typeInto(0, QStringLiteral("abc"));
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("«abc» не является числом")));
    // Gives up the rejected text, so that no editor is left open when the next row is clicked.
    QTest::keyClick(grid, Qt::Key_Escape);
    QVERIFY(!openEditor());

    typeInto(1, QStringLiteral("2,5"));
    // Still the one message from the first edit: the second went through without any.
    QCOMPARE(p->responder.shown.size(), 1);
    // Browse means that no edit is left pending after the store.
    QCOMPARE(ku.state(), Dataset::State::Browse);
    // The first row keeps 1,500, so the rejected "abc" changed nothing, and the second holds the
    // new value.
    QCOMPARE(column(ku, "value_ku"), QStringLiteral("1,500 2,500"));
}

VELMAR_TEST_MAIN(TestTraceLists)
#include "tst_tracelists.moc"
