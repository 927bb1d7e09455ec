/*
 * Checks the arrow buttons beside the traces by pressing them in a running program and reading
 * back what the user would see: cursor positions, readings, captions, redraws and the stored
 * shift. Most tests take rows from a _data function, start a scratch program with traces and
 * settings prepared for the case, then press an arrow and compare. The press itself makes the
 * first step; later steps come from a timer belonging to that arrow, while cngTimeout runs
 * alongside it. The program has to be started before a widget or timer is looked up, and redraws
 * are counted only from the end of the start.
 */
#include "ArrowButton.h"
#include "Chart.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "NavigationColumn.h"
#include "NumberText.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

// The left column of the main window driven by real presses and releases with the
// repeat timers running. Timed checks look only at safe points: before the first
// repeat is due and well after it.
class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after each test function, and again for each data row,
    // so a row gets its own database, settings and window and cannot inherit a zoom factor or
    // cursor from the row before.
    void init();
    void cleanup();
    void shortClickMovesOneSample_data();
    void shortClickMovesOneSample();
    void holdRepeatsAndAccelerates_data();
    void holdRepeatsAndAccelerates();
    void cursorStopsAtTheEnds_data();
    void cursorStopsAtTheEnds();
    void zoomedK2StepKeepsK1Active();
    void zoomArrowAtItsLimit_data();
    void zoomArrowAtItsLimit();
    void heldZoomRunsToTheLimits();
    void zoomCentreFollowsTheActiveCursor_data();
    void zoomCentreFollowsTheActiveCursor();
    void resetAfterARecordChangeWroteTheCaption();
    void varnelZoomArrowsTakeNoPress();
    void kuSteps_data();
    void kuSteps();
    void shiftSteps_data();
    void shiftSteps();
    void failingStepEndsTheRepeat();

private:
    void startWith(const QString &type, const QList<QVariantMap> &traces, const QString &settings = QString());
    void startKostra(const QString &settings = QString(), double speed = 1.5);
    ArrowButton *button(const QString &name) const;
    // Returns null for an arrow that is not in the table. Callers use the result directly, so a
    // test for a new arrow needs a new table row first.
    static QTimer *timerOf(const ArrowButton *b);
    // Press, hold for ms with the timers running (0: release at once), release.
    static void hold(ArrowButton *b, int ms, Qt::MouseButton mouse = Qt::LeftButton);
    static float centreOf(const QLineEdit *reading);
    int storedShift() const;
    QString redraws() const;

    std::unique_ptr<ScratchProgram> p;
    // Declared after p, so it is also destroyed before p if cleanup has not already emptied both.
    std::unique_ptr<QSignalSpy> redrawSpy;
};

void TestNavigation::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestNavigation::cleanup()
{
    // Reverse order of creation: the spy is dropped while the program it listened to still exists.
    redrawSpy.reset();
    p.reset();
}

void TestNavigation::startWith(const QString &type, const QList<QVariantMap> &traces, const QString &settings)
{
    // Trace numbers count from 1, and storedShift relies on that when it asks for REC_ID 1.
    for (int i = 0; i < traces.size(); ++i)
        ScratchProgram::addTrace(p->defaultDb(), i + 1, type, traces[i]);
    // The extra settings land in the same [Form1] section as Type, so they must be plain key=value
    // lines. They have to be written before start, which is when the program takes them over.
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n%2").arg(type, settings));
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Created only once the window is exposed, so redraws made during the start are not recorded
    // and redraws() begins empty in each test.
    redrawSpy = std::make_unique<QSignalSpy>(Form1, &TForm1::tracesRedrawn);
}

// Two Kostra traces of 960 m: 4 m per cursor step at KU 1,5, zoom up to 16.
// K1 stands at position 5, K2 at 100.
void TestNavigation::startKostra(const QString &settings, double speed)
{
    // Both traces are equal, so a move to the second record changes the record but not the scale
    // or KU. In the settings below, 20,00 m at 4 m per step is position 5, and 400,00 m is
    // position 100.
    const QVariantMap row{{QStringLiteral("SCALE"), 960}, {QStringLiteral("SPEED"), speed}};
    startWith(QStringLiteral("Kostra ver.1"), {row, row}, QStringLiteral("K1=20,00\nK2=400,00\n") + settings);
}

