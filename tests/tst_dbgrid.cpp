/*
 * Drives a DbGrid and a DbNavigator with simulated clicks and keys, and a dataset with direct
 * calls, then checks that widgets and dataset agree. The set-up hooks the dataset's callbacks and
 * the grid's signals to one shared log, m_log, where entries such as "scroll@2" carry the record
 * number at that moment. A typical test adds traces, opens the table, clears the log, acts, and
 * compares the joined log with an expected string, so a missing, repeated or reordered event fails
 * it. Other tests read painted pixels, count painted cells or spy on the model's change signals.
 */
#include "Contrast.h"
#include "DbGrid.h"
#include "DbNavigator.h"
#include "TraceTable.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// The grid and the dataset share one current row: every click, key and move must
// reach the dataset exactly once and in the order the windows' handlers rely on.
class TestDbGrid : public QObject, private TraceTable
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and, where a function has a
    // _data partner, around every row of it. No test therefore sees the log hooks, grid or traces
    // of another.
    void init();
    void cleanup();
    void columnsSurviveReopening();
    void clickMovesDatasetOnce_data();
    void clickMovesDatasetOnce();
    void clickPostsNewRowBeforeFindingTarget();
    void datasetMoveMovesGrid();
    void tickClickTogglesAndPosts();
    void suspendedUpdates_data();
    void suspendedUpdates();
    void repaintsWhatChanged_data();
    void repaintsWhatChanged();
    void keys_data();
    void keys();
    void editInPlace_data();
    void editInPlace();
    void navigatorStoresTypedText();
    void cellColours_data();
    void cellColours();
    void tickBoxesStandOut_data();
    void tickBoxesStandOut();
    void largeTableReadsVisibleCellsOnly();
    void navigatorFollowsPosition_data();
    void navigatorFollowsPosition();
    void navigatorButtonsAct_data();
    void navigatorButtonsAct();

private:
    static void type(QWidget *widget, const QString &text);
    QModelIndex cell(int row, const QString &field) const;
    QPoint centre(int row, const QString &field) const;

    // The order must match the columns set in init(): cell() uses a name's position in this list
    // as the model column. A column added or moved in one place only makes the tests click and
    // read the wrong cells.
    const QStringList m_fields{"PICTURE", "REC_ID", "MEMO", "SCALE", "ZOOM_L", "SPEED"};
    // Built anew by init() and reset by cleanup(), so a pointer or index taken from it must not
    // outlive one test.
    std::unique_ptr<DbGrid> m_grid;
};

