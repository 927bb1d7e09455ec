#include "Chart.h"
#include "Dmodule.h"
#include "EmulatorLink.h"
#include "Frm_chkdev.h"
#include "Frm_comm.h"
#include "InstrumentMemory.h"
#include "LinkWindowRun.h"
#include "MainWindow.h"
#include "NumberText.h"
#include "PrintedReport.h"
#include "ScratchProgram.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSplitter>
#include <QtTest>

// The events table on the whole program: its rows for a trace with known faults and
// the marks on the main chart, a selected row putting K2 at the event's start, F7
// and its setting across a restart, what changed since comparison row 1, both
// ends, and the table in the report and the CSV export. On Varnel ver.4 traces of
// 100 m, one metre a sample.
class TestEvents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rows();
    void rowPutsK2AtStart();
    void newTableChoosesNothing();
    void keptAcrossRestart();
    void changes_data();
    void changes();
    void bothEnds();
    void reportAndCsv();
    void readFromEmulator();

private:
    void start(const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison = {});
    static QTableWidget *table() { return mainChild<QTableWidget>("eventsTable"); }
    // What the caption says beside the mode's name.
    static QString caption() { return mainChild<QLabel>("eventsCaption")->text(); }
    static QStringList column(int c);
    std::unique_ptr<ScratchProgram> p;
};

namespace {

// A reflection: its first sample, its height and whether it lies beyond the cable.
struct Reflection {
    int start;
    int height;
};

// Level 10 with a noise of one step that repeats every seven samples, the launch
// pulse over the first samples, and rectangular reflections four samples wide.
QByteArray cable(const QList<Reflection> &reflections)
{
    static const int noise[] = {0, 1, 0, -1, 1, 0, -1};
    QByteArray bytes(100, 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(10 + noise[i % 7] + (i < 8 ? 100 - 12 * i : 0));
    for (const Reflection &r : reflections)
        for (int i = r.start; i < r.start + 4 && i < bytes.size(); ++i)
            bytes[i] = char(int(bytes[i]) + r.height);
    return bytes;
}

QVariantMap varnel(const QByteArray &points, double scale = 100)
{
    return {{QStringLiteral("SCALE"), scale},
            {QStringLiteral("ZOOM_L"), 1},
            {QStringLiteral("START_PLAN"), 0},
            {QStringLiteral("POINTS"), points}};
}

// An open at 40 m, a short at 60 m and the open far end at 85 m.
const QList<Reflection> kFaults{{40, 30}, {60, -25}, {85, 50}};


double metresOf(const QString &text)
{
    return NumberText::strToFloat(text);
}

} // namespace

void TestEvents::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestEvents::cleanup()
{
    p.reset();
}

void TestEvents::start(const QList<QVariantMap> &traces, const QList<QVariantMap> &comparison)
{
    p->startWithTraces(QStringLiteral("Varnel ver.4"), traces, comparison);
    Form1->resize(1200, 800);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

QStringList TestEvents::column(int c)
{
    QStringList cells;
    for (int r = 0; r < table()->rowCount(); ++r)
        cells << table()->item(r, c)->text();
    return cells;
}

void TestEvents::rows()
{
    // The second trace: the same cable before its faults.
    start({varnel(cable(kFaults)), varnel(cable({{85, 50}}))});
    QWidget *panel = mainChild<QWidget>("eventsPanel");
    QAction *toggle = mainChild<QAction>("mnEvents");
    QCOMPARE(toggle->text(), QStringLiteral("События"));
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::Key_F7));
    // Off until asked: no table, no marks.
    QVERIFY(!panel->isVisible());
    Chart *chart = mainChild<Chart>("TDBChart1");
    const int itemsBefore = chart->itemCount();