ArrowButton *TestNavigation::button(const QString &name) const
{
    return mainChild<ArrowButton>(name);
}

QTimer *TestNavigation::timerOf(const ArrowButton *b)
{
    // Pairs each arrow with its repeat timer by object name. The table is written out because the
    // two shift timers do not follow the naming of the others.
    const std::pair<const char *, const char *> timers[] = {
        {"SpeedButton_k1_inc", "Timer_k1_inc"},     {"SpeedButton_k1_dec", "Timer_k1_dec"},
        {"SpeedButton_k2_inc", "Timer_k2_inc"},     {"SpeedButton_k2_dec", "Timer_k2_dec"},
        {"SpeedButton_ku_inc", "Timer_ku_inc"},     {"SpeedButton_ku_dec", "Timer_ku_dec"},
        {"SpeedButton_zoom_inc", "Timer_zoom_inc"}, {"SpeedButton_zoom_dec", "Timer_zoom_dec"},
        {"SpeedButton_sdvig_inc", "TimerSdvigUp"},  {"SpeedButton_sdvig_dec", "TimerSdvigDown"}};
    for (const auto &[arrow, timer] : timers)
        if (mainChild<ArrowButton>(arrow) == b)
            return mainChild<QTimer>(timer);
    return nullptr;
}

// The press alone makes one step. Repeats need the event loop, which runs only inside qWait, so a
// hold of 0 gives exactly that one step while a longer hold lets the timers fire.
void TestNavigation::hold(ArrowButton *b, int ms, Qt::MouseButton mouse)
{
    QTest::mousePress(b, mouse);
    if (ms > 0)
        QTest::qWait(ms);
    QTest::mouseRelease(b, mouse);
}

// The centre a zoom takes: the reading × 2/3 × KU.
float TestNavigation::centreOf(const QLineEdit *reading)
{
    // The texts use a decimal comma, hence NumberText. The product is formed in long double and
    // narrowed to float once, at the end. A reading of 20,00 gives 20 at KU 1,500 but 16 at KU
    // 1,200.
    return float(NumberText::strToFloat(reading->text()) * (2.0L / 3.0L)
                 * NumberText::strToFloat(mainChild<QLineEdit>("Edit_ku")->text()));
}

// SDVIG of the first trace as the database file holds it.
int TestNavigation::storedShift() const
{
    // Stays INT_MIN if the file cannot be opened or the record is not found, a value no data row
    // expects, so a failed read cannot pass as a match.
    int shift = INT_MIN;
    {
        // A connection of its own, under a separate name, reads what has reached the file instead
        // of asking the running program. The enclosing block limits the life of the connection
        // object and the query.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(p->defaultDb());
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT SDVIG FROM master WHERE REC_ID = 1"), db);
            if (q.next())
                shift = q.value(0).toInt();
        }
    }
    // Qt requires that no connection object or query still uses a connection when it is removed,
    // so this has to stay after the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return shift;
}

// Joins the first argument of each recorded tracesRedrawn in order of arrival. Four zoom steps
// read "1,1,1,1", a single KU step reads "2", and no redraw gives an empty string.
QString TestNavigation::redraws() const
{
    QStringList modes;
    for (const QList<QVariant> &call : *redrawSpy)
        modes << call[0].toString();
    return modes.join(QLatin1Char(','));
}

void TestNavigation::shortClickMovesOneSample_data()
{
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<int>("mouse");
    QTest::addColumn<bool>("k2");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reading");
    QTest::newRow("K1 right") << "SpeedButton_k1_inc" << int(Qt::LeftButton) << false << 6 << "24,00";
    QTest::newRow("K1 left") << "SpeedButton_k1_dec" << int(Qt::LeftButton) << false << 4 << "16,00";
    QTest::newRow("K2 right") << "SpeedButton_k2_inc" << int(Qt::LeftButton) << true << 101 << "404,00";
    // The arrows answer to the right mouse button just as to the left.
    QTest::newRow("K2 left, right mouse button") << "SpeedButton_k2_dec" << int(Qt::RightButton) << true << 99 << "396,00";
}