// Leaves the table closed, so that a test can add its own traces before opening it, or replace a
// hook first.
void TestDbGrid::init()
{
    // A failed check here makes Qt Test skip the test function, so the tests can use m_table and
    // m_source without checking them.
    QVERIFY(openTraceTable());
    m_table->afterScroll = [this](Dataset &d) { m_log << QStringLiteral("scroll@%1").arg(d.recNo()); };
    m_table->beforeEdit = [this](Dataset &) { m_log << QStringLiteral("edit"); };
    // The verdict comes after the log entry, so a refused post leaves "post?" with no "posted"
    // behind it. Rows that a test posts need a SCALE above 0; a SCALE of 0 is how editInPlace()
    // provokes a refusal.
    m_table->beforePost = [this](Dataset &d) {
        m_log << QStringLiteral("post?");
        return d.asFloat(QStringLiteral("SCALE")) > 0;
    };
    m_table->afterPost = [this](Dataset &) { m_log << QStringLiteral("posted"); };

    m_grid = std::make_unique<DbGrid>();
    // Each entry gives field, title, width and, for SPEED, a final false that hides the column.
    // The spaces in the titles count, since columnsSurviveReopening() compares whole strings.
    m_grid->setColumns({{"PICTURE", "  ", 18},
                        {"REC_ID", "  №", 35},
                        {"MEMO", "          имя рефлектограммы", 190},
                        {"SCALE", "  масш. ", 50},
                        {"ZOOM_L", " зум", 40},
                        {"SPEED", "   К.У.", 37, false}});
    m_grid->setDataSource(m_source.get());
    m_grid->resize(500, 300);
    // The record number is read when the signal arrives, which shows whether the dataset had
    // already moved: "down@2" after a click on row 2 means it moved first, while "key@0" before
    // "scroll@1" means the key was announced first. Slots run in connection order, so a handler
    // that a test connects later acts after this entry is written.
    connect(m_grid.get(), &DbGrid::keyDown, this, [this] { m_log << QStringLiteral("key@%1").arg(m_table->recNo()); });
    connect(m_grid.get(), &DbGrid::mouseDown, this, [this] { m_log << QStringLiteral("down@%1").arg(m_table->recNo()); });
    connect(m_grid.get(), &DbGrid::mouseUp, this, [this] { m_log << QStringLiteral("up@%1").arg(m_table->recNo()); });
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestDbGrid::cleanup()
{
    // The grid goes before the table closes, so it is no longer there to react to the closing or
    // to read the dataset.
    m_grid.reset();
    closeTraceTable();
}

// QTest::keyClicks passes Latin-1 only; the names are Cyrillic.
// Text typed into a cell is stored before a navigator button moves the dataset.
void TestDbGrid::navigatorStoresTypedText()
{
    // Uses a grid and a navigator of its own in one window, as the text has to pass from an open
    // editor in one widget to the dataset before the other widget moves it. The grid from init()
    // stays on the same source.
    addTraces(3);
    m_table->open();
    QWidget window;
    auto *grid = new DbGrid(&window);
    auto *navigator = new DbNavigator(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    layout->addWidget(navigator);
    grid->setColumns({{QStringLiteral("MEMO"), QStringLiteral("MEMO"), 200, true}});
    grid->setDataSource(m_source.get());
    grid->setEditable(true);
    navigator->setDataSource(m_source.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QModelIndex first = grid->model()->index(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    type(grid, QStringLiteral("n")); // the first key opens the editor
    // Item views make their editors children of the viewport, so the search starts there; null
    // would mean that the typed "n" opened nothing.
    QLineEdit *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    type(editor, QStringLiteral("ew name"));
    // No Enter has been sent: the text is still in the open editor when the button is clicked.
    QTest::mouseClick(navigator->button(DbNavigator::Next), Qt::LeftButton);
    QCOMPARE(m_table->recNo(), 1);
    // The dataset is on row 1 by now, so the row it left is read by its number and not through the
    // current record.
    QCOMPARE(m_table->textAt(0, m_table->fieldIndex(QStringLiteral("MEMO"))), QStringLiteral("new name"));
}

// Sends a press and release for each character, with the character as the event's text. The key
// code is Key_unknown, so a receiver has to go by the text, which is what carries letters such as
// "л".
void TestDbGrid::type(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The field must be one of m_fields; indexOf() gives -1 for any other name, which is no column.
QModelIndex TestDbGrid::cell(int row, const QString &field) const
{
    return m_grid->model()->index(row, m_fields.indexOf(field));
}

// The point is in viewport coordinates, as visualRect() returns them, which is why the clicks are
// sent to viewport() and not to the grid itself.
QPoint TestDbGrid::centre(int row, const QString &field) const
{
    return m_grid->visualRect(cell(row, field)).center();
}

void TestDbGrid::columnsSurviveReopening()
{
    addTraces(3);
    m_table->open();
    QAbstractItemModel *model = m_grid->model();
    QCOMPARE(model->rowCount(), 3);
    // Numbers are shown with a decimal comma, whatever the locale of the machine running the test
    // is expected to be.
    QCOMPARE(model->data(cell(1, "SCALE")).toString(), QStringLiteral("62,5"));
    QCOMPARE(model->data(cell(1, "PICTURE"), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Closing takes the rows away but must leave the columns alone. Titles, widths and the hidden
    // SPEED column are checked after the second open, where a grid that rebuilt its columns from
    // the dataset would have lost them.
    m_table->close();
    QCOMPARE(model->rowCount(), 0);
    m_table->open();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(m_fields.indexOf("MEMO"), Qt::Horizontal).toString(),
             QStringLiteral("          имя рефлектограммы"));
    QCOMPARE(model->headerData(m_fields.indexOf("SCALE"), Qt::Horizontal).toString(), QStringLiteral("  масш. "));
    QCOMPARE(m_grid->columnWidth(m_fields.indexOf("MEMO")), 190);
    QCOMPARE(m_grid->columnWidth(m_fields.indexOf("PICTURE")), 18);
    QVERIFY(m_grid->isColumnHidden(m_fields.indexOf("SPEED")));
    QVERIFY(!m_grid->isColumnHidden(m_fields.indexOf("ZOOM_L")));
    QCOMPARE(m_grid->currentIndex().row(), 0);
}

// The expected record number is also the expected grid row, because both count from 0. In the last
// case the click moves to row 2, the handler goes on to row 0, and the press is then announced at
// 0: the handler's choice wins over the clicked row.
void TestDbGrid::clickMovesDatasetOnce_data()
{
    QTest::addColumn<int>("row"); // -1: below the last row
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("redirect"); // the after-scroll handler goes on to the first row
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("events");

    QTest::newRow("another row") << 2 << Qt::LeftButton << false << 2 << "scroll@2,down@2,up@2";
    QTest::newRow("right button") << 1 << Qt::RightButton << false << 1 << "scroll@1,down@1,up@1";
    QTest::newRow("the current row") << 0 << Qt::LeftButton << false << 0 << "down@0,up@0";
    QTest::newRow("below the rows") << -1 << Qt::LeftButton << false << 0 << "down@0,up@0";
    QTest::newRow("handler moves elsewhere") << 2 << Qt::LeftButton << true << 0 << "scroll@2,scroll@0,down@0,up@0";
}

void TestDbGrid::clickMovesDatasetOnce()
{
    QFETCH(int, row);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, redirect);
    QFETCH(int, recNo);
    QFETCH(QString, events);
    addTraces(3);
    m_table->open();
    // The replacement drops the hook from init(), so it has to write the log entry itself.
    if (redirect)
        m_table->afterScroll = [this](Dataset &d) {
            // Logged before first() is called, because that call enters this handler again: the
            // order becomes scroll@2, then scroll@0.
            m_log << QStringLiteral("scroll@%1").arg(d.recNo());
            // Without this condition the nested call for row 0 would call first() again.
            if (d.recNo() == 2)
                d.first();
        };
    // Opening the table may already have logged events; the comparison is to cover the click
    // alone.
    m_log.clear();
    // For -1 the point lies in the MEMO column, 5 pixels above the bottom of the viewport. Three
    // rows in a grid 300 pixels high do not reach that far down.
    const QPoint at = row >= 0 ? centre(row, "MEMO") : QPoint(centre(0, "MEMO").x(), m_grid->viewport()->height() - 5);
    QTest::mouseClick(m_grid->viewport(), button, {}, at);
    QCOMPARE(m_log.join(','), events);
    QCOMPARE(m_table->recNo(), recNo);
    QCOMPARE(m_grid->currentIndex().row(), recNo);
    // One selected row in total shows that the row left was deselected, which the check on the
    // reached row alone would miss.
    QCOMPARE(m_grid->selectionModel()->selectedRows().size(), 1);
    QVERIFY(m_grid->selectionModel()->isRowSelected(recNo, {}));
}

// A new row takes its key place when posted, which shifts the rows below it.
void TestDbGrid::clickPostsNewRowBeforeFindingTarget()
{
    // Before the click the rows are trace 1, trace 2, trace 3 and the new row at 3. Key 0 sorts
    // first, so posting puts the new row at 0 and trace 2 goes from row 1 to row 2. The click on
    // row 1 must therefore end at record 2; looking up row 1 after the post would land on trace 1.
    addTraces(3);
    m_table->open();
    m_table->append();
    m_table->setValue(QStringLiteral("REC_ID"), 0);
    // Above 0, or the hook from init() would refuse the post.
    m_table->setValue(QStringLiteral("SCALE"), 1);
    m_log.clear();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(1, "MEMO"));
    QCOMPARE(m_log.join(','), QStringLiteral("post?,posted,scroll@2,down@2,up@2"));
    QCOMPARE(m_table->asString(QStringLiteral("MEMO")), QStringLiteral("trace 2"));
    QCOMPARE(m_grid->currentIndex().row(), 2);
}

// Moves the dataset by direct calls, without touching the grid, and expects the grid to follow in
// row, selection and row marker while its column stays.
void TestDbGrid::datasetMoveMovesGrid()
{
    addTraces(4);
    m_table->open();
    // With single cells selected, the selection shows the column as well as the row.
    m_grid->setRowSelect(false);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(1, "SCALE"));
    m_log.clear();

    // A failing QCOMPARE returns from this lambda only, so the caller has to ask
    // currentTestFailed() after each call to stop the test.
    const auto check = [this](int row, const char *events) {
        QCOMPARE(m_log.join(','), QString::fromLatin1(events));
        m_log.clear();
        QCOMPARE(m_grid->currentIndex(), cell(row, "SCALE")); // the column stays
        QVERIFY(m_grid->selectionModel()->isSelected(cell(row, "SCALE")));
        // Going through all four rows shows that the marker has left the old row as well as
        // reached the new one.
        for (int r = 0; r < 4; ++r)
            QCOMPARE(m_grid->model()->headerData(r, Qt::Vertical).toString(), r == row ? QStringLiteral("\u25B6") : QString());
    };
    m_table->last();
    check(3, "scroll@3");
    if (QTest::currentTestFailed())
        return;
    m_table->gotoBookmark(m_table->bookmarkAt(2));
    check(2, "scroll@2");
    if (QTest::currentTestFailed())
        return;
    // The marker follows the dataset's state: a pencil on the edited row and, further down, an
    // asterisk on the appended one. The edit is cancelled in between so that append() starts from
    // a dataset with nothing pending.
    m_table->edit();
    QCOMPARE(m_grid->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("\u270E"));
    m_table->cancel();
    m_table->append();
    QCOMPARE(m_grid->model()->rowCount(), 5);
    QCOMPARE(m_grid->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("*"));
}

void TestDbGrid::tickClickTogglesAndPosts()
{
    addTraces(3);
    m_table->open();
    m_log.clear();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(2, "PICTURE"));
    // The dataset reaches the clicked row and the press is announced before the tick changes, and
    // the change is posted before the release. A mouseDown handler thus still sees the old value,
    // a mouseUp handler the stored one.
    QCOMPARE(m_log.join(','), QStringLiteral("scroll@2,down@2,edit,post?,posted,up@2"));
    m_log.clear();

    // A click on the same row's tick moves nothing.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(1, "PICTURE"));
    // The second toggle undoes the first, so row 1 ends clear and row 2 is the one left ticked.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(1, "PICTURE"));
    QCOMPARE(m_log.join(','), QStringLiteral("scroll@1,down@1,edit,post?,posted,up@1,down@1,edit,post?,posted,up@1"));
    // A click elsewhere in a row ticks nothing.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(0, "MEMO"));

    // Closing and reopening shows that the ticks were stored and were not just a state of the
    // grid. The three records are then read in order: clear, clear, ticked.
    m_table->close();
    m_table->open();
    QVERIFY(!m_table->asBoolean(QStringLiteral("PICTURE")));
    m_table->next();
    QVERIFY(!m_table->asBoolean(QStringLiteral("PICTURE")));
    m_table->next();
    QVERIFY(m_table->asBoolean(QStringLiteral("PICTURE")));
    QCOMPARE(m_grid->model()->data(cell(2, "PICTURE"), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// A move repaints the row left and the row reached, a post of one row that row too;
// a change that reaches other rows or moves them (a new row, a renumbering walk while
// suspended) repaints every row. A "paint" step paints the grid as the screen would.
void TestDbGrid::repaintsWhatChanged_data()
{
    // Each expected range is "first-last" of one dataChanged signal, in the order sent.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("move") << "next" << "0-0 1-1";
    // Row 0 is both the row left and the row reached, so it appears twice; the rows visited in
    // between need no repaint, as nothing in them changed.
    QTest::newRow("suspended walk back to its row") << "disable,next,next,first,enable" << "0-0 0-0";
    QTest::newRow("post") << "edit,shift,post" << "0-0 0-0 0-0";
    // The walk ends where it began, giving 0-0 twice, and the edited row 1 adds 1-1. With two
    // edited rows, as in the next case, a single 0-3 replaces the separate ranges.
    QTest::newRow("suspended edit") << "disable,next,edit,shift,post,first,enable" << "0-0 0-0 1-1";
    QTest::newRow("suspended edits of two rows") << "disable,edit,shift,post,next,edit,shift,post,first,enable" << "0-3";
    QTest::newRow("cancelled edit") << "edit,shift,cancel" << "0-0 0-0 0-0";
    // Painted empty while suspended (behind a message, say): the resume paints it all.
    QTest::newRow("painted while suspended") << "disable,next,paint,first,enable" << "0-3";
}

void TestDbGrid::repaintsWhatChanged()
{
    QFETCH(QString, script);
    addTraces(4);
    m_table->open();
    // Created after open(), so that changes signalled by the opening are not counted.
    QSignalSpy changes(m_grid->model(), &QAbstractItemModel::dataChanged);
    // "disable,next,paint,first,enable" becomes "disable,next" and "first,enable", with one grab
    // of the viewport between them. Since the split needs a comma on both sides, "paint" cannot be
    // the first or last step of a script.
    const QStringList steps = script.split(QStringLiteral(",paint,"));
    for (int i = 0; i < steps.size(); ++i) {
        if (i > 0)
            m_grid->viewport()->grab();
        runScript(steps[i]);
    }
    QStringList ranges;
    // The signal's first two arguments are the top left and bottom right indexes, so their rows
    // are the ends of the repainted range.
    for (const QList<QVariant> &change : changes)
        ranges << QStringLiteral("%1-%2").arg(change[0].toModelIndex().row()).arg(change[1].toModelIndex().row());
    QTEST(ranges.join(QLatin1Char(' ')), "ranges");
}

void TestDbGrid::suspendedUpdates_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("recNo");
    // From three rows, the append makes four and ends on row 3. In the next case the walk goes to
    // row 1 and deletes twice: the second delete takes the row that moved up, which leaves row 0
    // alone.
    QTest::newRow("rows added") << "last,append,post" << 4 << 3;
    QTest::newRow("rows removed") << "next,delete,delete" << 1 << 0;
    QTest::newRow("only moved") << "next,next" << 3 << 2;
}

void TestDbGrid::suspendedUpdates()
{
    QFETCH(QString, walk);
    QFETCH(int, rows);
    QFETCH(int, recNo);
    addTraces(3);
    m_table->open();
    int painted = 0;
    // Painting a cell calls this hook, so the count shows whether a grab asked for cells of the
    // dataset.
    m_grid->setCellColours([&painted](int, const QString &, bool, QColor &, QColor &) { ++painted; });
    // Fills the new row as soon as it is inserted: key 10 sorts after the three traces, so the row
    // stays at 3, and SCALE 1 lets the post through.
    m_table->afterInsert = [](Dataset &d) {
        d.setValue(QStringLiteral("REC_ID"), 10);
        d.setValue(QStringLiteral("SCALE"), 1);
    };

    m_table->disableControls();
    runScript(walk);
    QCOMPARE(m_table->recordCount(), rows);
    // The dataset has already changed, but the grid keeps its old row count and current row until
    // updates resume.
    QCOMPARE(m_grid->verticalHeader()->count(), 3);
    QCOMPARE(m_grid->currentIndex().row(), 0);
    m_grid->viewport()->grab();
    QCOMPARE(painted, 0); // nothing of the dataset is read meanwhile
    QVERIFY(!m_grid->model()->data(cell(0, "MEMO")).isValid());

    // The grid catches up within this call; the checks after it do not go through the event loop.
    m_table->enableControls();
    QCOMPARE(m_grid->verticalHeader()->count(), rows);
    QCOMPARE(m_grid->currentIndex().row(), recNo);
    QVERIFY(m_grid->selectionModel()->isRowSelected(recNo, {}));
    QCOMPARE(m_grid->model()->headerData(recNo, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    m_grid->viewport()->grab();
    QVERIFY(painted > 0);
}

void TestDbGrid::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("handlerMoves"); // the owner's key handler moves to the next row
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("events");

    // Typed as the flags type on purpose: Qt Test requires the value streamed into a row to have
    // the exact type of its column, and Qt::NoModifier alone is a plain enum value.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("down") << int(Qt::Key_Down) << none << 0 << false << 1 << "REC_ID" << "key@0,scroll@1";
    // The grid steps on from where the handler left the dataset: the handler goes from 0 to 1, the
    // key then from 1 to 2. A target worked out before the signal would give row 1.
    QTest::newRow("down after the handler's move") << int(Qt::Key_Down) << none << 0 << true << 2 << "REC_ID"
                                                   << "key@0,scroll@1,scroll@2";
    QTest::newRow("up") << int(Qt::Key_Up) << none << 2 << false << 1 << "REC_ID" << "key@2,scroll@1";
    QTest::newRow("down on the last row adds none") << int(Qt::Key_Down) << none << 4 << false << 4 << "REC_ID" << "key@4";
    // The five rows fit on one page, so a page down goes straight to the last one with a single
    // scroll.
    QTest::newRow("page down") << int(Qt::Key_PageDown) << none << 0 << false << 4 << "REC_ID" << "key@0,scroll@4";
    // The Ctrl key is a key down of its own.
    QTest::newRow("ctrl+end") << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << false << 4
                              << "ZOOM_L" << "key@1,key@1,scroll@4";
    // The first cell is in PICTURE; for Ctrl+End the last one is in ZOOM_L, because SPEED behind
    // it is hidden.
    QTest::newRow("ctrl+home") << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ControlModifier) << 3 << false << 0
                               << "PICTURE" << "key@3,key@3,scroll@0";
    // Tab is for going on to the next control (the main window's Tab order shows it
    // leave): it moves to no other cell.
    QTest::newRow("tab moves to no other cell") << int(Qt::Key_Tab) << none << 1 << false << 1 << "REC_ID" << "key@1";
    // Space ticks the row before the owner's handler sees the key, even one that moves on.
    QTest::newRow("space ticks the row") << int(Qt::Key_Space) << none << 1 << true << 2 << "REC_ID"
                                         << "edit,post?,posted,key@1,scroll@2";
    QTest::newRow("delete deletes nothing") << int(Qt::Key_Delete) << none << 1 << false << 1 << "REC_ID" << "key@1";
    QTest::newRow("a digit searches nothing") << int(Qt::Key_4) << none << 0 << false << 0 << "REC_ID" << "key@0";
}

void TestDbGrid::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, start);
    QFETCH(bool, handlerMoves);
    QFETCH(int, row);
    QFETCH(QString, field);
    QFETCH(QString, events);
    addTraces(5);
    m_table->open();
    // The click sets both the start row and the current column, REC_ID, which the row-moving keys
    // must keep.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(start, "REC_ID"));
    if (handlerMoves)
        connect(m_grid.get(), &DbGrid::keyDown, this, [this] { m_table->next(); });
    m_log.clear();
    QTest::keyClick(m_grid.get(), Qt::Key(key), modifiers);
    QCOMPARE(m_log.join(','), events);
    QCOMPARE(m_table->recNo(), row);
    QCOMPARE(m_table->recordCount(), 5);
    QCOMPARE(m_grid->currentIndex(), cell(row, field));
    // The tick is looked for in the start row, not the final one. In the space case the handler
    // moves on from row 1 to row 2, and row 1 must be the ticked one.
    const int ticked = key == Qt::Key_Space ? Qt::Checked : Qt::Unchecked;
    QCOMPARE(m_grid->model()->data(cell(start, "PICTURE"), Qt::CheckStateRole).toInt(), ticked);
}

void TestDbGrid::editInPlace_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("events");

    // The first character reaches the grid and opens the editor; the rest go to the editor.
    QTest::newRow("number, Enter posts") << "SCALE" << "12,25" << "enter" << "12,25" << "key@0,edit,post?,posted";
    QTest::newRow("text, Enter posts") << "MEMO" << "линия 2" << "enter" << "линия 2" << "key@0,edit,post?,posted";
    QTest::newRow("leaving the row posts") << "SCALE" << "7,5" << "leave" << "7,5"
                                           << "key@0,edit,post?,posted,scroll@1,down@1,up@1";
    // The hook from init() refuses SCALE 0, so the log stops at "post?" and the cell shows its old
    // value again.
    QTest::newRow("refused post restores") << "SCALE" << "0" << "enter" << "62,5" << "key@0,edit,post?";
    QTest::newRow("Esc cancels") << "SCALE" << "7" << "escape" << "62,5" << "key@0,edit";
    // Another cell of the same row closes the editor and keeps the edit pending.
    QTest::newRow("Enter after another cell posts") << "SCALE" << "3,5" << "cell,enter" << "3,5"
                                                    << "key@0,edit,down@0,up@0,key@0,post?,posted";
    QTest::newRow("Esc after another cell cancels") << "SCALE" << "3,5" << "cell,escape" << "62,5"
                                                    << "key@0,edit,down@0,up@0,key@0";
}

void TestDbGrid::editInPlace()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, finish);
    QFETCH(QString, stored);
    QFETCH(QString, events);
    addTraces(3);
    m_table->open();
    // With single-cell selection and editing on, the click below makes the field's cell current;
    // it is the typing that starts the edit.
    m_grid->setEditable(true);
    m_grid->setRowSelect(false);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(0, field));
    m_log.clear();

    type(m_grid.get(), typed.left(1));
    // Guarded, because closing the editor may delete it while the steps below still ask for it.
    QPointer<QLineEdit> editor = m_grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(m_table->state(), Dataset::State::Edit);
    type(editor, typed.mid(1));
    // For "12,25" the grid received "1" and the editor "2,25"; the full text shows that the
    // opening character was neither lost nor doubled.
    QCOMPARE(editor->text(), typed);
    // The steps run in order: in "cell,enter" the click closes the editor, so Enter goes to the
    // grid and logs a second "key@0". An Enter sent to an open editor adds no such entry.
    for (const QString &step : finish.split(',')) {
        // Keys go to the editor while it is open, to the grid after.
        QWidget *keys = editor && editor->isVisible() ? static_cast<QWidget *>(editor) : m_grid.get();
        if (step == QLatin1String("enter"))
            QTest::keyClick(keys, Qt::Key_Return);
        else if (step == QLatin1String("escape"))
            QTest::keyClick(keys, Qt::Key_Escape);
        else if (step == QLatin1String("cell"))
            QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(0, "MEMO"));
        else
            QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, centre(1, "MEMO"));
    }
    QTRY_COMPARE(m_table->state(), Dataset::State::Browse); // Enter commits from the event loop
    QCOMPARE(m_log.join(','), events);
    QCOMPARE(m_grid->model()->data(cell(0, field)).toString(), stored);

    // After reopening, the current record is row 0 again, the edited one, so asString() reads the
    // stored value and not a pending one.
    m_table->close();
    m_table->open();
    QCOMPARE(m_table->asString(field), stored);
}

