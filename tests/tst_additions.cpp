#include "Chart.h"
#include "ChartCursorInput.h"
#include "DbGrid.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "Messages.h"
#include "ScratchProgram.h"
#include "TraceCharts.h"
#include "TraceSearchBox.h"
#include "Velmar21.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QtTest>

// The additions on the whole program: CSV export read back from its file, the
// report as PDF, the difference trace on the charts, cursors by mouse and keys,
// and the search box above the database list. All on Varnel ver.4 traces, whose
// points lie a whole number of metres apart.
class TestAdditions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportCsv_data();
    void exportCsv();
    void exportWholeRange_data();
    void exportWholeRange();
    void exportFailureReported();
    void commandsFollowWorkArea();
    void reportPdf();
    void differenceTrace_data();
    void differenceTrace();
    void clickAtPixel_data();
    void clickAtPixel();
    void clickAndDrag();
    void keySteps_data();
    void keySteps();
    void search();
    void searchBoxKeepsRowsAndClosesWithEsc();

private:
    void start(const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison = {},
               const QString &type = QStringLiteral("Varnel ver.4"));
    QAction *action(const char *name) const { return mainChild<QAction>(name); }
    std::unique_ptr<ScratchProgram> p;
};

namespace {

using Rows = QList<QStringList>;

// Sample n of a made-up trace: a ramp that keeps to the signed byte range.
int sampleOf(int n, int salt)
{
    return (n * 3 + salt) % 100 - 50;
}

QByteArray ramp(int count, int salt)
{
    QByteArray bytes(count, 0);
    for (int n = 0; n < count; ++n)
        bytes[n] = char(sampleOf(n, salt));
    return bytes;
}

QVariantMap varnel(double scale, int salt, const QString &memo = {}, double zoom = 1, double startPlan = 0)
{
    QVariantMap row{{QStringLiteral("SCALE"), scale},
                    {QStringLiteral("ZOOM_L"), zoom},
                    {QStringLiteral("START_PLAN"), startPlan},
                    {QStringLiteral("POINTS"), ramp(100, salt)}};
    if (!memo.isEmpty())
        row[QStringLiteral("MEMO")] = memo;
    return row;
}

// A Kostra or Pelion row: the 512-byte header, then `count` samples of the ramp.
QVariantMap zooming(double scale, int count, int salt)
{
    return {{QStringLiteral("SCALE"), scale}, {QStringLiteral("POINTS"), QByteArray(512, 0) + ramp(count, salt)}};
}

// A CSV file as a spreadsheet reads it: quoted fields may hold the separator and
// doubled quotes.
Rows parseCsv(const QString &text, QChar separator)
{
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

QVector<QPointF> pointsOf(const Chart *chart, int series)
{
    QVector<QPointF> points;
    for (const QCPGraphData &d : *chart->graph(series)->data())
        points << QPointF(d.key, d.value);
    return points;
}

// Typed as a user types, one key a character (QTest::keyClicks knows only ASCII).
void typeInto(QWidget *box, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

QPoint pixelAt(double metres)
{
    Chart *chart = mainChild<Chart>("TDBChart1");
    return QPoint(int(std::lround(chart->xAxis->coordToPixel(metres))), chart->plotRect().center().y());
}

} // namespace

void TestAdditions::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestAdditions::cleanup()
{
    p.reset();
}

void TestAdditions::start(const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison, const QString &type)
{
    p->startWithTraces(type, traces, comparison);
    Form1->resize(1200, 800);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    mainChild<Chart>("TDBChart1")->replot(); // pixel conversions follow the laid-out axes
}

void TestAdditions::exportCsv_data()
{
    QTest::addColumn<QVariantMap>("current");
    QTest::addColumn<QList<QVariantMap>>("comparison");
    QTest::addColumn<QString>("ku");
    QTest::addColumn<int>("choice");     // the save dialog's filter
    QTest::addColumn<int>("rows");       // below the headings
    QTest::addColumn<double>("lastDistance");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("zoom");        // Kostra: the window 120 m to 240 m at zoom 2

    const QStringList one{"Расстояние, м", "Рефлектограмма № 1: trace 1"};
    const QString v4 = QStringLiteral("Varnel ver.4");
    const QList<QVariantMap> none;
    QTest::newRow("window, KU 1,5") << varnel(100, 0) << none << "1,500" << 0 << 100 << 99.0 << one << v4 << 1;
    QTest::newRow("window, KU 2,0") << varnel(100, 0) << none << "2,000" << 0 << 100 << 74.25 << one << v4 << 1;
    QTest::newRow("decimal point") << varnel(100, 0) << none << "2,000" << 2 << 100 << 74.25 << one << v4 << 1;
    // 300 m to 500 m of a 2000 m range, 2 m a point: the row's 100 points, the last at 498 m.
    QTest::newRow("zoomed window") << varnel(2000, 0, {}, 10, 300) << none << "1,500" << 0 << 100 << 498.0 << one
                                   << v4 << 1;
    // The row's own 100 points, 300 m to 498 m; the flat runs the chart draws beside them are no data.
    QTest::newRow("whole range") << varnel(2000, 0, {}, 10, 300) << none << "1,500" << 1 << 100 << 498.0 << one
                                 << v4 << 1;
    // The 200 m trace every 2 m, the 100 m row every metre: the distances of both, 150 of them.
    QTest::newRow("comparison row of another range")
        << varnel(200, 0) << QList<QVariantMap>{varnel(100, 7, QStringLiteral("\\DATA\\line7"))} << "1,500" << 0
        << 150 << 198.0 << QStringList{"Расстояние, м", "Рефлектограмма № 1: trace 1", "Сравнение 1: \\DATA\\line7"}
        << v4 << 1;
    QTest::newRow("names with ; and quotes")
        << varnel(100, 0, QStringLiteral("кабель \"А\"; жила 2"))
        << QList<QVariantMap>{varnel(100, 7, QStringLiteral("=\"x\""))} << "1,500" << 0 << 100 << 99.0
        << QStringList{"Расстояние, м", "Рефлектограмма № 1: кабель \"А\"; жила 2", "Сравнение 1: =\"x\""} << v4 << 1;
    // The main chart holds the window only, 120 m to 240 m at half a metre a point.
    const QString kostra = QStringLiteral("Kostra ver.1");
    QTest::newRow("Kostra window") << zooming(240, 960, 0) << none << "1,500" << 0 << 240 << 239.5 << one << kostra
                                   << 2;
}

void TestAdditions::exportCsv()
{
    QFETCH(QVariantMap, current);
    QFETCH(QList<QVariantMap>, comparison);
    QFETCH(QString, ku);
    QFETCH(int, choice);
    QFETCH(QString, type);
    QFETCH(int, zoom);
    start({current}, comparison, type);
    mainChild<QLineEdit>("Edit_ku")->setText(ku);
    Form1->showZoom(QString::number(zoom));
    Form1->displayState().zoomCenter = 200;
    Form1->RedrawTraces(2);

    const QString file = p->path(QStringLiteral("export.csv"));
    p->responder.saves.push_back({file, choice});
    action("mnExportCsv")->trigger();
    QCOMPARE(p->responder.saveRequests.size(), 1);
    QCOMPARE(p->responder.saveRequests[0].filters.size(), 4);

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const bool point = choice >= 2;
    const Rows rows = parseCsv(QString::fromUtf8(bytes.mid(3)), point ? u',' : u';');
    QTEST(rows.value(0), "headings");
    QTEST(int(rows.size() - 1), "rows");

    const auto number = [point](const QString &text) {
        QString t = text;
        if (!point) {
            [&] { QVERIFY2(!t.contains(u'.'), qPrintable(t)); }();
            t.replace(u',', u'.');
        }
        return t.toDouble();
    };
    QTEST(number(rows.last()[0]), "lastDistance");
    if (zoom == 2) // the Kostra window starts at 120 m
        QCOMPARE(number(rows[1][0]), 120.0);
    // The first data row of each case: the distance shown at the window's left end.
    const double kuValue = ku == QLatin1String("2,000") ? 2.0 : 1.5;
    const double metre = 1.5 / kuValue;
    for (int r = 1; r < rows.size(); ++r) {
        const double distance = number(rows[r][0]);
        QCOMPARE(rows[r].size(), rows[0].size());
        // Where the current trace has its samples, its amplitude is the sample.
        const int n = int(std::lround(distance / metre)); // metres at KU 1,5
        if (current[QStringLiteral("SCALE")].toDouble() == 100)
            QCOMPARE(number(rows[r][1]), double(sampleOf(n, 0)));
        if (rows[0].size() == 3 && current[QStringLiteral("SCALE")].toDouble() == 200) {
            // The 100 m row: its sample of each metre up to its last, 99 m; nothing past it.
            if (n < 100)
                QCOMPARE(number(rows[r][2]), double(sampleOf(n, 7)));
            else
                QCOMPARE(rows[r][2], QString());
        }
    }
}

void TestAdditions::exportWholeRange_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariantMap>("current");
    QTest::addColumn<QVariantMap>("row1");     // empty: no comparison row
    QTest::addColumn<double>("spacing");       // metres between two samples of each row
    QTest::addColumn<int>("rows");

    const QString kostra = QStringLiteral("Kostra ver.1");
    // Four samples a metre, as recorded, not the overview's 240 points.
    QTest::newRow("Kostra 240 m") << kostra << zooming(240, 960, 0) << QVariantMap() << 0.25 << 960;
    QTest::newRow("Kostra 480 m beside 240 m") << kostra << zooming(480, 1920, 0) << zooming(240, 960, 7) << 0.25
                                               << 1920;
    // The shorter current trace does not cut the longer row, nor is it padded with its shift.
    QTest::newRow("Kostra 240 m beside 480 m") << kostra << zooming(240, 960, 0) << zooming(480, 1920, 7) << 0.25
                                               << 1920;
    // A field shorter than its range: only what it holds.
    QTest::newRow("Kostra short field") << kostra << zooming(240, 500, 0) << QVariantMap() << 0.25 << 500;
    // The longest range: a sample a metre, 50 400 rows.
    QTest::newRow("Kostra-2 50 400 m") << QStringLiteral("Kostra-2 ver.2") << zooming(50400, 50400, 0) << QVariantMap()
                                       << 1.0 << 50400;
    // A trace file holds 8000 samples; the range's own, at 12,5 cm, are written.
    QTest::newRow("Pelion 125 m beside 62,5 m") << QStringLiteral("Pelion ver.1") << zooming(125, 8000, 0)
                                                << zooming(62.5, 8000, 7) << 0.125 << 1000;
}

void TestAdditions::exportWholeRange()
{
    QFETCH(QString, type);
    QFETCH(QVariantMap, current);
    QFETCH(QVariantMap, row1);
    QFETCH(double, spacing);
    QList<QVariantMap> comparison;
    if (!row1.isEmpty())
        comparison << row1;
    start({current}, comparison, type);
    const QString file = p->path(QStringLiteral("export.csv"));
    p->responder.saves.push_back({file, 3}); // whole range, decimal point
    action("mnExportCsv")->trigger();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const Rows rows = parseCsv(QString::fromUtf8(f.readAll().mid(3)), u',');

    // The current trace and the comparison row told apart, though both are "trace 1" and number 1.
    QStringList headings{"Расстояние, м", "Рефлектограмма № 1: trace 1"};
    if (!row1.isEmpty())
        headings << "Сравнение 1: trace 1";
    QCOMPARE(rows.value(0), headings);
    QTEST(int(rows.size() - 1), "rows");

    // Each row's cells: its own sample at each of its distances, empty past its last one.
    const QList<std::pair<QVariantMap, int>> traces{{current, 0}, {row1, 7}};
    for (int r = 1; r < rows.size(); ++r) {
        QCOMPARE(rows[r].size(), headings.size());
        const double distance = rows[r][0].toDouble();
        const int n = int(std::lround(distance / spacing));
        QCOMPARE(distance, n * spacing);
        for (int t = 0; t + 1 < headings.size(); ++t) {
            const QVariantMap &trace = traces[t].first;
            const int recorded = std::min(int(trace[QStringLiteral("SCALE")].toDouble() / spacing),
                                          int(trace[QStringLiteral("POINTS")].toByteArray().size() - 512));
            if (n < recorded)
                QCOMPARE(rows[r][t + 1].toDouble(), double(sampleOf(n, traces[t].second)));
            else
                QVERIFY2(rows[r][t + 1].isEmpty(), qPrintable(rows[r].join(u',')));
        }
    }
}

void TestAdditions::exportFailureReported()
{
    start({varnel(100, 0)});
    p->responder.saves.push_back({p->path(QStringLiteral("missing/folder/export.csv")), 0});
    action("mnExportCsv")->trigger();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
    QVERIFY(p->responder.shown[0].text.startsWith(QStringLiteral("Не удалось записать файл")));
    // A cancelled dialog writes nothing and says nothing.
    action("mnExportCsv")->trigger();
    QCOMPARE(p->responder.shown.size(), 1);
}

void TestAdditions::commandsFollowWorkArea()
{
    // No trace of the type: no work area, nothing to export, as nothing to print.
    start({});
    QVERIFY(!mainChild<QAction>("mnPrint")->isEnabled());
    QVERIFY(!action("mnExportCsv")->isEnabled());
    QVERIFY(!action("mnSavePdf")->isEnabled());
    Form1->EnableWorkArea(true);
    QVERIFY(action("mnExportCsv")->isEnabled());
    QVERIFY(action("mnSavePdf")->isEnabled());
}

void TestAdditions::reportPdf()
{
    start({varnel(100, 0)});
    const QString file = p->path(QStringLiteral("report.pdf"));
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QFile::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ReadOther;
    QVERIFY(old.setPermissions(shared));
    p->responder.saves.push_back({file, 0});
    action("mnSavePdf")->trigger();
    QVERIFY(p->responder.shown.isEmpty());
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.readAll().startsWith("%PDF"));
    QCOMPARE(QDir(p->folder()).entryList({QStringLiteral("*.pdf")}), QStringList{"report.pdf"});
    // Not left private like the temporary file it was written into.
    QCOMPARE(pdf.permissions() & ~QFileDevice::Permissions(0x0f00), shared); // without the "user" bits
    const QString fresh = p->path(QStringLiteral("fresh.pdf"));
    p->responder.saves.push_back({fresh, 0});
    action("mnSavePdf")->trigger();
    QVERIFY(QFile::permissions(fresh) & QFileDevice::ReadOther);

