/*
 * Runs the program on scratch databases and checks how its lists, main window and files answer one
 * another. A test fills the databases and settings first and then starts the program, which gives
 * it DataModule1 and Form1 to work on. The tag on a list tells the program how to take a row
 * change, so tests set it, make the move and compare the edit boxes, the display state and the
 * signals caught by two spies. Other tests change the file with plain SQL, before the start or
 * beside the running program, and check what the lists and the messages make of it.
 */
#include "DatabaseError.h"
#include "DataSourceRegistry.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "NumberText.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A record with its device type set and the rest left at the defaults, enough for appendTrace()
// where the values do not matter.
TraceRecord traceOfType(const QString &type)
{
    TraceRecord record;
    record.deviceType = type;
    return record;
}

} // namespace

// The data module's rules: the suppression tags, the comparison set, deleting ticked
// rows, the velocity-factor list and the trace shift, on the whole program.
class TestDataModule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tagProtocol_data();
    void tagProtocol();
    void probingAndRedrawLeaveTheComparisonRow();
    void addToComparison_data();
    void addToComparison();
    void addAfterHeadRowsWereDeleted();
    void renumberAndDeleteMarked_data();
    void renumberAndDeleteMarked();
    void deletingLastTraceHidesWorkArea();
    void velocityFactorRows_data();
    void velocityFactorRows();
    void traceShift_data();
    void traceShift();
    void failedAppendLeavesNoRow();
    void interruptedDeleteMarkedDeletesNothing();
    void damagedValuesReadAsEmpty_data();
    void damagedValuesReadAsEmpty();
    void rowWithoutValues();
    void missingColumnIsAForeignFile();
    void traceCountKept_data();
    void traceCountKept();

private:
    // Starts with `traces` traces of `type` (shifts 1, 2, ...; SPEED 1,1 1,2 ...) and
    // comparison rows of the same type with the given shifts.
    void startWith(const QString &type, int traces, const QList<int> &comparisonShifts);
    QString column(Dataset &d, const char *field);
    QString redraws() const;

    // Made anew by init() for each data row. Declared before the spies, so that even without
    // cleanup() it would be destroyed after them.
    std::unique_ptr<ScratchProgram> p;
    // Both spies are made by startWith(). In tests that call p->start() themselves they stay null,
    // so redraws() must not be used there.
    std::unique_ptr<QSignalSpy> redrawSpy;
    std::unique_ptr<QSignalSpy> scaleSpy;
};

void TestDataModule::init()
{
    // The program is not started yet: the tests first put rows and settings in place for it to
    // find.
    p = std::make_unique<ScratchProgram>();
}

void TestDataModule::cleanup()
{
    // The spies watch Form1, so they go before the program.
    redrawSpy.reset();
    scaleSpy.reset();
    p.reset();
}

void TestDataModule::startWith(const QString &type, int traces, const QList<int> &comparisonShifts)
{
    // The values tell the traces apart: trace 2 has shift 2, SPEED 1.2 and 20 bytes of value 2.
    // ZOOM_L is 10 here and 4 in the comparison rows, so a shown magnification tells which list it
    // came from.
    for (int i = 1; i <= traces; ++i)
        ScratchProgram::addTrace(p->defaultDb(), i, type,
                                 {{QStringLiteral("SDVIG"), i}, {QStringLiteral("SPEED"), 1.0 + i / 10.0},
                                  {QStringLiteral("ZOOM_L"), 10}, {QStringLiteral("POINTS"), QByteArray(20, char(i))}});
    // SCALE grows with the row, 480, 960, 1440, so with three rows the largest range is found in
    // the last one.
    for (int i = 0; i < comparisonShifts.size(); ++i)
        ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), i + 1, type,
                                 {{QStringLiteral("SDVIG"), comparisonShifts[i]}, {QStringLiteral("ZOOM_L"), 4},
                                  {QStringLiteral("SCALE"), 480 * (i + 1)}});
    // The type must be in the settings before the start, so that the trace list opens on the rows
    // just added.
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    p->start();
    // Attached after the start, so the redraws of the start-up are not counted.
    redrawSpy = std::make_unique<QSignalSpy>(Form1, &TForm1::tracesRedrawn);
    scaleSpy = std::make_unique<QSignalSpy>(Form1, &TForm1::scaleLimitsUpdated);
}

