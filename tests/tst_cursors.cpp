#include "ArrowButton.h"
#include "Chart.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "NumberText.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "TraceCharts.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

// The measuring cursors and the display modes on the whole program: readings and
// lines on the screen and the report, a cursor step, the mouse readout, the
// screen and approximation toggles and the device-type set-up.
class TestCursors : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kostraZoomWindow_data();
    void kostraZoomWindow();
    void redrawModes_data();
    void redrawModes();
    void stepWithLongerComparisonRow();
    void nothingDrawnKeepsCursors_data();
    void nothingDrawnKeepsCursors();
    void stepAfterEmptyingCurrentList();
    void cursorsStayOverRedrawsAndRestarts_data();
    void cursorsStayOverRedrawsAndRestarts();
    void mouseReadout_data();
    void mouseReadout();
    void toggleTwice_data();
    void toggleTwice();
    void missingPicture_data();
    void missingPicture();
    void comparisonPurge_data();
    void comparisonPurge();
    void typeSetup_data();
    void typeSetup();
    void approximationOffRestored();

private:
    // Traces of the type in the trace database, comparison rows (their own
    // DEVICE_TYPE if given) in the comparison database; settings lines after Type.
    void start(const QString &type, const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison = {},
               const QString &settings = {});
    void run();
    QString comparisonDb() const { return p->path(QStringLiteral("Data/vlm40_pic.mdb")); }

    std::unique_ptr<ScratchProgram> p;
};

namespace {

QVector<QPointF> points(Chart *chart, int series)
{
    QVector<QPointF> result;
    for (const QCPGraphData &d : *chart->graph(series)->data())
        result << QPointF(d.key, d.value);
    return result;
}

// A cursor line stands at x across the whole amplitude axis of the main chart,
// on the screen and on the report alike.
void verifyLine(int series, double x)
{
    const QCPRange amplitude = mainChild<Chart>("TDBChart1")->axisRange(Chart::Axis::Left);
    const QVector<QPointF> expected{{x, amplitude.lower}, {x, amplitude.upper}};
    QCOMPARE(points(mainChild<Chart>("TDBChart1"), series), expected);
    QCOMPARE(points(form_print->QRChart2, series), expected);
}

QVariantMap varnelRow(double scale)
{
    return {{QStringLiteral("SCALE"), scale},
            {QStringLiteral("ZOOM_L"), 1},
            {QStringLiteral("START_PLAN"), 0},
            {QStringLiteral("POINTS"), QByteArray(100, 10)}};
}

QList<Chart *> allCharts()
{
    return {mainChild<Chart>("DBChart1"), mainChild<Chart>("TDBChart1"), form_print->QRChart1, form_print->QRChart2};
}

// Every series of the four charts, cursor lines and frame included.
bool everySeriesDraws(bool steps)
{
    for (Chart *chart : allCharts())
        for (int s = 0; s < chart->seriesCount(); ++s)
            if (chart->stepDrawing(s) != steps)
                return false;
    return true;
}

// The tool button and the menu item of the screen or the approximation toggle.
std::pair<ToolButton *, QAction *> toggle(bool screen)
{
    return screen ? std::pair{mainChild<ToolButton>("btScreen"), mainChild<QAction>("mnScreen")}
                  : std::pair{mainChild<ToolButton>("btAproks"), mainChild<QAction>("mnAproks")};
}

// The display of each toggle: the overview shown and straight lines at start,
// the overview hidden or steps once toggled.
bool displayToggled(bool screen, bool toggled)
{
    return screen ? mainChild<QWidget>("Panel_up_chart")->isHidden() == toggled : everySeriesDraws(toggled);
}

QImage picture(const ToolButton *button)
{
    return button->icon().pixmap(32).toImage();
}

} // namespace

void TestCursors::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestCursors::cleanup()
{
    p.reset();
}

void TestCursors::start(const QString &type, const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison,
                        const QString &settings)
{
    for (int i = 0; i < traces.size(); ++i)
        ScratchProgram::addTrace(p->defaultDb(), i + 1, type, traces[i]);
    for (int i = 0; i < comparison.size(); ++i)
        ScratchProgram::addTrace(comparisonDb(), i + 1, type, comparison[i]);
    p->writeSettings(QStringLiteral("[Form1]\nType=%1\n%2").arg(type, settings));
    run();
}