void TestNavigation::shortClickMovesOneSample()
{
    QFETCH(QString, arrow);
    QFETCH(int, mouse);
    QFETCH(bool, k2);
    startKostra();
    // Confirms the starting positions first, since the expected values count from them: 5 + 1 is
    // position 6, and 6 × 4 m is the reading 24,00.
    QCOMPARE(Form1->displayState().posK1, 5);
    QCOMPARE(Form1->displayState().posK2, 100);
    ArrowButton *b = button(arrow);
    hold(b, 0, Qt::MouseButton(mouse));
    QTEST(k2 ? Form1->displayState().posK2 : Form1->displayState().posK1, "position");
    QTEST((k2 ? mainChild<QLineEdit>("Edit_k2") : mainChild<QLineEdit>("Edit_k1"))->text(), "reading");
    // The other cursor must stay where it was.
    QCOMPARE(k2 ? Form1->displayState().posK1 : Form1->displayState().posK2, k2 ? 5 : 100);
    // At factor 1 the cursor pressed becomes the active one.
    QCOMPARE(Form1->K1Active(), !k2);
    // Release has to stop both the repeat and the acceleration timer and leave the step size at 1,
    // or the next press would start with a larger step.
    QVERIFY(!timerOf(b)->isActive());
    QVERIFY(!mainChild<QTimer>("cngTimeout")->isActive());
    QCOMPARE(mainChild<NavigationColumn>("Panel2")->repeatStep, 1);
}

void TestNavigation::holdRepeatsAndAccelerates_data()
{
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<bool>("k2");
    QTest::addColumn<int>("direction");
    QTest::newRow("K1 right") << "SpeedButton_k1_inc" << false << +1;
    QTest::newRow("K2 left") << "SpeedButton_k2_dec" << true << -1;
}