// The values of one field in row order, joined by spaces, such as "0 5 10". The list is walked to
// read them and then put back on its row.
QString TestDataModule::column(Dataset &d, const char *field)
{
    QStringList values;
    const Dataset::Bookmark mark = d.bookmark();
    // A program walk: no reaction fires, not even to the change the resumed display
    // tells of.
    ProgramMoves quiet(d);
    d.disableControls();
    d.first();
    while (!d.eof()) {
        values << d.asString(QLatin1String(field));
        d.next();
    }
    // The return to the old row comes before the display resumes, so the display finds the list
    // where it was. The check covers a mark that leads to no row.
    if (d.bookmarkValid(mark))
        d.gotoBookmark(mark);
    d.enableControls();
    return values.join(QLatin1Char(' '));
}

// The first argument of each tracesRedrawn signal, in order: "1,1" is two redraws with 1, an empty
// string is no redraw.
QString TestDataModule::redraws() const
{
    QStringList modes;
    for (const QList<QVariant> &call : *redrawSpy)
        modes << call[0].toString();
    return modes.join(QLatin1Char(','));
}

void TestDataModule::tagProtocol_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("currentList");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("redraws");
    QTest::addColumn<int>("scaleUpdates");

    // Before each action: currentList 1, shift box "x", magnification "m".
    QTest::newRow("program walk of the comparison set") << "Varnel ver.3" << "renumber" << 1 << "x" << "m" << "" << 0;
    // The magnification is expected to go from "m" to "1" even on a program move; the shift box
    // and both spies stay untouched.
    QTest::newRow("program move of the trace list") << "Varnel ver.3" << "skip master" << 1 << "x" << "1" << "" << 0;
    // 7 is the shift of the second comparison row and 4 its ZOOM_L. The move also makes the
    // comparison list the current one, 2.
    QTest::newRow("user move of the comparison list, Varnel") << "Varnel ver.3" << "picture next" << 2 << "7" << "4" << "1" << 0;
    // For this type the same move changes the current list and the shift box, but neither the
    // magnification nor the drawing.
    QTest::newRow("user move of the comparison list, Kostra") << "Kostra ver.1" << "picture next" << 2 << "7" << "m" << "" << 0;
    // 2 and 10 are the shift and ZOOM_L of trace 2. The Kostra row below expects magnification 1
    // in place of the stored 10.
    QTest::newRow("user move of the trace list, Varnel") << "Varnel ver.3" << "master next" << 1 << "2" << "10" << "1" << 1;
    QTest::newRow("user move of the trace list, Kostra") << "Kostra ver.1" << "master next" << 1 << "2" << "1" << "1" << 1;
    QTest::newRow("scale probing") << "Kostra ver.1" << "probe" << 1 << "x" << "m" << "" << 0;
}

void TestDataModule::tagProtocol()
{
    QFETCH(QString, type);
    QFETCH(QString, action);
    startWith(type, 3, {3, 7, 9});
    TDataModule1 &dm = *DataModule1;
    // The boxes get texts no row could supply, so whatever the action writes can be told from what
    // it leaves alone.
    Form1->displayState().currentList = 1;
    mainChild<QLineEdit>("Edit_sdvig")->setText(QStringLiteral("x"));
    Form1->showZoom(QStringLiteral("m"));
    // Starts from 0, so the 1440 expected after probing must come from a row.
    Form1->displayState().scaleMax = 0;
    // Cleared last, so that signals caused by the preparation above do not count.
    redrawSpy->clear();
    scaleSpy->clear();
    if (action == QLatin1String("renumber")) {
        dm.RenumberComparison(dm.t_picture);
    } else if (action == QLatin1String("skip master")) {
        // ProgramMove is good for one move: next() uses it up and the tag is back at UserMove, so
        // a second silent move would need it set again.
        dm.t_master.tag = MoveTag::ProgramMove;
        dm.t_master.next();
        QCOMPARE(dm.t_master.tag, MoveTag::UserMove);
    } else if (action == QLatin1String("picture next")) {
        dm.t_picture.tag = MoveTag::UserMove;
        dm.t_picture.next();
    } else if (action == QLatin1String("master next")) {
        dm.t_master.next();
    } else if (action == QLatin1String("probe")) {
        // RangeProbe, unlike ProgramMove, outlasts the move. last() lands on the third row, whose
        // SCALE of 480 * 3 = 1440 becomes the maximum.
        dm.t_picture.tag = MoveTag::RangeProbe;
        dm.t_picture.last();
        QCOMPARE(dm.t_picture.tag, MoveTag::RangeProbe);
        QCOMPARE(Form1->displayState().scaleMax, 1440.0f);
    }
    QTEST(int(Form1->displayState().currentList), "currentList");
    QTEST(mainChild<QLineEdit>("Edit_sdvig")->text(), "shift");
    QTEST(mainChild<QPushButton>("Button_zoom")->text(), "zoom");
    QTEST(redraws(), "redraws");
    QTEST(int(scaleSpy->count()), "scaleUpdates");
    // SPEED of trace 2, 1.2, shown with a decimal comma and three places.
    if (action == QLatin1String("master next"))
        QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), QStringLiteral("1,200"));
}