    p->responder.saves.push_back({p->path(QStringLiteral("missing/report.pdf")), 0});
    action("mnSavePdf")->trigger();
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
}

void TestAdditions::differenceTrace_data()
{
    QTest::addColumn<double>("currentScale");
    QTest::addColumn<double>("rowScale");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("spacing"); // metres between the difference's points

    QTest::newRow("same range") << 100.0 << 100.0 << 100 << 1.0;
    // The current trace at 2 m a point, row 1 at 1 m: row 1 is taken at every second
    // metre up to its last point, 99 m; past it row 1 is only drawn flat.
    QTest::newRow("row 1 at a finer step") << 200.0 << 100.0 << 50 << 2.0;
    // Row 1 at 2 m a point, between which it is interpolated. The current trace is
    // drawn flat to scaleMax 200 m; the line ends with its last point, 99 m.
    QTest::newRow("row 1 at a coarser step") << 100.0 << 200.0 << 100 << 1.0;
}

void TestAdditions::differenceTrace()
{
    QFETCH(double, currentScale);
    QFETCH(double, rowScale);
    start({varnel(currentScale, 0)}, {varnel(rowScale, 7)});
    Chart *main = mainChild<Chart>("TDBChart1");
    // Off until asked: the charts keep their series.
    QCOMPARE(main->seriesCount(), MainSeries::Count);
    action("mnDifference")->setChecked(true);
    const int series = MainSeries::Count;
    QCOMPARE(main->seriesCount(), MainSeries::Count + 1);
    QCOMPARE(mainChild<Chart>("DBChart1")->seriesCount(), OverviewSeries::Count + 1);
    QVERIFY(main->seriesActive(series));
    QCOMPARE(main->seriesColour(series), QColor(Qt::white));

    const QVector<QPointF> current = pointsOf(main, traceGroup(0).main);
    const QVector<QPointF> row1 = pointsOf(main, traceGroup(1).main);
    const QVector<QPointF> difference = pointsOf(main, series);
    QTEST(int(difference.size()), "points");
    QFETCH(double, spacing);
    for (int i = 0; i < difference.size(); ++i) {
        QCOMPARE(difference[i].x(), current[i].x());
        QCOMPARE(difference[i].x(), i * spacing);
        // Row 1's value at that distance, interpolated between its own points.
        double b = 0;
        for (int j = 0; j + 1 < row1.size(); ++j)
            if (row1[j].x() <= current[i].x() && current[i].x() <= row1[j + 1].x()) {
                const double t = (current[i].x() - row1[j].x()) / (row1[j + 1].x() - row1[j].x());
                b = row1[j].y() + t * (row1[j + 1].y() - row1[j].y());
                break;
            }
        QCOMPARE(difference[i].y(), current[i].y() - b);
    }

    // Follows the redraws; goes with row 1 and comes back with it.
    DataModule1->t_picture.tag = MoveTag::ProgramMove;
    DataModule1->t_picture.remove();
    Form1->RedrawTraces(1);
    QVERIFY(!main->seriesActive(series));
    QVERIFY(!mainChild<Chart>("DBChart1")->seriesActive(OverviewSeries::Count));
    action("mnDifference")->setChecked(false);
    QVERIFY(!main->seriesActive(series));
}