void TestNavigation::holdRepeatsAndAccelerates()
{
    QFETCH(QString, arrow);
    QFETCH(bool, k2);
    QFETCH(int, direction);
    startKostra();
    // A reference into the display state, so every later use reads the current position and not
    // the one at this point.
    const int &position = k2 ? Form1->displayState().posK2 : Form1->displayState().posK1;
    ArrowButton *b = button(arrow);
    QTimer *timer = timerOf(b);
    // Each repeat: how far it moved and the step size it was made with.
    QList<std::pair<int, int>> repeats;
    int last = position;
    // Qt calls slots in the order they were connected. This one is connected after the program has
    // started, so it sees the position once the repeat has been made, together with the step size
    // used for it.
    connect(timer, &QTimer::timeout, this, [&] {
        repeats << std::pair(position - last, mainChild<NavigationColumn>("Panel2")->repeatStep);
        last = position;
    });

    const int start = position;
    QTest::mousePress(b, Qt::LeftButton);
    QCOMPARE(position, start + direction);
    // Takes the press's own step out of the count, so that the first recorded repeat measures only
    // itself.
    last = position;
    QVERIFY(timer->isActive());
    // The first repeat is due 500 ms after the press. From then on the interval is 100 ms, as
    // checked after the second wait.
    QCOMPARE(timer->interval(), 500);
    QVERIFY(mainChild<QTimer>("cngTimeout")->isActive());

    QTest::qWait(250); // the first repeat is not due yet
    QCOMPARE(position, start + direction);
    QVERIFY(repeats.isEmpty());
    QCOMPARE(mainChild<NavigationColumn>("Panel2")->repeatStep, 1);

    QTest::qWait(400); // past the first repeat
    QVERIFY(!repeats.isEmpty());
    QCOMPARE(timer->interval(), 100);
    QVERIFY(mainChild<NavigationColumn>("Panel2")->repeatStep >= 2);

    QTest::qWait(600); // the step grows again after another 500 ms
    QVERIFY2(repeats.size() >= 4, qPrintable(QString::number(repeats.size())));
    QVERIFY(mainChild<NavigationColumn>("Panel2")->repeatStep >= 3);
    // Every repeat must have moved by exactly the step size in force, in the arrow's direction,
    // and the step may grow but never shrink during one hold.
    int previousStep = 1;
    for (const auto &[moved, step] : std::as_const(repeats)) {
        QCOMPARE(moved, direction * step);
        QVERIFY(step >= previousStep);
        previousStep = step;
    }
    // The last repeat really moved by 3 or more, so the growth reached the cursor and not just the
    // counter.
    QVERIFY(previousStep >= 3);

    QTest::mouseRelease(b, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    QVERIFY(!mainChild<QTimer>("cngTimeout")->isActive());
    QCOMPARE(mainChild<NavigationColumn>("Panel2")->repeatStep, 1);
    // Release stops the timers without making a step of its own.
    QCOMPARE(position, last);
}

void TestNavigation::cursorStopsAtTheEnds_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("startPosition");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reading");
    // Varnel ver.4: 100 m in 100 samples, positions 0 to 100.
    QTest::newRow("held right at the end") << "K1=98,00\nPOS_K1=98\n" << 98 << "SpeedButton_k1_inc" << 1200 << 100
                                           << "100,00";
    // Mirror of the row above. A hold of 1200 ms is long enough for steps larger than 1, so the
    // repeats would run past the end if they were not held at it.
    QTest::newRow("held left at the start") << "K1=2,00\nPOS_K1=2\n" << 2 << "SpeedButton_k1_dec" << 1200 << 0 << "0,00";
    // One step right from -5 would be -4, still outside the trace. The expected 0 shows that the
    // result is brought into range, not merely increased.
    QTest::newRow("hand-edited position before the start") << "K1=-5,00\nPOS_K1=-5\n" << -5 << "SpeedButton_k1_inc" << 0
                                                           << 0 << "0,00";
}

void TestNavigation::cursorStopsAtTheEnds()
{
    QFETCH(QString, settings);
    QFETCH(QString, arrow);
    QFETCH(int, holdMs);
    QByteArray samples(100, 0);
    startWith(QStringLiteral("Varnel ver.4"),
              {{{QStringLiteral("SCALE"), 100}, {QStringLiteral("ZOOM_L"), 1}, {QStringLiteral("POINTS"), samples}}},
              settings);
    QTEST(Form1->displayState().posK1, "startPosition");
    ArrowButton *b = button(arrow);
    // The press comes before the extremes are first read, so a start position of -5 does not count
    // against the lower bound.
    QTest::mousePress(b, Qt::LeftButton);
    // Every step, the press's and each repeat's, leaves the cursor inside the trace.
    int lowest = Form1->displayState().posK1, highest = Form1->displayState().posK1;
    connect(timerOf(b), &QTimer::timeout, this, [&] {
        lowest = std::min(lowest, Form1->displayState().posK1);
        highest = std::max(highest, Form1->displayState().posK1);
    });
    if (holdMs > 0)
        QTest::qWait(holdMs);
    QTest::mouseRelease(b, Qt::LeftButton);
    QVERIFY(lowest >= 0);
    QVERIFY(highest <= 100);
    QTEST(Form1->displayState().posK1, "position");
    QTEST(mainChild<QLineEdit>("Edit_k1")->text(), "reading");
}