// The largest range and the comparison traces are read where the rows stand: the
// comparison list stays on its row and announces nothing; the probing leaves the
// list probing until the redraw, which ends it.
void TestDataModule::probingAndRedrawLeaveTheComparisonRow()
{
    startWith(QStringLiteral("Kostra ver.1"), 2, {3, 7, 9});
    TDataModule1 &dm = *DataModule1;
    Dataset &picture = dm.t_picture;
    // Puts the list on its second row, number 1 counted from 0. The spy is made after this move,
    // so it should see nothing at all.
    picture.tag = MoveTag::ProgramMove;
    picture.next();
    QCOMPARE(picture.recNo(), 1);
    QSignalSpy rowSpy(&dm, &TDataModule1::comparisonRowChanged);
    Form1->displayState().scaleMax = 0;

    // The list stands on the row with SCALE 960, so a maximum of 1440 shows that the other rows
    // were read as well, without leaving this one.
    Form1->UpdateScaleLimits();
    QCOMPARE(Form1->displayState().scaleMax, 1440.0f);
    QCOMPARE(picture.tag, MoveTag::RangeProbe);
    QCOMPARE(picture.recNo(), 1);

    Form1->RedrawTraces(0);
    QCOMPARE(picture.tag, MoveTag::UserMove);
    QCOMPARE(picture.recNo(), 1);
    QCOMPARE(rowSpy.count(), 0);
}

void TestDataModule::addToComparison_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("shifts");
    QTest::addColumn<QString>("newName");

    QTest::newRow("empty set") << 0 << "/srv/velmar/Data/" << "1" << "0" << "trace 2";
    QTest::newRow("one row") << 1 << "/srv/velmar/Data/" << "1 2" << "0 5" << "trace 2";
    // The part of the folder from /DATA/ on is put before the trace's name; the folder of the rows
    // above, spelled Data, adds nothing.
    QTest::newRow("two rows, folder below DATA") << 2 << "/srv/velmar/DATA/line 4/" << "1 2 3" << "0 5 10"
                                                 << "/DATA/line 4/trace 2";
    // Three rows fill the set, so numbers and shifts must stay as they were. The new name is not
    // compared in this case.
    QTest::newRow("full set") << 3 << "/srv/velmar/DATA/x/" << "1 2 3" << "0 5 10" << "";
}