void TestAdditions::clickAtPixel_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ku");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("centre");
    QTest::addColumn<double>("metres");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("reading");

    QTest::newRow("Varnel, KU 1,5") << "Varnel ver.4" << "1,500" << 1 << 0.0f << 37.0 << 37 << "37,00";
    QTest::newRow("Varnel, KU 2,0") << "Varnel ver.4" << "2,000" << 1 << 0.0f << 27.75 << 37 << "27,75";
    // Kostra 240 m at zoom 2: a window of 120 m to 240 m, half a metre a point.
    QTest::newRow("Kostra window not at 0") << "Kostra ver.1" << "1,500" << 2 << 200.0f << 150.0 << 60 << "150,00";
}

void TestAdditions::clickAtPixel()
{
    QFETCH(QString, type);
    QFETCH(QString, ku);
    QFETCH(int, zoom);
    QFETCH(float, centre);
    QFETCH(double, metres);
    start({type.startsWith(QLatin1String("Varnel")) ? varnel(100, 0) : QVariantMap()}, {}, type);
    mainChild<QLineEdit>("Edit_ku")->setText(ku);
    Form1->showZoom(QString::number(zoom));
    Form1->displayState().zoomCenter = centre;
    Form1->RedrawTraces(2);
    mainChild<Chart>("TDBChart1")->replot();
    QTest::mouseClick(mainChild<Chart>("TDBChart1"), Qt::LeftButton, {}, pixelAt(metres));
    QTEST(Form1->displayState().posK1, "position");
    QTEST(mainChild<QLineEdit>("Edit_k1")->text(), "reading");
    QCOMPARE(pointsOf(mainChild<Chart>("TDBChart1"), MainSeries::K1).value(0).x(), metres);
}