void TestNavigation::zoomedK2StepKeepsK1Active()
{
    startKostra();
    hold(mainChild<ArrowButton>("SpeedButton_zoom_inc"), 0);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("2"));
    QVERIFY(!mainChild<ClickLabel>("Label_k1")->isEnabled());
    QVERIFY(!mainChild<ClickLabel>("Label_k2")->isEnabled());

    // At factor 2 neither the label nor the reading box may choose the cursor, so K1 has to be
    // still active after both clicks.
    QTest::mouseClick(mainChild<ClickLabel>("Label_k2"), Qt::LeftButton);
    QTest::mouseClick(mainChild<QLineEdit>("Edit_k2"), Qt::LeftButton);
    QVERIFY(Form1->K1Active());
    const int k1 = Form1->displayState().posK1, k2 = Form1->displayState().posK2;
    // The arrow still moves K2 while zoomed but does not make it active, unlike a press at factor
    // 1.
    hold(mainChild<ArrowButton>("SpeedButton_k2_inc"), 0);
    QCOMPARE(Form1->displayState().posK2, k2 + 1);
    QVERIFY(Form1->K1Active());
    QCOMPARE(Form1->displayState().posK1, k1);

    // Back at factor 1 the labels and boxes choose again.
    QTest::mouseClick(mainChild<QPushButton>("Button_zoom"), Qt::LeftButton);
    QVERIFY(mainChild<ClickLabel>("Label_k2")->isEnabled());
    QTest::mouseClick(mainChild<QLineEdit>("Edit_k2"), Qt::LeftButton);
    QVERIFY(!Form1->K1Active());
    QTest::mouseClick(mainChild<ClickLabel>("Label_k1"), Qt::LeftButton);
    QVERIFY(Form1->K1Active());
}

void TestNavigation::zoomArrowAtItsLimit_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("zoomMax");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("arrow");
    // The largest factor follows from the length of the trace: in these rows 60 m allows 1 and 240
    // m allows 4, and the 960 m of startKostra allow 16.
    QTest::newRow("increase with zoomMax 1") << 60 << 1 << "1" << "SpeedButton_zoom_inc";
    QTest::newRow("increase at zoomMax 4") << 240 << 4 << "4" << "SpeedButton_zoom_inc";
    QTest::newRow("decrease at factor 1") << 240 << 4 << "1" << "SpeedButton_zoom_dec";
}

void TestNavigation::zoomArrowAtItsLimit()
{
    QFETCH(int, scale);
    QFETCH(QString, factor);
    QFETCH(QString, arrow);
    startWith(QStringLiteral("Kostra ver.1"), {{{QStringLiteral("SCALE"), scale}}});
    QTEST(Form1->displayState().zoomMax, "zoomMax");
    // Puts the factor into the caption without zooming: no redraw is recorded and the labels stay
    // enabled, as the checks at the end confirm.
    Form1->showZoom(factor);
    // An arbitrary marker written straight into the display state. If the press at the limit took
    // a new centre, the comparison below would show it.
    const float centre = Form1->displayState().zoomCenter = 7;
    ArrowButton *b = button(arrow);
    QTest::mousePress(b, Qt::LeftButton);
    // A press that finds the factor already at its limit starts no timer. When the limit is
    // reached during a hold, the timer keeps running until release.
    QVERIFY(!timerOf(b)->isActive());
    QTest::qWait(250);
    QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), factor);
    QCOMPARE(redraws(), QString());
    QCOMPARE(Form1->displayState().zoomCenter, centre);
    QVERIFY(mainChild<ClickLabel>("Label_k1")->isEnabled());
}

void TestNavigation::heldZoomRunsToTheLimits()
{
    startKostra();
    QCOMPARE(Form1->displayState().zoomMax, 16);
    QTest::mousePress(mainChild<ArrowButton>("SpeedButton_zoom_inc"), Qt::LeftButton);
    // The press makes 2, and the repeats have to make 4, 8 and 16 within this wait.
    QTest::qWait(700);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("16"));
    QCOMPARE(redraws(), QStringLiteral("1,1,1,1")); // 2, 4, 8, 16 and nothing at the limit
    QVERIFY(mainChild<QTimer>("Timer_zoom_inc")->isActive());    // runs on until the release
    QTest::mouseRelease(mainChild<ArrowButton>("SpeedButton_zoom_inc"), Qt::LeftButton);
    QVERIFY(!mainChild<QTimer>("Timer_zoom_inc")->isActive());
    QVERIFY(!mainChild<ClickLabel>("Label_k1")->isEnabled());

    // The way back takes the same number of steps: 8 on the press, then 4, 2 and 1. Arriving at 1
    // enables the labels again.
    hold(mainChild<ArrowButton>("SpeedButton_zoom_dec"), 700);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("1"));
    QVERIFY(!mainChild<QTimer>("Timer_zoom_dec")->isActive());
    QVERIFY(mainChild<ClickLabel>("Label_k1")->isEnabled());
    QVERIFY(mainChild<ClickLabel>("Label_k2")->isEnabled());
}