void TestDbGrid::cellColours_data()
{
    QTest::addColumn<bool>("rowSelect");
    QTest::addColumn<QString>("selected"); // the cells the hook was told are selected
    // The hidden SPEED is absent from the list. With single cells selected only PICTURE is left,
    // the current column after opening.
    QTest::newRow("whole row") << true << "0:PICTURE,0:REC_ID,0:MEMO,0:SCALE,0:ZOOM_L";
    QTest::newRow("one cell") << false << "0:PICTURE";
}

void TestDbGrid::cellColours()
{
    QFETCH(bool, rowSelect);
    QFETCH(QString, selected);
    addTraces(3);
    m_table->open();
    m_grid->setRowSelect(rowSelect);
    const QColor lime(0, 255, 0), aqua(0, 255, 255);
    QSet<QString> told, toldSelected;
    // Row 2 is left without a colour on purpose, to show that an untouched background keeps the
    // palette's base colour.
    m_grid->setCellColours([&](int row, const QString &field, bool isSelected, QColor &background, QColor &text) {
        const QString name = QStringLiteral("%1:%2").arg(row).arg(field);
        told << name;
        if (isSelected) {
            toldSelected << name;
            background = lime;
            text = Qt::black;
        } else if (row == 1) {
            background = aqua;
        }
    });
    const QImage image = m_grid->viewport()->grab().toImage();
    const QStringList expected = selected.split(',');
    // Compared as sets, since neither the painting order nor a cell painted twice matters.
    QCOMPARE(toldSelected, QSet<QString>(expected.cbegin(), expected.cend()));
    for (int row = 0; row < 3; ++row)
        for (const QString &field : m_fields)
            QCOMPARE(told.contains(QStringLiteral("%1:%2").arg(row).arg(field)), field != QLatin1String("SPEED"));

    // ZOOM_L is empty, so the centre of its cell shows the chosen background.
    QCOMPARE(image.pixelColor(centre(0, "ZOOM_L")), rowSelect ? lime : m_grid->palette().color(QPalette::Base));
    QCOMPARE(image.pixelColor(centre(1, "ZOOM_L")), aqua);
    QCOMPARE(image.pixelColor(centre(2, "ZOOM_L")), m_grid->palette().color(QPalette::Base));
}