void TestAdditions::clickAndDrag()
{
    start({varnel(100, 0)});
    Chart *chart = mainChild<Chart>("TDBChart1");
    QVERIFY(Form1->K1Active());
    QTest::mouseClick(chart, Qt::LeftButton, {}, pixelAt(37));
    QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), QStringLiteral("37,00")); // K2 reads 0
    QVERIFY(chart->hasFocus());

    // With K2 active a click moves K2 and leaves K1.
    Form1->Label_k2Click();
    QTest::mouseClick(chart, Qt::LeftButton, {}, pixelAt(12));
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), QStringLiteral("12,00"));
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("37,00"));
    QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), QStringLiteral("25,00"));

    // A click left of the plotting rectangle moves nothing.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(chart->plotRect().left() - 5, chart->plotRect().center().y()));
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), QStringLiteral("12,00"));

    // Dragging K1's line takes it along, though K2 is active, and does not pan the chart.
    mainChild<Chart>("TDBChart1")->replot();
    const QCPRange amplitude = chart->axisRange(Chart::Axis::Left);
    QTest::mousePress(chart, Qt::LeftButton, {}, pixelAt(37) + QPoint(2, 0));
    for (double m : {45.0, 55.0, 60.0}) {
        QMouseEvent move(QEvent::MouseMove, pixelAt(m), chart->mapToGlobal(pixelAt(m)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }
    QTest::mouseRelease(chart, Qt::LeftButton, {}, pixelAt(60));
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("60,00"));
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), QStringLiteral("12,00"));
    QCOMPARE(chart->axisRange(Chart::Axis::Left), amplitude);
    QVERIFY(chart->verticalDrag());

    // Dragged past the window's right end, the line stops at the cursor limit.
    mainChild<Chart>("TDBChart1")->replot();
    QTest::mousePress(chart, Qt::LeftButton, {}, pixelAt(60));
    QMouseEvent far(QEvent::MouseMove, QPoint(chart->width() - 1, pixelAt(60).y()), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(chart, &far);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(chart->width() - 1, pixelAt(60).y()));
    QCOMPARE(Form1->displayState().posK1, 100);
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("100,00"));
}