void TestNavigation::zoomCentreFollowsTheActiveCursor_data()
{
    QTest::addColumn<bool>("k2");
    QTest::newRow("K1 active") << false;
    QTest::newRow("K2 active") << true;
}

void TestNavigation::zoomCentreFollowsTheActiveCursor()
{
    QFETCH(bool, k2);
    startKostra(QString(), 1.2); // a KU other than 1,5: the centre is not the reading itself
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), QStringLiteral("1,200"));
    // The cursor has to be chosen before the first zoom, since the labels are enabled only at
    // factor 1.
    if (k2)
        QTest::mouseClick(mainChild<ClickLabel>("Label_k2"), Qt::LeftButton);
    const QLineEdit *reading = k2 ? mainChild<QLineEdit>("Edit_k2") : mainChild<QLineEdit>("Edit_k1");
    ArrowButton *cursorArrow = mainChild<ArrowButton>(k2 ? "SpeedButton_k2_inc" : "SpeedButton_k1_inc");

    hold(mainChild<ArrowButton>("SpeedButton_zoom_inc"), 0);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("2"));
    QCOMPARE(Form1->displayState().zoomCenter, centreOf(reading));
    const float centreAt2 = Form1->displayState().zoomCenter;
    // Moves the reading away from the centre just taken. Without this step, a centre wrongly taken
    // again at factor 4 would look the same as one that stayed.
    hold(cursorArrow, 0);
    hold(mainChild<ArrowButton>("SpeedButton_zoom_inc"), 0);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("4"));
    QCOMPARE(Form1->displayState().zoomCenter, centreAt2); // beyond 2 the centre stays

    hold(cursorArrow, 0);
    hold(mainChild<ArrowButton>("SpeedButton_zoom_dec"), 0);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("2"));
    // Going down from 4 to 2 takes the centre again from the moved reading. The inequality makes
    // sure that the old centre cannot satisfy the next comparison.
    QVERIFY(Form1->displayState().zoomCenter != centreAt2);
    QCOMPARE(Form1->displayState().zoomCenter, centreOf(reading));
    QVERIFY(!mainChild<ClickLabel>("Label_k1")->isEnabled());

    // Another cursor step, so that the centre taken on arriving at factor 1 can be told from the
    // one at 2.
    hold(cursorArrow, 0);
    hold(mainChild<ArrowButton>("SpeedButton_zoom_dec"), 0);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("1"));
    QCOMPARE(Form1->displayState().zoomCenter, centreOf(reading));
    QVERIFY(mainChild<ClickLabel>("Label_k1")->isEnabled());
    QVERIFY(mainChild<ClickLabel>("Label_k2")->isEnabled());
    QCOMPARE(Form1->K1Active(), !k2);
    QCOMPARE(redraws(), QStringLiteral("1,1,1,1")); // the cursor steps redraw nothing
}