void TestCursors::run()
{
    p->start();
    Form1->resize(1200, 800);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestCursors::kostraZoomWindow_data()
{
    QTest::addColumn<float>("centre");
    QTest::addColumn<QString>("ku");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");

    // Kostra 240 m at zoom 2: 240 points of 50 cm, a window of 120 m.
    QTest::newRow("window pushed right of 0") << 20.0f << "1,500" << 10 << "5,00" << 0.0 << 120.0;
    QTest::newRow("window pushed left of the range end") << 200.0f << "1,500" << 0 << "120,00" << 120.0 << 240.0;
    QTest::newRow("cursor limit on the right edge") << 200.0f << "1,500" << 240 << "240,00" << 120.0 << 240.0;
    QTest::newRow("velocity factor 3,0") << 200.0f << "3,000" << 0 << "60,00" << 60.0 << 120.0;
}

void TestCursors::kostraZoomWindow()
{
    QFETCH(float, centre);
    QFETCH(QString, ku);
    QFETCH(QString, reading);
    start(QStringLiteral("Kostra ver.1"), {QVariantMap()});
    QCOMPARE(Form1->displayState().scaleMax, 240.0f);
    Form1->showZoom(QStringLiteral("2"));
    Form1->displayState().zoomCenter = centre;
    mainChild<QLineEdit>("Edit_ku")->setText(ku);
    Form1->RedrawTraces(0);
    const QCPRange window = mainChild<Chart>("TDBChart1")->axisRange(Chart::Axis::Bottom);
    QTEST(window.lower, "left");
    QTEST(window.upper, "right");

    QFETCH(int, position);
    Form1->displayState().posK1 = position;
    Form1->MoveCursor(Form1->displayState().scaleMax, 2, Form1->displayState().zoomCenter * 100, Form1->displayState().posK1, MainSeries::K1, Form1->deviceType(),
                      mainChild<QLineEdit>("Edit_k1"));
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), reading);
    verifyLine(MainSeries::K1, NumberText::strToFloat(reading));
    QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), reading); // K2 reads 0
}

void TestCursors::redrawModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<double>("line");

    // K1 at position 100 of a Varnel 100 m window; KU goes from 1,500 to 2,000.
    QTest::newRow("0: traces only") << 0 << 100 << "100,00" << 100.0;
    QTest::newRow("1: positions from the readings") << 1 << 133 << "100,00" << 100.0;
    QTest::newRow("2: readings from the positions") << 2 << 100 << "75,00" << 75.0;
    QTest::newRow("3: both, in that order") << 3 << 133 << "99,75" << 99.75;
}

void TestCursors::redrawModes()
{
    QFETCH(int, mode);
    QFETCH(QString, reading);
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)}, {}, QStringLiteral("K1=100,00\nK2=0\n"));
    QCOMPARE(Form1->displayState().posK1, 100);
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("100,00"));

    mainChild<QLineEdit>("Edit_ku")->setText(QStringLiteral("2,000"));
    Form1->RedrawTraces(mode);
    QTEST(Form1->displayState().posK1, "position");
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), reading);
    QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), reading);
    QFETCH(double, line);
    verifyLine(MainSeries::K1, line);
}

// A comparison row of a longer range widens scaleMax, not the step of the
// displayed window: a cursor step moves by one point of it, and the redraw that
// re-derives the positions leaves the reading where the step put it.
void TestCursors::stepWithLongerComparisonRow()
{
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)}, {varnelRow(1000)}, QStringLiteral("K1=0\n"));
    QCOMPARE(Form1->displayState().scaleMax, 1000.0f);
    QTest::mouseClick(mainChild<ArrowButton>("SpeedButton_k1_inc"), Qt::LeftButton);
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("1,00"));
    verifyLine(MainSeries::K1, 1);
    Form1->RedrawTraces(1);
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("1,00"));
    QCOMPARE(Form1->displayState().posK1, 1);
}

void TestCursors::nothingDrawnKeepsCursors_data()
{
    QTest::addColumn<bool>("noType");
    QTest::newRow("Varnel, empty current list") << false;
    QTest::newRow("no device type selected") << true;
}

