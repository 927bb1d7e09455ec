/*
 * Builds a vertical splitter with the overview chart above the main chart and answers questions
 * about the pair. The constructor creates and configures both charts; withReport then groups them
 * with the report's charts, so that one set reaches the redraw. After a redraw, describe turns the
 * drawn traces and the cursor readings into accessibility text, while distanceTextAt maps a mouse
 * position through the main chart's axis.
 */
#include "ChartsPanel.h"
#include "Chart.h"
#include "ChartDescription.h"
#include "DisplayState.h"
#include "TraceCharts.h"
#include "TraceRedraw.h"

#include <QVBoxLayout>

ChartsPanel::ChartsPanel(QWidget *parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("Splitter_charts"));
    setChildrenCollapsible(false);
    Panel_up_chart = new QWidget;
    Panel_up_chart->setObjectName(QStringLiteral("Panel_up_chart"));
    Panel_up_chart->setMinimumHeight(80);
    Panel_up_chart->setMaximumHeight(150);
    auto *up = new QVBoxLayout(Panel_up_chart);
    up->setContentsMargins(0, 0, 0, 0);
    DBChart1 = new Chart(Panel_up_chart);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    setupOverviewChart(*DBChart1);
    DBChart1->setAccessibleName(QStringLiteral("Обзорный график"));
    up->addWidget(DBChart1);
    TDBChart1 = new Chart;
    TDBChart1->setObjectName(QStringLiteral("TDBChart1"));
    setupMainChart(*TDBChart1);
    TDBChart1->setAccessibleName(QStringLiteral("График рефлектограммы"));
    addWidget(Panel_up_chart);
    addWidget(TDBChart1);
    setStretchFactor(1, 1);
    // The sizes work as proportions: the panel's height limits keep the overview between 80 and
    // 150 pixels, and the main chart takes the rest.
    setSizes({100, 10000});
}

ChartSet ChartsPanel::withReport(Chart *reportMain, Chart *reportOverview) const
{
    // The window's chart comes first in each pair, because the cursor drawing reads the amplitude
    // range from main[0] and replots that chart.
    return {{TDBChart1, reportMain}, {DBChart1, reportOverview}};
}

void ChartsPanel::setOverviewShown(bool shown)
{
    Panel_up_chart->setVisible(shown);
}

std::optional<QString> ChartsPanel::distanceTextAt(const QPoint &position) const
{
    // The edges themselves are excluded. With a plot bottom at 300, y may run up to 1499.
    const QRect plot = TDBChart1->plotRect();
    // The area below the plotting rectangle counts as well.
    if (!(plot.left() < position.x() && position.x() < plot.right() && plot.top() < position.y()
          && position.y() < 5 * plot.bottom()))
        return std::nullopt;
    const QPointF value = TDBChart1->pixelToCoord(position);
    return TDBChart1->bottomAxisText(value.x());
}

void ChartsPanel::describe(const DrawnTraces &drawn, const DisplayState &display)
{
    Plot::ChartSummary summary;
    summary.currentShown = drawn.shown[0];
    summary.current = drawn.names[0];
    for (int slot = 1; slot < DrawnTraces::SlotCount; ++slot)
        if (drawn.shown[slot])
            summary.comparison << drawn.names[slot];
    summary.readingK1 = display.readingK1.text();
    summary.readingK2 = display.readingK2.text();
    summary.range = drawn.window;
    TDBChart1->setAccessibleDescription(Plot::ChartDescription(summary, true));
    // Both descriptions share the names and readings gathered above; only the range and the flag
    // change.
    summary.range = drawn.overview;
    DBChart1->setAccessibleDescription(Plot::ChartDescription(summary, false));
}