    toggle->trigger();
    QVERIFY(panel->isVisible());
    QCOMPARE(caption(), QString()); // nothing to say beyond the mode
    QCOMPARE(column(0), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(2), (QStringList{"обрыв / рост Z ↑", "КЗ / спад Z ↓", "конец линии ↑"}));
    const QStringList distances = column(1);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::abs(metresOf(distances[i]) - kFaults[i].start) <= 1, qPrintable(distances[i]));
    // One mark a row, its tip on the trace at the event's start.
    QCOMPARE(chart->itemCount(), itemsBefore + 3);
    auto *mark = qobject_cast<QCPItemText *>(chart->item(itemsBefore + 1));
    QVERIFY(mark);
    QCOMPARE(mark->text(), QStringLiteral("2\n▼"));
    QCOMPARE(mark->position->key(), metresOf(distances[1]));

    // The distances follow the velocity factor shown.
    mainChild<QLineEdit>("Edit_ku")->setText(QStringLiteral("2,000"));
    Form1->RedrawTraces(2);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(metresOf(column(1)[i]), metresOf(distances[i]) * 1.5 / 2);

    // And the list: the other trace has only its far end.
    DataModule1->t_master.next();
    QCOMPARE(column(2), QStringList{"конец линии ↑"});
    QCOMPARE(chart->itemCount(), itemsBefore + 1);

    toggle->trigger();
    QVERIFY(!panel->isVisible());
    QCOMPARE(chart->itemCount(), itemsBefore);
}

void TestEvents::rowPutsK2AtStart()
{
    start({varnel(cable(kFaults))});
    // The cursors stand elsewhere and K1 is active: the row moves both.
    Form1->placeCursor(false, 20);
    Form1->placeCursor(true, 30);
    mainChild<QAction>("mnEvents")->trigger();
    QTableWidget *grid = table();
    const QRect cell = grid->visualRect(grid->model()->index(1, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    const QString start = grid->item(1, 1)->text();
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("0,00"));
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), start);
    QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), start);
    QCOMPARE(Form1->displayState().posK2, int(metresOf(start)));
    // The keys move through the rows as well.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(mainChild<QLineEdit>("Edit_l")->text(), grid->item(2, 1)->text());
    QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 2);
    // A redraw that leaves the rows as they were keeps the row chosen.
    Form1->RedrawTraces(2);
    QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 2);
}

// A table filled anew shows no row as chosen: a highlighted row stands where K2 is.
void TestEvents::newTableChoosesNothing()
{
    start({varnel(cable(kFaults)), varnel(cable({{50, 30}, {85, 50}}))}, {varnel(cable({{40, 30}, {85, 50}}))});
    mainChild<QAction>("mnEvents")->trigger();
    QTableWidget *grid = table();
    grid->setFocus();
    grid->selectRow(2);
    // What changed has one row; then the list's next trace, two.
    mainChild<QComboBox>("eventsMode")->setCurrentIndex(1);
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(grid->selectedItems().isEmpty());
    mainChild<QComboBox>("eventsMode")->setCurrentIndex(0);
    grid->selectRow(1);
    const QString k2 = mainChild<QLineEdit>("Edit_k2")->text();
    DataModule1->t_master.next();
    QCOMPARE(grid->rowCount(), 2);
    QVERIFY(grid->selectedItems().isEmpty());
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), k2);
    // The first key press chooses the first row, not the one after a row gone.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->selectionModel()->selectedRows().value(0).row(), 0);
    QCOMPARE(mainChild<QLineEdit>("Edit_k2")->text(), grid->item(0, 1)->text());
}

void TestEvents::keptAcrossRestart()
{
    start({varnel(cable(kFaults))});
    QVERIFY(!mainChild<QAction>("mnEvents")->isChecked());
    QTest::keyClick(Form1, Qt::Key_F7);
    QVERIFY(mainChild<QAction>("mnEvents")->isChecked());
    Form1->SaveSettings();
    QVERIFY(p->readSettings().contains(QStringLiteral("Events=True")));
    p->stop();
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(mainChild<QAction>("mnEvents")->isChecked());
    QVERIFY(mainChild<QWidget>("eventsPanel")->isVisible());
    QCOMPARE(table()->rowCount(), 3);

    QTest::keyClick(Form1, Qt::Key_F7);
    Form1->SaveSettings();
    QVERIFY(p->readSettings().contains(QStringLiteral("Events=False")));
    p->stop();
    p->start();
    QVERIFY(!mainChild<QAction>("mnEvents")->isChecked());
}