void TestDbGrid::tickBoxesStandOut_data()
{
    QTest::addColumn<QColor>("row");
    QTest::addColumn<bool>("ticked");
    // The rows of the database list, its current row, and the comparison rows 1 to 3.
    const std::pair<const char *, QColor> rows[] = {{"silver", QColor(192, 192, 192)}, {"green", QColor(0, 255, 0)},
                                                    {"white", Qt::white},               {"cyan", QColor(0, 255, 255)},
                                                    {"magenta", QColor(255, 0, 255)},   {"orange", QColor(255, 128, 0)}};
    // Every colour is tried with a ticked and a clear box: six colours give twelve rows.
    for (const auto &[name, colour] : rows)
        for (bool ticked : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), ticked ? "ticked" : "clear")))
                << colour << ticked;
}

// The tick box's outline stands out from the row's colour, whatever the style draws.
void TestDbGrid::tickBoxesStandOut()
{
    QFETCH(QColor, row);
    QFETCH(bool, ticked);
    addTraces(2);
    m_table->open();
    // Ticks the first row through the dataset, so the outcome does not depend on the grid's
    // handling of clicks.
    if (ticked) {
        m_table->edit();
        m_table->setValue(QStringLiteral("PICTURE"), true);
        m_table->post();
    }
    m_table->next(); // the first row is not the current one: the row's own colour
    m_grid->setCellColours([&](int, const QString &, bool, QColor &background, QColor &) { background = row; });
    const QImage image = m_grid->viewport()->grab().toImage();
    // One pixel is taken off each side, which keeps the edge of the cell out of the search.
    const QRect box = m_grid->visualRect(cell(0, "PICTURE")).adjusted(1, 1, -1, -1);
    // Two equal colours have a ratio of 1, the lowest there is, so a cell with nothing drawn in it
    // stays at 1 and fails the limit of 3 below.
    double best = 1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), row));
    QVERIFY2(best >= 3, qPrintable(QString::number(best)));
}