void TestDataModule::addToComparison()
{
    QFETCH(int, existing);
    QFETCH(QString, folder);
    QList<int> shifts;
    // Shifts 0, 5, 10, the same steps of 5 the program gives, so the new row's shift simply
    // continues them.
    for (int i = 0; i < existing; ++i)
        shifts << i * 5;
    startWith(QStringLiteral("Kostra-2 ver.2"), 3, shifts);
    TDataModule1 &dm = *DataModule1;
    // The caption's folder is what the new row's name is built from, so it is set before the row
    // is added.
    Form1->setDatabaseCaption(folder);
    // Trace 2 and not the first, so that the copied name, speed and points show that the current
    // row was taken.
    dm.t_master.next();
    dm.t_master.edit();
    // The tick is there to show the difference: a successful add clears it, a refused one leaves
    // it.
    dm.t_master.setValue(QStringLiteral("PICTURE"), true);
    dm.t_master.post();
    redrawSpy->clear();

    if (existing == 3) {
        QVERIFY_THROWS_EXCEPTION(ComparisonFull, dm.AddToComparison(dm.t_master, dm.t_picture));
        QVERIFY(dm.t_master.asBoolean(QStringLiteral("PICTURE"))); // the tick stays
        QCOMPARE(redraws(), QString());
    } else {
        // As the add button does: the trace list's own display is suspended.
        dm.t_master.disableControls();
        dm.AddToComparison(dm.t_master, dm.t_picture);
        // Resuming the display tells of a change of row. The tag, set just before, keeps that from
        // counting as a user's move, which would add a redraw to the single "0" expected below.
        dm.t_master.tag = MoveTag::ProgramMove;
        dm.t_master.enableControls();
        QVERIFY(!dm.t_master.asBoolean(QStringLiteral("PICTURE")));
        QCOMPARE(redraws(), QStringLiteral("0"));
        dm.t_picture.last();
        QTEST(dm.t_picture.asString(QStringLiteral("MEMO")), "newName");
        // The 20 bytes of value 2 that startWith() gave trace 2.
        QCOMPARE(dm.t_picture.asBytes(QStringLiteral("POINTS")), QByteArray(20, char(2)));
        QCOMPARE(dm.t_picture.asString(QStringLiteral("SPEED")), QStringLiteral("1,200"));
        QCOMPARE(dm.t_picture.asBoolean(QStringLiteral("PICTURE")), false);
    }
    QTEST(column(dm.t_picture, "REC_ID"), "numbers");
    QTEST(column(dm.t_picture, "SDVIG"), "shifts");
    // The text is compared whole because it is what the user reads when the set is full.
    QCOMPARE(ComparisonFull().what(),
             "Можно сравнивать не более 4-х рефлектограмм. Удалите ненужные рефлектограммы из таблицы сравнения");
}

// Deleting head rows without renumbering leaves positions 2 and 3; a new row must
// still be added (its number may repeat until the next renumbering).
void TestDataModule::addAfterHeadRowsWereDeleted()
{
    startWith(QStringLiteral("Kostra-2 ver.2"), 1, {0, 5, 10});
    TDataModule1 &dm = *DataModule1;
    dm.t_picture.tag = MoveTag::ProgramMove;
    dm.t_picture.first();
    // Leaves numbers 2 and 3. With two rows left the added one becomes number 3, which is already
    // taken, hence "2 3 3".
    dm.t_picture.remove();
    dm.AddToComparison(dm.t_master, dm.t_picture);
    QCOMPARE(column(dm.t_picture, "REC_ID"), QStringLiteral("2 3 3"));
    QCOMPARE(column(dm.t_picture, "MEMO"), QStringLiteral("trace 2 trace 3 trace 1"));
    // Numbers become 1, 2, 3 in row order and shifts 0, 5, 10, while the rows keep their places.
    dm.RenumberComparison(dm.t_picture);
    QCOMPARE(column(dm.t_picture, "REC_ID"), QStringLiteral("1 2 3"));
    QCOMPARE(column(dm.t_picture, "SDVIG"), QStringLiteral("0 5 10"));
}

void TestDataModule::renumberAndDeleteMarked_data()
{
    // One digit per comparison row, 1 for a ticked one: "011" ticks rows 2 and 3.
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("none ticked") << "000" << "trace 1 trace 2 trace 3";
    QTest::newRow("all ticked") << "111" << "";
    QTest::newRow("first ticked") << "100" << "trace 2 trace 3";
    QTest::newRow("last two ticked") << "011" << "trace 1";
}