void TestEvents::changes_data()
{
    QTest::addColumn<QList<QVariantMap>>("comparison");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("kinds");

    // Row 1 was taken before the short at 60 m: that alone changed.
    QTest::newRow("a new fault") << QList<QVariantMap>{varnel(cable({{40, 30}, {85, 50}}))}
                                 << "разность с рефлектограммой 1" << QStringList{"КЗ / спад Z ↓"};
    QTest::newRow("nothing changed") << QList<QVariantMap>{varnel(cable(kFaults))}
                                     << "разность с рефлектограммой 1" << QStringList{};
    QTest::newRow("another range")
        << QList<QVariantMap>{varnel(cable(kFaults), 200)}
        << "рефлектограмма 1 снята с другим шагом или диапазоном, разность не ищется" << QStringList{};
    QTest::newRow("no row 1") << QList<QVariantMap>{}
                              << "в списке сравнения нет рефлектограммы 1" << QStringList{};
}

void TestEvents::changes()
{
    QFETCH(QList<QVariantMap>, comparison);
    start({varnel(cable(kFaults))}, comparison);
    mainChild<QAction>("mnEvents")->trigger();
    mainChild<QComboBox>("eventsMode")->setCurrentIndex(1);
    QTEST(caption(), "caption");
    QTEST(column(2), "kinds");
    // The report heads the table with the mode's name.
    Form1->fillReport();
    QFETCH(QString, caption);
    QCOMPARE(form_print->content.events->caption, QStringLiteral("Что изменилось: ") + caption);
    if (table()->rowCount() == 1)
        QVERIFY(std::abs(metresOf(table()->item(0, 1)->text()) - 60) <= 1);
    // Both ends read the trace's own events: their controls rest meanwhile.
    QVERIFY(!mainChild<QCheckBox>("eventsOtherEnd")->isEnabled());
    QVERIFY(!mainChild<QLineEdit>("eventsLength")->isEnabled());
    // Back to the trace's own events.
    mainChild<QComboBox>("eventsMode")->setCurrentIndex(0);
    QCOMPARE(table()->rowCount(), 3);
    QVERIFY(mainChild<QCheckBox>("eventsOtherEnd")->isEnabled());
    QVERIFY(mainChild<QLineEdit>("eventsLength")->isEnabled());
}