void TestCursors::nothingDrawnKeepsCursors()
{
    QFETCH(bool, noType);
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)}, {}, QStringLiteral("K1=37,00\nK2=12,00\n"));
    if (noType)
        mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(-1);
    else
        Form1->displayState().currentList = 2; // the comparison list, which is empty
    mainChild<QLineEdit>("Edit_ku")->setText(QStringLiteral("3,000"));
    for (int mode = 1; mode <= 3; ++mode) {
        Form1->RedrawTraces(mode);
        QCOMPARE(Form1->displayState().posK1, 37);
        QCOMPARE(Form1->displayState().posK2, 12);
        QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("37,00"));
        QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), QStringLiteral("12,00"));
        QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), QStringLiteral("25,00"));
        verifyLine(MainSeries::K1, 37);
        verifyLine(MainSeries::K2, 12);
    }
}

// Deleting the last row of the comparison list while it is current leaves nothing
// to draw; the next step moves on in the window still shown.
void TestCursors::stepAfterEmptyingCurrentList()
{
    start(QStringLiteral("Varnel ver.3"), {varnelRow(200)}, {varnelRow(200)}, QStringLiteral("K1=36,00\nK2=0\n"));
    QCOMPARE(Form1->displayState().posK1, 18); // 2 m a point
    DbGrid *comparison = mainChild<DbGrid>("DBGridEh2");
    QTest::mouseClick(comparison->viewport(), Qt::LeftButton, {},
                      comparison->visualRect(comparison->model()->index(0, 3)).center());
    QCOMPARE(Form1->displayState().currentList, qint8(2));
    QTest::keyClick(comparison, Qt::Key_Delete);
    QVERIFY(DataModule1->t_picture.isEmpty());
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("36,00"));

    QTest::mouseClick(mainChild<ArrowButton>("SpeedButton_k1_inc"), Qt::LeftButton);
    QCOMPARE(Form1->displayState().posK1, 19);
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("38,00"));
    verifyLine(MainSeries::K1, 38);
}

void TestCursors::cursorsStayOverRedrawsAndRestarts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("row");
    // At KU 1,52 no point of these windows lies on a whole hundredth.
    QVariantMap varnel = varnelRow(100);
    varnel.insert(QStringLiteral("SPEED"), 1.52);
    QTest::newRow("Varnel 100 m") << "Varnel ver.4" << varnel;
    QTest::newRow("Kostra 240 m") << "Kostra ver.1" << QVariantMap{{QStringLiteral("SPEED"), 1.52}};
}

// A reading taken over from a redraw gives back its own position: nothing moves
// without the user, over redraws of either kind and over restarts.
void TestCursors::cursorsStayOverRedrawsAndRestarts()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, row);
    start(type, {row}, {}, QStringLiteral("K1=37,00\nK2=12,34\n"));
    QCOMPARE(mainChild<QLineEdit>("Edit_ku")->text(), QStringLiteral("1,520"));
    const auto state = [] {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(Form1->displayState().posK1).arg(Form1->displayState().posK2)
            .arg(mainChild<QLineEdit>("Edit_k1")->text(), mainChild<QLineEdit>("Edit_k2")->text(),
                 mainChild<QLineEdit>("Edit_l")->text());
    };
    const QString settled = state();
    for (int i = 0; i < 3; ++i) {
        Form1->RedrawTraces(1);
        QCOMPARE(state(), settled);
        Form1->RedrawTraces(3);
        QCOMPARE(state(), settled);
    }
    for (int restart = 0; restart < 2; ++restart) {
        p->responder.answers = {Messages::Button::Yes};
        QVERIFY(Form1->close());
        p->stop();
        run();
        QCOMPARE(state(), settled);
    }
    // The line stands at the position's exact distance, which the reading rounds.
    const double line = points(mainChild<Chart>("TDBChart1"), MainSeries::K1).first().x();
    QVERIFY(qAbs(line - NumberText::strToFloat(mainChild<QLineEdit>("Edit_k1")->text())) <= 0.005);
}