void TestNavigation::resetAfterARecordChangeWroteTheCaption()
{
    startKostra();
    hold(mainChild<ArrowButton>("SpeedButton_zoom_inc"), 0);
    // Changes the reading after the zoom took its centre, so a centre taken again later differs
    // from the stale one.
    hold(mainChild<ArrowButton>("SpeedButton_k1_inc"), 0);
    const float staleCentre = Form1->displayState().zoomCenter;
    // Another trace: the record change writes "1" and does not zoom.
    DataModule1->t_master.next();
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("1"));
    // After the record change the caption and the rest of the zoom state disagree: it reads 1
    // while the labels are still disabled and the centre is the old one.
    QVERIFY(!mainChild<ClickLabel>("Label_k1")->isEnabled());
    QVERIFY(!mainChild<ClickLabel>("Label_k2")->isEnabled());
    QCOMPARE(Form1->displayState().zoomCenter, staleCentre);

    // Forgets the redraws of the zoom and of the record change, leaving only what the button
    // causes.
    redrawSpy->clear();
    // The button must do its full reset although the caption already reads 1: take the centre from
    // the active cursor, enable the labels and redraw once.
    QTest::mouseClick(mainChild<QPushButton>("Button_zoom"), Qt::LeftButton);
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("1"));
    QVERIFY(Form1->displayState().zoomCenter != staleCentre);
    QCOMPARE(Form1->displayState().zoomCenter, centreOf(mainChild<QLineEdit>("Edit_k1")));
    QVERIFY(mainChild<ClickLabel>("Label_k1")->isEnabled());
    QVERIFY(mainChild<ClickLabel>("Label_k2")->isEnabled());
    QCOMPARE(redraws(), QStringLiteral("1"));
}

// A Varnel record shows the instrument's own zoom; the screen does not magnify it.
void TestNavigation::varnelZoomArrowsTakeNoPress()
{
    startWith(QStringLiteral("Varnel ver.4"), {{{QStringLiteral("SCALE"), 1000}, {QStringLiteral("ZOOM_L"), 10}}});
    // The caption comes from the record's ZOOM_L. Unlike a magnified Kostra trace, a factor above
    // 1 leaves the labels enabled here.
    QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("10"));
    for (const char *name : {"SpeedButton_zoom_dec", "SpeedButton_zoom_inc"}) {
        ArrowButton *b = mainChild<ArrowButton>(name);
        hold(b, 0);
        QCOMPARE(mainChild<QPushButton>("Button_zoom")->text(), QStringLiteral("10"));
        QVERIFY(mainChild<ClickLabel>("Label_k1")->isEnabled());
        QCOMPARE(redraws(), QString());
    }
}

void TestNavigation::kuSteps_data()
{
    // One step is repeatStep thousandths. The column pressed is the text right after the press,
    // repeats tells whether it changes further during the hold, and started whether the press
    // started the timers. From 2,999 a step of 3 gives 3,002, because 2,999 is still below the
    // limit; the next repeat finds the limit passed and changes nothing, yet the timers run on.
    QTest::addColumn<QString>("ku");
    QTest::addColumn<int>("repeatStep");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<bool>("started");
    QTest::newRow("up") << "1,500" << 1 << "SpeedButton_ku_inc" << "1,501" << true << true;
    QTest::newRow("down") << "1,500" << 1 << "SpeedButton_ku_dec" << "1,499" << true << true;
    // The limit is tested before the step, which is not cut at it.
    QTest::newRow("step of 3 past 3,000") << "2,999" << 3 << "SpeedButton_ku_inc" << "3,002" << false << true;
    QTest::newRow("3,000 not increased") << "3,000" << 1 << "SpeedButton_ku_inc" << "3,000" << false << false;
    QTest::newRow("1,000 not decreased") << "1,000" << 1 << "SpeedButton_ku_dec" << "1,000" << false << false;
}

void TestNavigation::kuSteps()
{
    QFETCH(QString, ku);
    QFETCH(QString, arrow);
    QFETCH(QString, pressed);
    QFETCH(bool, repeats);
    QFETCH(bool, started);
    startKostra();
    mainChild<QLineEdit>("Edit_ku")->setText(ku);
    QFETCH(int, repeatStep);
    // Sets the accelerated step directly instead of holding until it grows. The last check of this
    // test then shows that release returns it to 1.
    mainChild<NavigationColumn>("Panel2")->repeatStep = repeatStep;
    ArrowButton *b = button(arrow);
    QTimer *timer = timerOf(b);

    QTest::mousePress(b, Qt::LeftButton);
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), pressed);
    // Compared before the wait, because each repeat that changes KU could add further redraws.
    QCOMPARE(redraws(), ku == pressed ? QString() : QStringLiteral("2"));
    QCOMPARE(timer->isActive(), started);
    QCOMPARE(mainChild<QTimer>("cngTimeout")->isActive(), started);
    QTest::qWait(250); // two or so repeats, well before the step grows
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text() != pressed, repeats);
    QCOMPARE(timer->isActive(), started); // a repeat at the limit keeps the timer
    QTest::mouseRelease(b, Qt::LeftButton);

    QVERIFY(!timer->isActive());
    QVERIFY(!mainChild<QTimer>("cngTimeout")->isActive());
    QCOMPARE(mainChild<NavigationColumn>("Panel2")->repeatStep, 1);
}