void TestEvents::bothEnds()
{
    // Row 1 is the same cable shot from its far end, 85 m away: the open at 45 m,
    // the short at 25 m. The length typed is 100 m: the factor 1,5 reads 15 % short.
    start({varnel(cable(kFaults))}, {varnel(cable({{25, -25}, {45, 30}, {85, 50}}))});
    mainChild<QAction>("mnEvents")->trigger();
    QLineEdit *length = mainChild<QLineEdit>("eventsLength");
    mainChild<QCheckBox>("eventsOtherEnd")->setChecked(true);
    QCOMPARE(caption(), QStringLiteral("введите длину линии L"));
    QCOMPARE(table()->columnCount(), 5);

    length->setText(QStringLiteral("100"));
    QCOMPARE(caption(), QStringLiteral("рефлектограмма 1 с другого конца, L = 100 м"));
    QCOMPARE(table()->columnCount(), 7);
    QCOMPARE(table()->horizontalHeaderItem(5)->text(), QStringLiteral("С двух концов, м"));
    QCOMPARE(table()->horizontalHeaderItem(6)->text(), QStringLiteral("К.У. для совпадения"));
    // The panel widens to show them, without a scroll, as far as the list's two fifths
    // of the width allow: the offscreen screen is 800 pixels wide, too narrow for both.
    const auto *side = mainChild<QSplitter>("eventsSplitter");
    const auto shownWhole = [&] { return table()->horizontalHeader()->length() <= table()->viewport()->width(); };
    const auto listAtItsLeast = [&] {
        const QList<int> sizes = side->sizes();
        return sizes[0] <= (sizes[0] + sizes[1]) * 2 / 5 + 1;
    };
    QTRY_VERIFY(shownWhole() || listAtItsLeast());
    // x = L·dA/(dA + dB): 100·40/85 for the open, 100·60/85 for the short, each
    // within the starts' sample; the factor 1,5·85/100. The far end pairs with nothing.
    for (const auto &[row, x] : {std::pair{0, 100.0 * 40 / 85}, std::pair{1, 100.0 * 60 / 85}}) {
        QVERIFY2(std::abs(metresOf(table()->item(row, 5)->text()) - x) <= 1.5, qPrintable(table()->item(row, 5)->text()));
        QVERIFY2(std::abs(metresOf(table()->item(row, 6)->text()) - 1.275) <= 0.04,
                 qPrintable(table()->item(row, 6)->text()));
    }
    QCOMPARE(table()->item(2, 5)->text(), QString());

    // A length that is no number is said so and kept as typed; the rows stay.
    length->setText(QStringLiteral("1oo"));
    QCOMPARE(caption(), QStringLiteral("длина линии L: «1oo» не является числом"));
    QCOMPARE(length->text(), QStringLiteral("1oo"));
    QCOMPARE(table()->rowCount(), 3);
    QCOMPARE(table()->columnCount(), 5);
    length->setText(QStringLiteral("0"));
    QCOMPARE(caption(), QStringLiteral("длина линии L должна быть больше нуля"));
}

void TestEvents::reportAndCsv()
{
    start({varnel(cable(kFaults))});
    const auto pageText = [] {
        Form1->fillReport();
        return PrintedReportText();
    };
    const auto exported = [this] {
        const QString file = p->path(QStringLiteral("export.csv"));
        p->responder.saves.push_back({file, 0});
        mainChild<QAction>("mnExportCsv")->trigger();
        QFile csv(file);
        return csv.open(QIODevice::ReadOnly) ? QString::fromUtf8(csv.readAll()) : QString();
    };

    // Off: neither the page nor the file has a table.
    const QString plainPage = pageText();
    QVERIFY(!form_print->content.events);
    QVERIFY(plainPage.contains(QStringLiteral("начало микроплана")));
    QVERIFY(!plainPage.contains(QStringLiteral("Достоверность")));
    QVERIFY(!plainPage.contains(QStringLiteral("▼")));
    const QString plainCsv = exported();
    QVERIFY(!plainCsv.contains(QStringLiteral("События")));

    mainChild<QAction>("mnEvents")->trigger();
    const QString page = pageText();
    QVERIFY(form_print->content.events);
    for (const char *expected : {"События рефлектограммы", "Достоверность", "обрыв / рост Z ↑", "КЗ / спад Z ↓",
                                 "конец линии ↑"})
        QVERIFY2(page.contains(QString::fromUtf8(expected)), expected);
    // The page's main chart bears the rows' numbered marks, as the window's does.
    QCOMPARE(page.count(QStringLiteral("▼")), 3);
    // The traces' table as before, then the events after an empty line.
    const QString withEvents = exported();
    QVERIFY(withEvents.startsWith(plainCsv));
    const QStringList section = withEvents.mid(plainCsv.size()).split(QStringLiteral("\r\n"));
    QCOMPARE(section.mid(0, 3), (QStringList{"", "События рефлектограммы",
                                              "№;Расстояние, м;Вид;Амплитуда;Достоверность, σ"}));
    QCOMPARE(section.size(), 3 + 3 + 1); // three rows and the last line's end
    QVERIFY(section[3].startsWith(QStringLiteral("1;") + table()->item(0, 1)->text() + u';'));

    // More rows than the page holds: the last line counts the rest, nothing runs off the page.
    Events::ShownTable many = *form_print->content.events;
    many.rows.clear();
    for (int i = 1; i <= 40; ++i)
        many.rows << QStringList{QString::number(i), QStringLiteral("%1,00").arg(i * 10), QStringLiteral("обрыв"), {}, {}};
    Form1->fillReport();
    form_print->content.events = many;
    const QString crowded = PrintedReportText();
    const QRegularExpression rest(QStringLiteral("… и ещё (\\d+)"));
    const QRegularExpressionMatch counted = rest.match(crowded);
    QVERIFY2(counted.hasMatch(), qPrintable(crowded));
    const int left = counted.captured(1).toInt();
    QVERIFY(left > 0 && left < 40);
    QVERIFY(crowded.contains(QStringLiteral("%1,00").arg((40 - left) * 10)));
    QVERIFY(!crowded.contains(QStringLiteral("%1,00").arg((41 - left) * 10)));
    QCOMPARE(crowded.count(QChar(u'\f')), 1); // one page
}