void TestCursors::mouseReadout_data()
{
    // Where the mouse is, as fractions of the plotting rectangle.
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<bool>("counts");
    QTest::newRow("inside") << 0.25 << 0.5 << true;
    QTest::newRow("below the plotting rectangle") << 0.75 << 1.05 << true;
    QTest::newRow("left of it") << -0.02 << 0.5 << false;
    QTest::newRow("on its left edge") << 0.0 << 0.5 << false;
    QTest::newRow("on its right edge") << 1.0 << 0.5 << false;
    QTest::newRow("on its top edge") << 0.5 << 0.0 << false;
}

void TestCursors::mouseReadout()
{
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(bool, counts);
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)});
    Form1->RedrawTraces(0); // the window 0 to 100 m
    const QRect plot = mainChild<Chart>("TDBChart1")->plotRect();
    QVERIFY(plot.width() > 100);
    const QPoint at(qRound(plot.left() + fx * (plot.right() - plot.left())),
                    qRound(plot.top() + fy * (plot.bottom() - plot.top())));
    QVERIFY(mainChild<Chart>("TDBChart1")->rect().contains(at));
    const QString before = QStringLiteral("unchanged");
    mainChild<QLabel>("StatusPanel0")->setText(before);

    QMouseEvent move(QEvent::MouseMove, at, mainChild<Chart>("TDBChart1")->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(mainChild<Chart>("TDBChart1"), &move);
    const QString text = mainChild<QLabel>("StatusPanel0")->text();
    if (!counts) {
        QCOMPARE(text, before);
        return;
    }
    // The distance under the mouse, within a pixel and a half, with at most three
    // decimals, in the first of the two framed panels.
    const double metres = NumberText::strToFloat(text);
    QVERIFY2(qAbs(metres - fx * 100) <= 1.5 * 100 / plot.width(), qPrintable(text));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+(,\\d{1,3})?$")).match(text).hasMatch(), qPrintable(text));
    QCOMPARE(mainChild<QLabel>("StatusPanel0")->width(), 300);
    QCOMPARE(mainChild<QLabel>("StatusPanel1")->width(), 250);
    for (const QLabel *panel : {mainChild<QLabel>("StatusPanel0"), mainChild<QLabel>("StatusPanel1")})
        QVERIFY(panel->isVisible() && panel->frameShape() == QFrame::Panel);
}

void TestCursors::toggleTwice_data()
{
    QTest::addColumn<bool>("screen");
    QTest::newRow("screen") << true;
    QTest::newRow("approximation") << false;
}

// The button and then the menu item, which runs the same toggle, bring back the
// starting mode, check mark and picture.
void TestCursors::toggleTwice()
{
    QFETCH(bool, screen);
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)});
    const auto [button, item] = toggle(screen);
    QCOMPARE(button->Tag, 0);
    QVERIFY(item->isChecked());
    QVERIFY(displayToggled(screen, false));
    const QImage image = picture(button);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->Tag, 1);
    QVERIFY(!item->isChecked());
    QVERIFY(displayToggled(screen, true));
    QVERIFY(picture(button) != image);

    item->trigger();
    QCOMPARE(button->Tag, 0);
    QVERIFY(displayToggled(screen, false));
    QCOMPARE(picture(button), image);
    QVERIFY(item->isChecked());
}

void TestCursors::missingPicture_data()
{
    QTest::addColumn<bool>("screen");
    QTest::addColumn<QString>("file");
    QTest::newRow("screen toggle") << true << "down_one.BMP";
    QTest::newRow("approximation toggle") << false << "NOT_APROCSIM.BMP";
}

// The flag and the check mark change before the picture is read; the display
// does not change when it is missing.
void TestCursors::missingPicture()
{
    QFETCH(bool, screen);
    QFETCH(QString, file);
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)});
    const auto [button, item] = toggle(screen);
    QCOMPARE(button->Tag, 0);
    QVERIFY(item->isChecked());
    const QImage image = picture(button);
    QVERIFY(QFile::remove(p->path(file)));

    try {
        screen ? Form1->btScreenClick() : Form1->btAproksClick();
        QFAIL("no error raised");
    } catch (const std::exception &e) {
        QVERIFY2(QString::fromLocal8Bit(e.what()).contains(file), e.what());
    }
    QCOMPARE(button->Tag, 1);
    QVERIFY(!item->isChecked());
    QCOMPARE(picture(button), image);
    QVERIFY(displayToggled(true, false));
    QVERIFY(displayToggled(false, false));
}

