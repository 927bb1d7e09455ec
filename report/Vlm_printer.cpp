#include "Vlm_printer.h"
#include "Application.h"
#include "Chart.h"
#include "ProgramFiles.h"
#include "TraceCharts.h"

#include <QPageLayout>
#include <QPainter>
#include <QAction>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolButton>

Tform_print *form_print = nullptr;

Tform_print::Tform_print(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("form_print"));
    setWindowTitle(QStringLiteral("отчет"));
    QRChart1 = new Chart(this);
    QRChart1->setObjectName(QStringLiteral("QRChart1"));
    setupOverviewChart(*QRChart1, ChartSurface::Page);
    QRChart2 = new Chart(this);
    QRChart2->setObjectName(QStringLiteral("QRChart2"));
    setupMainChart(*QRChart2, ChartSurface::Page);
}

void Tform_print::setUpPage(QPrinter &printer)
{
    // The page is laid out in screen pixels: the charts then print exactly as
    // they are laid out for the screen, their point-sized texts included.
    printer.setResolution(ReportPage::LayoutDpi);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
}

void Tform_print::print(QPrinter &printer)
{
    QPainter painter(&printer);
    const ReportPage page(content, *QRChart1, *QRChart2, QImage(TheProgramFiles->file(QStringLiteral("background.bmp"))));
    page.paint(painter, printer.pageLayout().paintRectPixels(printer.resolution()).size(), printer.resolution());
}

void Tform_print::preview(QWidget *over)
{
    QPrinter printer;
    setUpPage(printer);
    QPrintPreviewDialog dialog(&printer, over);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, reporting([this](QPrinter *target) { print(*target); }));
    // The page opens readable: as large as the main window, fitted to its width. The
    // dialog's own "fit width" action keeps its tool bar in step with the page.
    if (over)
        dialog.resize(over->window()->size());
    if (auto *fitWidth = dialog.findChild<QAction *>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    // Every tool, "Печать" included, is reached by Tab (Shift+Tab from the page reaches
    // "Печать") and pressed with Space; the page's view lets Tab go on instead of
    // keeping it for items it does not have.
    for (QToolButton *tool : dialog.findChildren<QToolButton *>())
        tool->setFocusPolicy(Qt::TabFocus);
    for (QGraphicsView *page : dialog.findChildren<QGraphicsView *>())
        page->setInteractive(false);
    dialog.exec();
}