void TestDataModule::renumberAndDeleteMarked()
{
    QFETCH(QString, ticks);
    // Shifts 3, 7, 9 are off the steps of 5, so the renumbering at the end has something to
    // correct.
    startWith(QStringLiteral("Kostra-2 ver.2"), 4, {3, 7, 9});
    TDataModule1 &dm = *DataModule1;
    Dataset &t = dm.t_picture;
    t.tag = MoveTag::ProgramMove;
    t.first();
    // The loop runs past the last row, so DeleteMarked() starts with the list at its end.
    for (int i = 0; i < 3; ++i, t.next())
        dm.setTicked(t, ticks[i] == QLatin1Char('1'));
    dm.DeleteMarked(t);
    QTEST(column(t, "MEMO"), "remaining");
    // After the deletion the list stands on its first row, or on -1 when no row is left.
    QCOMPARE(t.recNo(), t.isEmpty() ? -1 : 0);
    dm.RenumberComparison(t);
    QStringList numbers, shifts;
    // Built from the number of rows left: one row expects "1" and "0", and an empty list expects
    // two empty strings.
    for (int i = 0; i < t.recordCount(); ++i) {
        numbers << QString::number(i + 1);
        shifts << QString::number(i * 5);
    }
    QCOMPARE(column(t, "REC_ID"), numbers.join(' '));
    QCOMPARE(column(t, "SDVIG"), shifts.join(' '));
}

void TestDataModule::deletingLastTraceHidesWorkArea()
{
    startWith(QStringLiteral("Pelion ver.1"), 2, {0});
    TDataModule1 &dm = *DataModule1;
    // isHidden() asks whether the panel itself was hidden, so the answer does not depend on the
    // window being on screen.
    QVERIFY(!mainChild<QWidget>("Panel_main")->isHidden());
    // Adds a copy to the one comparison row from the start, which makes the two expected at the
    // end.
    dm.AddToComparison(dm.t_master, dm.t_picture);
    Dataset &t = dm.t_master;
    // Each trace is ticked through an ordinary edit and post, so DeleteMarked() below empties the
    // trace list.
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        t.setValue(QStringLiteral("PICTURE"), true);
        t.post();
    }
    dm.DeleteMarked(t);
    QCOMPARE(dm.MasterCount, 0);
    QVERIFY(mainChild<QWidget>("Panel_main")->isHidden());
    QCOMPARE(dm.t_picture.recordCount(), 2); // the copies stay
}

void TestDataModule::velocityFactorRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored");
    // The bounds 1 and 3 are themselves allowed; 0,999 and 3,001 are the nearest values outside at
    // three decimals.
    QTest::newRow("lower bound") << "ТПП" << "1" << true;
    QTest::newRow("upper bound") << "КСПП" << "3" << true;
    QTest::newRow("below") << "ТПП" << "0,999" << false;
    QTest::newRow("above") << "ТПП" << "3,001" << false;
    QTest::newRow("empty name") << "" << "1,5" << false;
    QTest::newRow("no value") << "ТПП" << "" << false;
}

void TestDataModule::velocityFactorRows()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, stored);
    startWith(QStringLiteral("Kostra ver.1"), 1, {});
    Dataset &ku = DataModule1->t_ku_list;
    ku.append();
    // A new row starts with its tick set to False and not empty.
    QCOMPARE(ku.asString(QStringLiteral("picture")), QStringLiteral("False"));
    ku.setAsString(QStringLiteral("name_ku"), name);
    ku.setAsString(QStringLiteral("value_ku"), value);
    // post() answers false for a row that breaks the rule, and the row is dropped from the list as
    // well.
    QCOMPARE(ku.post(), stored);
    QCOMPARE(ku.recordCount(), stored ? 1 : 0);
    // Reopening reads the table again, so the count now speaks for the file and not for rows held
    // in memory.
    ku.close();
    ku.open();
    QCOMPARE(ku.recordCount(), stored ? 1 : 0);

    // An edit that breaks the rule shows the stored values again.
    if (stored) {
        // 4 is above the upper bound of 3, so post() refuses it and the field must show the value
        // stored before.
        ku.edit();
        ku.setAsString(QStringLiteral("value_ku"), QStringLiteral("4"));
        QVERIFY(!ku.post());
        QCOMPARE(ku.asString(QStringLiteral("value_ku")), NumberText::formatFixed(NumberText::strToFloat(value), 4, 3));
    }
}

