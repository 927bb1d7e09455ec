#include "Vlm_printer.h"
#include "Chart.h"
#include "TraceCharts.h"

Tform_print *form_print = nullptr;

Tform_print::Tform_print(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("form_print"));
    QRChart1 = new Chart(this);
    QRChart1->setObjectName(QStringLiteral("QRChart1"));
    setupOverviewChart(*QRChart1, ChartSurface::Page);
    QRChart2 = new Chart(this);
    QRChart2->setObjectName(QStringLiteral("QRChart2"));
    setupMainChart(*QRChart2, ChartSurface::Page);
}
