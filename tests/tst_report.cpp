/*
 * Runs the program on scratch databases and checks the printed report in two places: the content
 * given to the print form and the text of the finished page. A test writes its traces and
 * settings, starts the program, sets up the main window and then calls print(), which also closes
 * the modal preview. After that form_print->content holds the report to compare. Form1,
 * DataModule1 and form_print are globals of the running program, so they are used between start()
 * and cleanup().
 */
#include "DbGrid.h"
#include "Dmodule.h"
#include "MainWindow.h"
#include "PrintedReport.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "ToolButton.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The printed report: what the print command puts on the page, and the page
// itself as it comes out of a PDF file.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnPlaces_data();
    void columnPlaces();
    void columnValues();
    void readings_data();
    void readings();
    void walkLeavesListsAlone_data();
    void walkLeavesListsAlone();
    void page_data();
    void page();

private:
    void startWith(const QString &settings, int traces, const QStringList &comparisonMemos);
    void print(const std::function<void()> &command = [] { Form1->btPrintClick(); });

    std::unique_ptr<ScratchProgram> p;
};

// QtTest calls init() before and cleanup() after each data row, so a row starts with its own
// ScratchProgram and not with what the previous one changed.
void TestReport::init()
{
    p = std::make_unique<ScratchProgram>();
}

void TestReport::cleanup()
{
    p.reset();
}

void TestReport::startWith(const QString &settings, int traces, const QStringList &comparisonMemos)
{
    for (int i = 1; i <= traces; ++i)
        ScratchProgram::addTrace(p->defaultDb(), i, QStringLiteral("Kostra ver.1"));
    // The shifts are 0, 5, 10 and so on, so a current row that has moved shows up in Edit_sdvig.
    for (int i = 0; i < comparisonMemos.size(); ++i)
        ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), i + 1, QStringLiteral("Kostra ver.1"),
                                 {{QStringLiteral("MEMO"), comparisonMemos[i]}, {QStringLiteral("SDVIG"), 5 * i}});
    // The section heading is added here; callers pass bare key lines, each ending in a newline.
    // Rows and settings are written before start().
    p->writeSettings(QStringLiteral("[Form1]\n") + settings);
    p->start();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

// Runs the print command, by default its handler itself: the button is disabled
// while the database list is empty. The preview, which opens as large as the main
// window with the page fitted to its width, is closed from its own event loop.
void TestReport::print(const std::function<void()> &command)
{
    bool previewed = false;
    // Armed before command(), which does not return while the modal preview is open; the timer
    // then fires inside the preview's loop. Holding previewed by reference works because print()
    // is still running at that point.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        const auto *page = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(page);
        QCOMPARE(page->zoomMode(), QPrintPreviewWidget::FitToWidth);
        QCOMPARE(preview->size(), Form1->size());
        previewed = true;
        preview->reject();
    });
    command();
    // Catches a command that returned without the preview having been seen and checked.
    QVERIFY(previewed);
}


void TestReport::columnPlaces_data()
{
    QTest::addColumn<int>("traces");
    QTest::addColumn<QStringList>("memos");
    QTest::addColumn<QString>("folder");   // of the trace database, as the caption shows it
    QTest::addColumn<QStringList>("places"); // per column: number|folder|name, empty for an empty column

    // A memo is split after its last slash: /DATA/a/b/c gives folder /DATA/a/b/ and name c, and
    // /DATA/x/ leaves the name empty. The caption is cut to begin at /DATA/.
    QTest::newRow("trace and comparisons")
        << 1 << QStringList{"/DATA/line7", "/DATA/a/b/c", "/DATA/x/"} << "/media/u/DATA/line/"
        << QStringList{"1|/DATA/line/|trace 1", "2|/DATA/|line7", "3|/DATA/a/b/|c", "4|/DATA/x/|", ""};
    // The first column belongs to the database list and stays empty without a trace. The
    // comparisons do not move up, so their numbers still begin at 2.
    QTest::newRow("empty database list") << 0 << QStringList{"/DATA/line7"} << "/DATA/"
                                         << QStringList{"", "2|/DATA/|line7", "", "", ""};
    // Of the two traces just the current one is printed.
    QTest::newRow("empty comparison set") << 2 << QStringList{} << "/srv/DATA/"
                                          << QStringList{"1|/DATA/|trace 1", "", "", "", ""};
    QTest::newRow("memo without a folder") << 1 << QStringList{"line7"} << "/DATA/"
                                           << QStringList{"1|/DATA/|trace 1", "2||line7", "", "", ""};
    // The search for DATA minds upper and lower case, so /home/u/Data/ is printed whole.
    QTest::newRow("caption without DATA") << 1 << QStringList{} << "/home/u/Data/"
                                          << QStringList{"1|/home/u/Data/|trace 1", "", "", "", ""};
}