void TestCursors::comparisonPurge_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("remaining");
    // The comparison set holds a Varnel, a Kostra and a Varnel row, in that order.
    QTest::newRow("Kostra ver.1: the head row only") << 3 << "trace 2, trace 3";
    QTest::newRow("Varnel ver.3: none") << 0 << "trace 1, trace 2, trace 3";
    QTest::newRow("Pelion ver.1: no row of the type, all") << 5 << "";
}

void TestCursors::comparisonPurge()
{
    QFETCH(int, type);
    const QVariantMap kostra{{QStringLiteral("DEVICE_TYPE"), QStringLiteral("Kostra ver.1")}};
    start(QStringLiteral("Varnel ver.3"), {varnelRow(100)}, {varnelRow(100), kostra, varnelRow(100)});
    QCOMPARE(DataModule1->t_picture.recordCount(), 3);

    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(type);
    Form1->ComboBox_typeChange();
    QStringList memos;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(comparisonDb());
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("SELECT MEMO FROM master ORDER BY REC_ID"), db);
        while (q.next())
            memos << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    QTEST(memos.join(QStringLiteral(", ")), "remaining");
    QCOMPARE(DataModule1->t_picture.recordCount(), memos.size());
}

void TestCursors::typeSetup_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("zoomEnabled");
    QTest::addColumn<float>("scaleMax");

    // From Kostra ver.1 (one trace of 240 m) with the magnification at 4.
    QTest::newRow("Varnel ver.3") << 0 << "4" << false << 100.0f;
    QTest::newRow("Varnel-2 ver.5") << 2 << "4" << false << 250.0f;
    QTest::newRow("Kostra ver.1") << 3 << "1" << true << 240.0f;
    QTest::newRow("Kostra-2 ver.2") << 4 << "1" << true << 60.0f;
    QTest::newRow("Pelion ver.1") << 5 << "1" << true << 62.5f;
}

void TestCursors::typeSetup()
{
    QFETCH(int, type);
    QFETCH(bool, zoomEnabled);
    start(QStringLiteral("Kostra ver.1"), {QVariantMap()});
    Form1->showZoom(QStringLiteral("4"));
    mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(type);
    Form1->ComboBox_typeChange();
    QTEST(mainChild<QPushButton>("Button_zoom")->text(), "zoom");
    QTEST(Form1->displayState().scaleMax, "scaleMax");
    // The zoom controls, whether or not the work area is shown for the type.
    for (QWidget *w : {mainChild<QWidget>("Button_zoom"), mainChild<QWidget>("SpeedButton_zoom_dec"),
                       mainChild<QWidget>("SpeedButton_zoom_inc")})
        QVERIFY2(w->isEnabledTo(mainChild<QWidget>("Panel_main")) == zoomEnabled, qPrintable(w->objectName()));
}

// Approximation off survives a restart on every series of the four charts, and
// the trace series step the way the type draws them.
void TestCursors::approximationOffRestored()
{
    start(QStringLiteral("Kostra-2 ver.2"), {QVariantMap()});
    Form1->btAproksClick();
    p->responder.answers = {Messages::Button::Yes};
    QVERIFY(Form1->close());
    QVERIFY(p->readSettings().contains(QStringLiteral("Сглаживание=False")));
    p->stop();

    run();
    QCOMPARE(mainChild<ToolButton>("btAproks")->Tag, 1);
    QVERIFY(!mainChild<QAction>("mnAproks")->isChecked());
    QVERIFY(everySeriesDraws(true));
    for (int slot = 0; slot < TraceSlotCount; ++slot) {
        const TraceGroup group = traceGroup(slot);
        QVERIFY(mainChild<Chart>("TDBChart1")->stepsInverted(group.main));
        QVERIFY(form_print->QRChart2->stepsInverted(group.main));
        QVERIFY(mainChild<Chart>("DBChart1")->stepsInverted(group.overview));
        QVERIFY(form_print->QRChart1->stepsInverted(group.overview));
    }
}

VELMAR_TEST_MAIN(TestCursors)
#include "tst_cursors.moc"