void TestDataModule::traceShift_data()
{
    // The list that is current when the shift is set: 1 the trace list, 2 the comparison list. The
    // other list's shifts must not change.
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("traceShifts");
    QTest::addColumn<QString>("comparisonShifts");
    QTest::addColumn<QString>("redraws");
    // Posting the trace row is itself a change of the current trace: one more redraw.
    QTest::newRow("trace list") << 1 << -130 << "-130 2" << "0 5" << "1,1";
    QTest::newRow("comparison list") << 2 << 130 << "1 2" << "130 5" << "1";
    // One step past the limit of -130: neither list changes and nothing is redrawn.
    QTest::newRow("below the axis") << 1 << -131 << "1 2" << "0 5" << "";
    QTest::newRow("above the axis") << 2 << 131 << "1 2" << "0 5" << "";
}

void TestDataModule::traceShift()
{
    QFETCH(int, list);
    QFETCH(int, value);
    startWith(QStringLiteral("Kostra ver.1"), 2, {0, 5});
    Form1->displayState().currentList = qint8(list);
    mainChild<QLineEdit>("Edit_sdvig")->setText(QStringLiteral("x"));
    redrawSpy->clear();
    // The limits are passed upper first, then lower. Both ends are allowed, as the rows with -130
    // and 130 show.
    Form1->SetTraceShift(value, 130, -130);
    QTEST(column(DataModule1->t_master, "SDVIG"), "traceShifts");
    QTEST(column(DataModule1->t_picture, "SDVIG"), "comparisonShifts");
    QTEST(redraws(), "redraws");
    // The box takes the new number when the shift was accepted; after a refusal it keeps the "x"
    // put there above.
    QCOMPARE(mainChild<QLineEdit>("Edit_sdvig")->text(),
             redraws().isEmpty() ? QStringLiteral("x") : QString::number(value));
}

// A fill that fails leaves no half-built row for the next move to post.
void TestDataModule::failedAppendLeavesNoRow()
{
    startWith(QStringLiteral("Kostra ver.1"), 2, {});
    Dataset &all = DataModule1->t_master2;
    TraceRecord unreadable;
    // This text cannot be turned into a number, so appendTrace() throws while filling the row.
    unreadable.speed = QStringLiteral("not a number");
    QVERIFY_THROWS_EXCEPTION(ConversionError, DataModule1->appendTrace(unreadable));
    // Back in Browse with the old count, the list has no open row that a later move could post.
    QCOMPARE(all.state(), Dataset::State::Browse);
    QCOMPARE(all.recordCount(), 2);
    // The list still takes a proper trace after the failure: 2 + 1 = 3 rows in the file.
    DataModule1->appendTrace(traceOfType(QStringLiteral("Kostra ver.1")));
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 3);
}

// Deleting the ticked rows is one transaction: a failure part way leaves every row.
void TestDataModule::interruptedDeleteMarkedDeletesNothing()
{
    for (int i = 1; i <= 4; ++i)
        ScratchProgram::addTrace(p->defaultDb(), i, QStringLiteral("Kostra ver.1"), {{QStringLiteral("PICTURE"), true}});
    // The trigger refuses row 3, so rows deleted before it must come back. It is created in the
    // file before the program opens it.
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON master WHEN old.REC_ID = 3 "
                                                           "BEGIN SELECT RAISE(ABORT, 'interrupted'); END"));
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    p->start();
    TDataModule1 &dm = *DataModule1;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.DeleteMarked(dm.t_master));
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 4);
    QCOMPARE(dm.t_master.recordCount(), 4);
    QCOMPARE(dm.MasterCount, 4);

    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("DROP TRIGGER fail"));
    // The same call works once the trigger is gone, which also shows that the ticks survived the
    // failed attempt.
    dm.DeleteMarked(dm.t_master);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 0);
    QCOMPARE(dm.MasterCount, 0);
}

void TestDataModule::damagedValuesReadAsEmpty_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("field");
    QTest::newRow("SCALE") << "Data/vlm40_data.mdb" << "SCALE";
    QTest::newRow("SPEED") << "Data/vlm40_data.mdb" << "SPEED";
    QTest::newRow("SDVIG") << "Data/vlm40_data.mdb" << "SDVIG";
    QTest::newRow("PICTURE") << "Data/vlm40_data.mdb" << "PICTURE";
    QTest::newRow("comparison SCALE") << "Data/vlm40_pic.mdb" << "SCALE";
}