void TestReport::columnPlaces()
{
    QFETCH(int, traces);
    QFETCH(QStringList, memos);
    QFETCH(QString, folder);
    QFETCH(QStringList, places);
    startWith(QStringLiteral("Type=Kostra ver.1\n"), traces, memos);
    Form1->setDatabaseCaption(folder);
    print();
    // A filled column has 12 lines: number, bank number, folder, name, then the eight values in
    // the order columnValues expects. An empty column has no lines at all, not blank ones.
    for (int c = 0; c < ReportContent::ColumnCount; ++c) {
        const QStringList &column = form_print->content.columns[c];
        if (places[c].isEmpty()) {
            QVERIFY2(column.isEmpty(), qPrintable(column.join('|')));
            continue;
        }
        QCOMPARE(column.size(), 12);
        QCOMPARE(QStringList({column[0], column[2], column[3]}).join('|'), places[c]);
    }
}

// Every line comes from its own column of the row, in the database's text form.
void TestReport::columnValues()
{
    // The numbers differ within a row and between the two rows, so a value taken from the wrong
    // field or the wrong database is noticed.
    const QVariantMap fields{{"BANK_NUM", 17}, {"SCALE", 62.5}, {"DLIT", 20},  {"AMPL", 3},
                             {"SOGLAS", 2},    {"NAKOPL", 5},   {"SDVIG", 7},  {"SPEED", 1.52},
                             {"DATE", QStringLiteral("3.4.2025 10:11:12")}};
    ScratchProgram::addTrace(p->defaultDb(), 1, QStringLiteral("Kostra ver.1"), fields);
    QVariantMap other = fields;
    other.insert({{"BANK_NUM", 4}, {"SCALE", 960}, {"DLIT", 40}, {"AMPL", 6}, {"SOGLAS", 1},
                  {"NAKOPL", 8}, {"SDVIG", 9}, {"SPEED", 1.6}, {"DATE", QStringLiteral("5.6.2024 1:02:03")}});
    ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), 1, QStringLiteral("Kostra ver.1"), other);
    p->writeSettings(QStringLiteral("[Form1]\nType=Kostra ver.1\n"));
    p->start();
    print();
    const QStringList &current = form_print->content.columns[0];
    const QStringList &comparison = form_print->content.columns[1];
    // mid(4) skips number, bank number, folder and name. The rest follows the printed order, not
    // that of the map, with a decimal comma and three places for SPEED: 1.52 becomes 1,520.
    QCOMPARE(current.mid(4), QStringList({"62,5", "20", "3", "2", "5", "7", "1,520", "3.4.2025 10:11:12"}));
    QCOMPARE(current[1], QStringLiteral("17"));
    QCOMPARE(comparison.mid(4), QStringList({"960", "40", "6", "1", "8", "9", "1,600", "5.6.2024 1:02:03"}));
    QCOMPARE(comparison[1], QStringLiteral("4"));
}

void TestReport::readings_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("readings");

    const QStringList boxes{"1,520", "4", " ", "12,5 м", "80 м", "67,5 м"};
    // Puts the range texts between the zoom and the blank reading. The last one goes in first, so
    // that inserting the other at the same index pushes it back: resolution, then lower bound.
    auto with = [&](const QStringList &range) {
        QStringList r = boxes;
        r.insert(2, range.last());
        if (range.size() == 2)
            r.insert(2, range.first());
        return r;
    };
    // The resolutions agree with the window's width divided by a count that differs by type: 960 /
    // 240 = 4,00, then 250 / 500 = 0,50 and 962,5 / 250 = 3,85.
    QTest::newRow("Kostra, 0 to 960") << "Kostra ver.1" << 0.0 << 960.0 << "Рефлектометр импульсный Kostra ver.1"
                                      << with({"4,00 м", "0,00 м"});
    QTest::newRow("Pelion, 100 to 350") << "Pelion ver.1" << 100.0 << 350.0 << "Рефлектометр импульсный Pelion ver.1"
                                        << with({"0,50 м", "100,00 м"});
    QTest::newRow("Varnel-2, 37.5 to 1000") << "Varnel-2 ver.5" << 37.5 << 1000.0
                                            << "Рефлектометр импульсный Varnel-2 ver.5" << with({"3,85 м", "37,50 м"});
    // Without a type the resolution is blank but keeps its place in the list, the lower bound is
    // still printed, and the title falls back to a fixed model name.
    QTest::newRow("no type: blank resolution") << "" << 10.0 << 250.0 << "Рефлектометр импульсный Varnel   v.4"
                                               << with({"", "10,00 м"});
}