// The whole path: a trace read from the emulated instrument through the link window,
// listed, its events in the table, and a row putting K2 at its event.
void TestEvents::readFromEmulator()
{
    EmulatorLink emulator(4, {QStringLiteral("--unpaced")});
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra-2 ver.2\nEvents=True\n") + emulator.settings());
    p->start();
    Form1->resize(1200, 800);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    frmChkDev->chbShow->setChecked(false);
    frmComm->setTimings({20, 40, 1000, 3000});
    QList<int> exchanges;
    QObject results;
    connect(frmComm, &QDialog::finished, &results, [&exchanges](int result) { exchanges << result; });
    QVERIFY(RunInLinkWindow(exchanges, [] {
        // The sample instrument's second trace, "Муфта Т-3", 240 m.
        Dataset &list = DataModule1->t_refl_list;
        list.gotoBookmark(list.bookmarkAt(1));
        list.edit();
        list.setValue(QStringLiteral("PICTURE"), true);
        list.post();
        Form2->SpeedButton2Click();
    }));
    QCOMPARE(DataModule1->MasterCount, 1);
    // The sample trace of bank 2 has its fault, up, and its far end where the
    // emulator says; the finder places each start within a sample.
    const Events::TraceEventInput input =
        Events::InputOf(Form1->deviceType(), *Form1->traceRedraw().rowOfGroup(0), 1.5);
    const SampleReflections known = SampleTraceReflections(int(input.samples.size()), 2);
    QVERIFY(known.faultUp);
    QCOMPARE(column(2), (QStringList{"обрыв / рост Z ↑", "конец линии ↑"}));
    const double fault = input.startMetres + known.fault * input.metresPerSample;
    const double farEnd = input.startMetres + known.farEnd * input.metresPerSample;
    QVERIFY(std::abs(metresOf(table()->item(0, 1)->text()) - fault) <= input.metresPerSample + 0.005);
    QVERIFY(std::abs(metresOf(table()->item(1, 1)->text()) - farEnd) <= input.metresPerSample + 0.005);
    QCOMPARE(mainChild<Chart>("TDBChart1")->itemCount() >= 2, true);

    table()->selectRow(0);
    QCOMPARE(mainChild<QLineEdit>("Edit_k1")->text(), QStringLiteral("0,00"));
    // The main chart draws 240 points of the 240 m: K2 stands on the point nearest the
    // start, which the samples, four a metre, place finer.
    const double pointStep = Form1->traceRedraw().lastGeometry.scaledStep * 0.01;
    const double start = metresOf(table()->item(0, 1)->text());
    const double l = metresOf(mainChild<QLineEdit>("Edit_l")->text());
    QVERIFY2(std::abs(l - start) <= pointStep / 2 + 1e-9, qPrintable(QStringLiteral("%1 %2").arg(l).arg(start)));
}

VELMAR_TEST_MAIN(TestEvents)
#include "tst_events.moc"