// One text value where a number belongs: the row reads it as empty and the user is
// told once which table, row and column it was; everything else goes on working.
void TestDataModule::damagedValuesReadAsEmpty()
{
    QFETCH(QString, database);
    QFETCH(QString, field);
    const QString type = QStringLiteral("Kostra-2 ver.2");
    // Both files get the same three rows, so either can be the damaged one while the other stays
    // sound.
    for (int i = 1; i <= 3; ++i) {
        ScratchProgram::addTrace(p->defaultDb(), i, type);
        ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), i, type);
    }
    // SQLite stores text even in a column declared as a number, so 'abc' really is in the file.
    ScratchProgram::execSql(p->path(database), QStringLiteral("UPDATE master SET %1 = 'abc' WHERE REC_ID = 2").arg(field));
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    p->start();
    TDataModule1 &dm = *DataModule1;

    // A list that reads its values on demand tells of the damage once the row is read.
    Dataset &damaged = database.contains(QStringLiteral("pic")) ? dm.t_picture : dm.t_master;
    QCOMPARE(damaged.recordCount(), 3);
    // Row 1 counted from 0 is REC_ID 2. Asking for its text makes the list read the row.
    QCOMPARE(damaged.textAt(1, damaged.fieldIndex(field)), QString());
    // Waits for the message, which may come through the event loop after the read has returned.
    QTRY_COMPARE(p->responder.shown.size(), 1);
    const QString told = p->responder.shown[0].text;
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
    // The warning must name the table, the file, the row, the column and the text found there, so
    // that the user can find the value.
    for (const QString &part : {QStringLiteral("«master»"), QFileInfo(database).fileName(), QStringLiteral("REC_ID 2"),
                                QStringLiteral("«%1»").arg(field), QStringLiteral("«abc»")})
        QVERIFY2(told.contains(part), qPrintable(told));

    // Moving onto the row, another type and back, and an append say nothing more.
    dm.t_master.next();
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(3);
    Form1->SetupDeviceType();
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(4);
    Form1->SetupDeviceType();
    dm.appendTrace(traceOfType(type));
    // Lets a message still queued arrive, so that a second warning would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 4);
}

// A row whose every value but its number is empty: moves over it and appends work.
void TestDataModule::rowWithoutValues()
{
    const QString type = QStringLiteral("Kostra-2 ver.2");
    ScratchProgram::addTrace(p->defaultDb(), 1, type);
    // Leaves the other columns without a value; number and type are needed for the row to appear
    // in the list.
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("INSERT INTO master (REC_ID, DEVICE_TYPE) VALUES (2, '%1')").arg(type));
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    p->start();
    TDataModule1 &dm = *DataModule1;
    // Steps onto the empty row, back off it and onto it again, so it is both entered and left.
    dm.t_master.next();
    dm.t_master.prior();
    dm.t_master.last();
    dm.appendTrace(traceOfType(type));
    QCOMPARE(p->responder.shown.size(), 0);
    QCOMPARE(ScratchProgram::traceCount(p->defaultDb()), 3);
}

void TestDataModule::missingColumnIsAForeignFile()
{
    const QString other = p->path(QStringLiteral("other/old.mdb"));
    QDir().mkpath(QFileInfo(other).path());
    // Has the right table name, and a row of a real type, but lacks most of the columns the
    // program reads, such as SPEED and POINTS.
    ScratchProgram::execSql(other, QStringLiteral("CREATE TABLE master (REC_ID INTEGER PRIMARY KEY, MEMO TEXT, DEVICE_TYPE TEXT)"));
    ScratchProgram::execSql(other, QStringLiteral("INSERT INTO master VALUES (1, 'line', 'Kostra-2 ver.2')"));
    // The registry must name this file before the start, since that is when the program looks for
    // its database.
    DataSourceRegistry(p->registryPath()).setDbq(QStringLiteral("vlm40_data"), other);
    p->start();
    // Handled as a foreign file at start-up: the default database is used instead.
    QCOMPARE(DataSourceRegistry(p->registryPath()).dbq(QStringLiteral("vlm40_data")), p->defaultDb());
    QVERIFY(DataModule1->t_master.active());
    QVERIFY(p->responder.shown.isEmpty());
}