void TestDbGrid::largeTableReadsVisibleCellsOnly()
{
    addTraces(10000);
    m_table->open();
    QSet<int> rows;
    m_grid->setCellColours([&rows](int row, const QString &, bool, QColor &, QColor &) { rows << row; });
    // The extra row allows for one shown in part: a viewport of 270 pixels with rows of 24 would
    // give 11 + 1 = 12.
    const int visible = m_grid->viewport()->height() / m_grid->rowHeight(0) + 1;
    m_grid->viewport()->grab();
    QVERIFY(rows.size() <= visible);

    // Both records are cleared, so what follows covers the jump alone: two key presses, Ctrl and
    // End, and one scroll for the whole way.
    m_log.clear();
    rows.clear();
    QTest::keyClick(m_grid.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_log.join(','), QStringLiteral("key@0,key@0,scroll@9999"));
    m_grid->viewport()->grab();
    QVERIFY(rows.contains(9999));
    QVERIFY(rows.size() <= visible);
    // The lowest painted row must lie near the end, so none of the thousands of rows passed over
    // was painted.
    QVERIFY(*std::min_element(rows.cbegin(), rows.cend()) >= 9999 - visible);
}

void TestDbGrid::navigatorFollowsPosition_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("script");
    // One letter for each enabled button, in the order F, P, N, L, I, D that the test builds; a
    // string in another order would not match.
    QTest::addColumn<QString>("enabled"); // First, Prior, Next, Last, Insert, Delete

    QTest::newRow("closed") << 3 << "" << "";
    QTest::newRow("empty") << 0 << "open" << "I";
    QTest::newRow("first row") << 3 << "open" << "NLID";
    QTest::newRow("middle row") << 3 << "open,next" << "FPNLID";
    QTest::newRow("last row") << 3 << "open,last" << "FPID";
    QTest::newRow("new row") << 3 << "open,append" << "FPID";
    // The dataset is on the last row, but the buttons must still show the first row's state until
    // updates resume, as the next case does.
    QTest::newRow("suspended walk not followed") << 3 << "open,disable,last" << "NLID";
    QTest::newRow("suspended walk resumed") << 3 << "open,disable,last,enable" << "FPID";
}