void TestAdditions::keySteps_data()
{
    QTest::addColumn<bool>("k2");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("reading");

    QTest::newRow("right one") << false << 50 << int(Qt::Key_Right) << false << 51 << "51,00";
    QTest::newRow("left one") << false << 50 << int(Qt::Key_Left) << false << 49 << "49,00";
    QTest::newRow("shift right ten") << false << 50 << int(Qt::Key_Right) << true << 60 << "60,00";
    QTest::newRow("right at the cursor limit stays") << false << 100 << int(Qt::Key_Right) << false << 100 << "100,00";
    QTest::newRow("shift right near the limit stops there") << false << 95 << int(Qt::Key_Right) << true << 100
                                                            << "100,00";
    QTest::newRow("left at 0 stays") << false << 0 << int(Qt::Key_Left) << false << 0 << "0,00";
    QTest::newRow("shift left near 0 stops at 0") << false << 4 << int(Qt::Key_Left) << true << 0 << "0,00";
    QTest::newRow("the active cursor K2") << true << 20 << int(Qt::Key_Right) << true << 30 << "30,00";
}

void TestAdditions::keySteps()
{
    QFETCH(bool, k2);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(bool, shift);
    start({varnel(100, 0)});
    if (k2)
        Form1->Label_k2Click();
    (k2 ? Form1->displayState().posK2 : Form1->displayState().posK1) = from;
    mainChild<Chart>("TDBChart1")->setFocus();
    QTest::keyClick(mainChild<Chart>("TDBChart1"), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QTEST(k2 ? Form1->displayState().posK2 : Form1->displayState().posK1, "to");
    QTEST((k2 ? mainChild<QLineEdit>("Edit_k2") : mainChild<QLineEdit>("Edit_k1"))->text(), "reading");
    QCOMPARE((k2 ? Form1->displayState().posK1 : Form1->displayState().posK2), 0);
}

void TestAdditions::search()
{
    start({varnel(100, 0, QStringLiteral("Line 7")), varnel(100, 1, QStringLiteral("Муфта 1")),
           varnel(100, 2, QStringLiteral("ввод")), varnel(100, 3, QStringLiteral("муфта 2"))});
    auto *box = mainChild<TraceSearchBox>("Edit_search");
    QVERIFY(box);
    // Hidden until asked for, so that the list keeps its height.
    QVERIFY(!box->isVisible());
    auto *find = mainChild<QAction>("mnSearch");
    QVERIFY(find);
    find->trigger();
    QVERIFY(box->isVisible());
    QVERIFY(box->hasFocus());
    // Above the database list.
    const DbGrid *grid = mainChild<DbGrid>("DBGridEh1");
    QVERIFY(box->mapTo(Form1, QPoint(0, box->height())).y() <= grid->mapTo(Form1, QPoint(0, 0)).y());
    Dataset &list = DataModule1->t_master;
    QCOMPARE(list.recNo(), 0);

    typeInto(box, QStringLiteral("МУФ"));
    QCOMPARE(list.recNo(), 1);
    QCOMPARE(mainChild<DbGrid>("DBGridEh1")->currentIndex().row(), 1);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(list.recNo(), 3);
    QTest::keyClick(box, Qt::Key_Return); // past the last row, back to the first hit
    QCOMPARE(list.recNo(), 1);
    QVERIFY(!box->missed());

    typeInto(box, QStringLiteral("та 2"));
    QCOMPARE(list.recNo(), 3);
    typeInto(box, QStringLiteral("x"));
    QVERIFY(box->missed());
    QCOMPARE(list.recNo(), 3);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(list.recNo(), 3);
    // The query is left as it was: every trace is still in the list.
    QCOMPARE(list.recordCount(), 4);

    find->trigger();
    QVERIFY(!box->isVisible());
    QVERIFY(mainChild<DbGrid>("DBGridEh1")->hasFocus());
}

// The box takes its room from the charts, not from the list's rows; Esc puts it away
// as the menu entry does.
void TestAdditions::searchBoxKeepsRowsAndClosesWithEsc()
{
    start({varnel(100, 0, QStringLiteral("Line 7")), varnel(100, 1, QStringLiteral("Муфта 1"))});
    auto *box = mainChild<TraceSearchBox>("Edit_search");
    auto *find = mainChild<QAction>("mnSearch");
    const DbGrid *grid = mainChild<DbGrid>("DBGridEh1");
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    find->trigger();
    QVERIFY(box->isVisible());
    QTRY_VERIFY2(grid->viewport()->height() >= 4 * rowHeight, qPrintable(QString::number(grid->viewport()->height())));

    typeInto(box, QStringLiteral("муф"));
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    QVERIFY(!find->isChecked());
    QVERIFY(grid->hasFocus());
    QCOMPARE(DataModule1->t_master.recNo(), 1); // the trace found stays the current one
}

VELMAR_TEST_MAIN(TestAdditions)
#include "tst_additions.moc"