void TestDataModule::traceCountKept_data()
{
    // Either a word for a change made through the data module or an SQL statement run on the file.
    QTest::addColumn<QString>("change");
    QTest::newRow("appended") << "append";
    QTest::newRow("deleted from the list") << "delete";
    QTest::newRow("deleted by another program") << "DELETE FROM master WHERE REC_ID = 2";
    // Takes two of the three traces of the listed type, leaving it 1 and giving Pelion 3.
    QTest::newRow("retyped by another program") << "UPDATE master SET DEVICE_TYPE = 'Pelion ver.1' WHERE REC_ID <= 2";
    QTest::newRow("type taken away") << "UPDATE master SET DEVICE_TYPE = NULL WHERE REC_ID = 3";
    // Row 4 is the one Pelion trace, so its type falls to 0. The query on master_count leaves out
    // such zeros, as grouping the rows yields no line for them.
    QTest::newRow("typed anew") << "UPDATE master SET DEVICE_TYPE = 'Kostra-2 ver.2' WHERE REC_ID = 4";
    QTest::newRow("a file that keeps no count") << "DROP TABLE master_count";
}

// The trace list opens on the count the file keeps of each type: whoever changes the
// rows, it stays the count of the rows, and a file without it has its rows counted.
void TestDataModule::traceCountKept()
{
    QFETCH(QString, change);
    const QString type = QStringLiteral("Kostra-2 ver.2");
    startWith(type, 3, {});
    // Rows 4 and 5 arrive while the program runs: one of another type, one with no type, which
    // belongs to no count.
    ScratchProgram::addTrace(p->defaultDb(), 4, QStringLiteral("Pelion ver.1"));
    ScratchProgram::execSql(p->defaultDb(), QStringLiteral("INSERT INTO master (REC_ID) VALUES (5)"));
    TDataModule1 &dm = *DataModule1;
    if (change == QLatin1String("append")) {
        dm.appendTrace(traceOfType(type));
        dm.appendTrace(traceOfType(QStringLiteral("Pelion ver.1")));
    } else if (change == QLatin1String("delete")) {
        dm.deleteCurrentRow(dm.t_master);
    } else {
        ScratchProgram::execSql(p->defaultDb(), change);
    }
    // Turns a query of type and number into one text. After "delete" both queries should give
    // "Kostra-2 ver.2=2,Pelion ver.1=1". A query that fails gives its error text, which then shows
    // in the comparison.
    const auto counted = [&](const QString &sql) {
        QStringList counts;
        QSqlQuery q(dm.traceConnection().database());
        if (!q.exec(sql))
            return q.lastError().text();
        while (q.next())
            counts << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return counts.join(QLatin1Char(','));
    };
    // Without the table there is no kept count to compare; that case is covered by the loop below.
    if (!change.startsWith(QLatin1String("DROP")))
        QCOMPARE(counted(QStringLiteral("SELECT DEVICE_TYPE, TRACES FROM master_count WHERE TRACES > 0 ORDER BY 1")),
                 counted(QStringLiteral("SELECT DEVICE_TYPE, count(*) FROM master WHERE DEVICE_TYPE IS NOT NULL "
                                        "GROUP BY 1 ORDER BY 1")));
    // Pelion comes first because the program started on the other type, so both selections really
    // change the list.
    for (const QString &listed : {QStringLiteral("Pelion ver.1"), type}) {
        dm.selectDeviceType(listed);
        QSqlQuery q(dm.traceConnection().database());
        QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM master WHERE DEVICE_TYPE = ?")));
        q.addBindValue(listed);
        QVERIFY(q.exec() && q.next());
        // The count is checked against one made afresh from the rows, and the number of rows in
        // the list against both.
        QCOMPARE(dm.MasterCount, q.value(0).toInt());
        QCOMPARE(dm.t_master.recordCount(), dm.MasterCount);
    }
    QVERIFY(p->responder.shown.isEmpty());
}

VELMAR_TEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