void TestNavigation::shiftSteps_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("result");
    QTest::newRow("up inside") << 5 << "SpeedButton_sdvig_inc" << 0 << -130.0 << 130.0 << 6;
    QTest::newRow("down inside") << 5 << "SpeedButton_sdvig_dec" << 0 << -130.0 << 130.0 << 4;
    // The press makes 126 and four repeats reach 130. At a tick of 10 ms that leaves ample time in
    // 300 ms to show that the shift goes no further.
    QTest::newRow("held up to the top") << 125 << "SpeedButton_sdvig_inc" << 300 << -130.0 << 130.0 << 130;
    QTest::newRow("at the bottom") << -130 << "SpeedButton_sdvig_dec" << 0 << -130.0 << 130.0 << -130;
    // The bounds follow the axis as panned, truncated toward zero.
    QTest::newRow("axis panned down") << 40 << "SpeedButton_sdvig_inc" << 0 << -100.0 << 40.0 << 40;
    QTest::newRow("fractional top") << 10 << "SpeedButton_sdvig_inc" << 0 << -10.9 << 10.9 << 10;
    // Truncation turns -10.9 into -10, so the step down is refused. Rounding down would give -11
    // and let it through.
    QTest::newRow("fractional bottom") << -10 << "SpeedButton_sdvig_dec" << 0 << -10.9 << 10.9 << -10;
}

void TestNavigation::shiftSteps()
{
    QFETCH(int, shift);
    QFETCH(QString, arrow);
    QFETCH(int, holdMs);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, result);
    startWith(QStringLiteral("Kostra ver.1"), {{{QStringLiteral("SDVIG"), shift}}});
    QCOMPARE(mainChild<QLineEdit>("Edit_sdvig")->text(), QString::number(shift));
    // The limits of the shift are read from the left axis, so the range is set after the start and
    // before the press.
    mainChild<Chart>("TDBChart1")->setAxisRange(Chart::Axis::Left, lower, upper);
    ArrowButton *b = button(arrow);
    hold(b, holdMs);
    QCOMPARE(mainChild<QLineEdit>("Edit_sdvig")->text(), QString::number(result));
    // By the time of release the new shift must be in the database file, not only in the edit box.
    QCOMPARE(storedShift(), result);
    // A step refused at a bound must not redraw. Rows that do move make no claim about redraws.
    if (result == shift)
        QCOMPARE(redraws(), QString());
    QVERIFY(!timerOf(b)->isActive());
}

// A step whose value text does not parse shows its error once and ends the repeat,
// instead of failing again at every 10 ms tick.
void TestNavigation::failingStepEndsTheRepeat()
{
    startKostra();
    mainChild<QLineEdit>("Edit_sdvig")->setText(QStringLiteral("x"));
    QTest::mousePress(mainChild<ArrowButton>("SpeedButton_sdvig_inc"), Qt::LeftButton);
    QTest::qWait(60);
    QVERIFY(!mainChild<QTimer>("TimerSdvigUp")->isActive());
    QTest::mouseRelease(mainChild<ArrowButton>("SpeedButton_sdvig_inc"), Qt::LeftButton);
    // Counted after the release, so neither a later tick nor the release itself may add a second
    // message. Without the stop, 60 ms would be enough for several.
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Error);
}

// The .moc include after this line is needed because a class with Q_OBJECT is defined in a source
// file; its meta-object code has to be compiled here too.
VELMAR_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
