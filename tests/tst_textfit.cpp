#include "About.h"
#include "Chart.h"
#include "DbGrid.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

// Every caption, date and text in the width the windows are laid out with, in the
// program's font, at the smallest window size: nothing is cut.
class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gridTextsFit_data();
    void gridTextsFit();
    void comparisonRowsShown();
    void leftColumnFits();
    void overviewTitleFits();
    void aboutTextFits();

private:
    std::unique_ptr<ScratchProgram> p;
};

void TestTextFit::init()
{
    p = std::make_unique<ScratchProgram>();
    for (int id = 1; id <= 3; ++id) {
        // The widest date the lists meet: two-digit day, month and hour.
        const QVariantMap row{{QStringLiteral("DATE"), QStringLiteral("28.12.2026 18:08:38")}};
        ScratchProgram::addTrace(p->defaultDb(), id, QStringLiteral("Kostra-2 ver.2"), row);
        ScratchProgram::addTrace(p->path(QStringLiteral("Data/vlm40_pic.mdb")), id, QStringLiteral("Kostra-2 ver.2"), row);
    }
    p->start();
    Form1->resize(800, 600);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestTextFit::cleanup()
{
    p.reset();
}

void TestTextFit::gridTextsFit_data()
{
    QTest::addColumn<QString>("grid");
    QTest::newRow("database list") << "DBGridEh1";
    QTest::newRow("comparison list") << "DBGridEh2";
    QTest::newRow("velocity-factor list") << "DBGridEh3";
}

// Captions within their columns, and the cells of the first row (the dates among
// them) within theirs.
void TestTextFit::gridTextsFit()
{
    QFETCH(QString, grid);
    const auto *list = mainChild<DbGrid>(grid);
    QVERIFY(list);
    const QHeaderView *header = list->horizontalHeader();
    const int headerMargin = list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QAbstractItemModel *model = list->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (list->isColumnHidden(c))
            continue;
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        const int width = list->columnWidth(c);
        QVERIFY2(header->fontMetrics().horizontalAdvance(caption) + 2 * headerMargin <= width, qPrintable(caption));
        if (model->rowCount() == 0)
            continue;
        const QString cell = model->index(0, c).data().toString();
        QVERIFY2(list->fontMetrics().horizontalAdvance(cell) + 2 * cellMargin <= width
                     || caption.contains(QStringLiteral("имя")), // names run on as long as the user made them
                 qPrintable(cell));
    }
}

// The 105-pixel comparison panel shows all three rows in full.
void TestTextFit::comparisonRowsShown()
{
    const DbGrid *list = mainChild<DbGrid>("DBGridEh2");
    QCOMPARE(list->model()->rowCount(), 3);
    QVERIFY(list->visualRect(list->model()->index(2, 1)).bottom() < list->viewport()->height());
}

// The value boxes and the zoom button keep their borders within the 160-pixel column.
void TestTextFit::leftColumnFits()
{
    const QRect inside = mainChild<QWidget>("Panel2")->contentsRect();
    for (const char *name : {"Edit_k1", "Edit_k2", "Edit_l", "Edit_ku", "Edit_sdvig", "Button_zoom"}) {
        const QWidget *box = mainChild<QWidget>(name);
        QVERIFY2(inside.contains(box->geometry()), qPrintable(box->objectName()));
    }
}

// The overview's vertical title stands along the strip, which may be 80 pixels high.
void TestTextFit::overviewTitleFits()
{
    const QCPAxis *left = mainChild<Chart>("DBChart1")->yAxis;
    const QFontMetrics metrics(left->labelFont());
    QVERIFY(metrics.horizontalAdvance(left->label()) <= mainChild<QWidget>("Panel_up_chart")->minimumHeight());
    QVERIFY(metrics.height() >= 11); // readable, not shrunk
}

// The about box's ten lines: each on one line, all within the box.
void TestTextFit::aboutTextFits()
{
    // Read while the box is open, judged once it is closed again.
    int lines = 0;
    QStringList tooWide;
    bool allShown = false;
    QTimer::singleShot(0, [&] {
        const QPlainTextEdit *memo = frmAbout->Memo1;
        const QTextDocument *text = memo->document();
        lines = text->blockCount();
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
            if (memo->fontMetrics().horizontalAdvance(block.text()) >= memo->viewport()->width())
                tooWide << block.text();
        allShown = lines * memo->fontMetrics().lineSpacing() + 2 * text->documentMargin() <= memo->viewport()->height();
        frmAbout->accept();
    });
    Form1->mnAboutClick();
    QCOMPARE(lines, 10);
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join(QLatin1Char('\n'))));
    QVERIFY(allShown);
}

VELMAR_TEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