void TestReport::readings()
{
    QFETCH(QString, type);
    QFETCH(double, lower);
    QFETCH(double, upper);
    startWith(QStringLiteral("Type=%1\n").arg(type), 0, {});
    // Index -1 selects nothing. Setting it here keeps the row independent of what an empty Type
    // setting selects at start.
    if (type.isEmpty())
        mainChild<QComboBox>("ComboBox_type")->setCurrentIndex(-1);
    // The report takes these texts as they stand in the boxes and adds the unit to the last three,
    // not to the velocity or the zoom.
    mainChild<QLineEdit>("Edit_ku")->setText(QStringLiteral("1,520"));
    Form1->showZoom(QStringLiteral("4"));
    mainChild<QLineEdit>("Edit_k1")->setText(QStringLiteral("12,5"));
    mainChild<QLineEdit>("Edit_k2")->setText(QStringLiteral("80"));
    mainChild<QLineEdit>("Edit_l")->setText(QStringLiteral("67,5"));
    Form1->traceRedraw().showWindow(lower, upper);
    print();
    QTEST(form_print->content.title, "title");
    QTEST(form_print->content.readings, "readings");
}

void TestReport::walkLeavesListsAlone_data()
{
    QTest::addColumn<bool>("comparisonActive");
    QTest::newRow("database list active") << false;
    QTest::newRow("comparison list active") << true;
}

void TestReport::walkLeavesListsAlone()
{
    QFETCH(bool, comparisonActive);
    startWith(QStringLiteral("Type=Kostra ver.1\n"), 2, {"/DATA/a", "/DATA/b", "/DATA/c"});
    TDataModule1 &dm = *DataModule1;
    if (comparisonActive) {
        DbGrid *grid = mainChild<DbGrid>("DBGridEh2");
        // Row index 1 is the second of three, so a walk that left the list on its first or last
        // row would be noticed.
        const QModelIndex cell = grid->model()->index(1, 3);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    }
    // List, row and shift are noted before printing, because the report has to step through the
    // comparison rows to fill its columns and must then put all three back.
    const int list = Form1->displayState().currentList;
    const int row = dm.t_picture.recNo();
    const QString shift = mainChild<QLineEdit>("Edit_sdvig")->text();
    QCOMPARE(list, comparisonActive ? 2 : 1);
    // Created after the click, so redraws caused by choosing a row are not counted.
    QSignalSpy redraws(Form1, &TForm1::tracesRedrawn);

    print([] { mainChild<QAction>("mnPrint")->trigger(); });
    QCOMPARE(form_print->content.columns[3][3], QStringLiteral("c")); // the walk reached the last row
    QCOMPARE(dm.t_picture.recNo(), row);
    QCOMPARE(Form1->displayState().currentList, list);
    QCOMPARE(mainChild<QLineEdit>("Edit_sdvig")->text(), shift);
    QCOMPARE(redraws.size(), 0);
    QVERIFY(!dm.t_picture.controlsDisabled());
    // The list reacts to the user again.
    QCOMPARE(dm.t_picture.tag, MoveTag::UserMove);
}

void TestReport::page_data()
{
    QTest::addColumn<bool>("twoScreens");
    QTest::newRow("two screens") << true;
    QTest::newRow("one screen") << false;
}

// The page as printed: the overview only in two-screen mode.
void TestReport::page()
{
    QFETCH(bool, twoScreens);
    // Screen=True stands for one screen, so the setting is the reverse of twoScreens.
    startWith(QStringLiteral("Type=Kostra ver.1\nScreen=%1\n").arg(twoScreens ? "False" : "True"), 1,
              {"/DATA/line7"});
    Form1->setDatabaseCaption(QStringLiteral("/mnt/DATA/line/"));
    // With this type a window 960 wide gives the resolution 4,00 м looked for below, as in
    // readings_data.
    Form1->traceRedraw().showWindow(0, 960);
    print([] { mainChild<ToolButton>("btPrint")->click(); });
    QCOMPARE(form_print->content.overviewShown, twoScreens);

    // The labels and values are looked for in the page's own text, so a value that reached the
    // content but not the paper is noticed.
    const QString text = PrintedReportText();
    for (const char *expected : {"Рефлектометр импульсный Kostra ver.1", "Напечатано:", "дир. рефл.", "сохр. коэф. ук.",
                                 "дата записи", "/DATA/line/", "line7", "trace 1", "начало микроплана", "4,00 м",
                                 "масштаб, (м)"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Both charts carry the amplitude axis; the main one alone in one-screen mode.
    QCOMPARE(text.count(QStringLiteral("амплитуда")), twoScreens ? 2 : 1);
}

VELMAR_TEST_MAIN(TestReport)
#include "tst_report.moc"