void TestDbGrid::navigatorFollowsPosition()
{
    QFETCH(int, rows);
    QFETCH(QString, script);
    QFETCH(QString, enabled);
    addTraces(rows);
    DbNavigator navigator;
    navigator.setVisibleButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                | DbNavigator::Insert | DbNavigator::Delete);
    // Attached while the table is still closed, so the buttons have to follow the opening and each
    // move by themselves.
    navigator.setDataSource(m_source.get());
    runScript(script);
    QString actual;
    const std::pair<DbNavigator::Button, char> letters[] = {{DbNavigator::First, 'F'}, {DbNavigator::Prior, 'P'},
                                                            {DbNavigator::Next, 'N'},  {DbNavigator::Last, 'L'},
                                                            {DbNavigator::Insert, 'I'}, {DbNavigator::Delete, 'D'}};
    for (const auto &[button, letter] : letters)
        if (navigator.button(button)->isEnabled())
            actual += QLatin1Char(letter);
    QCOMPARE(actual, enabled);
}

void TestDbGrid::navigatorButtonsAct_data()
{
    // The button travels as a plain int and is cast back to DbNavigator::Button at the click.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("events");

    QTest::newRow("first") << int(DbNavigator::First) << 0 << 3 << "scroll@0";
    QTest::newRow("prior") << int(DbNavigator::Prior) << 0 << 3 << "scroll@0";
    QTest::newRow("next") << int(DbNavigator::Next) << 2 << 3 << "scroll@2";
    QTest::newRow("last") << int(DbNavigator::Last) << 2 << 3 << "scroll@2";
    // The new row goes to the end: three rows at 0 to 2, so it is record 3 of 4. Deleting record 1
    // leaves the number at 1, now that of the next row, and still counts as a scroll.
    QTest::newRow("insert") << int(DbNavigator::Insert) << 3 << 4 << "scroll@3";
    QTest::newRow("delete") << int(DbNavigator::Delete) << 1 << 2 << "scroll@1";
}

void TestDbGrid::navigatorButtonsAct()
{
    QFETCH(int, button);
    QFETCH(int, recNo);
    QFETCH(int, rows);
    QFETCH(QString, events);
    addTraces(3);
    m_table->open();
    // Starting in the middle of three rows gives all four moving buttons somewhere to go.
    m_table->next();
    DbNavigator navigator;
    navigator.setVisibleButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
                                | DbNavigator::Insert | DbNavigator::Delete);
    navigator.setDataSource(m_source.get());
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    m_log.clear();
    QTest::mouseClick(navigator.button(DbNavigator::Button(button)), Qt::LeftButton);
    QCOMPARE(m_log.join(','), events);
    QCOMPARE(m_table->recNo(), recNo);
    QCOMPARE(m_table->recordCount(), rows);
    QCOMPARE(m_grid->currentIndex().row(), recNo); // the grid on the same source follows
}

// QTEST_MAIN supplies main(). The include after it is needed because a class with Q_OBJECT is
// defined in this .cpp and has no header for moc to work from.
QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
