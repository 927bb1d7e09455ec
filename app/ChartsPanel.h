#pragma once
#include "Plotting.h"

#include <QSplitter>
#include <QString>
#include <optional>

class Chart;
class QPoint;
struct DisplayState;
struct DrawnTraces;

// The main window's two charts, one above the other ("Splitter_charts"): the
// overview of the whole range in its panel ("Panel_up_chart", hidden in one-screen
// mode) and the main chart ("TDBChart1") below it.
class ChartsPanel : public QSplitter
{
    Q_OBJECT
public:
    explicit ChartsPanel(QWidget *parent);

    Chart *mainChart() const { return TDBChart1; }
    Chart *overviewChart() const { return DBChart1; }
    // The chart set the redraw fills: these two and the report's.
    ChartSet withReport(Chart *reportMain, Chart *reportOverview) const;
    // Two-screen mode shows the overview above the main chart.
    void setOverviewShown(bool shown);
    // The distance under a mouse position over the main chart, as its axis writes it;
    // none outside the plotting rectangle and the area below it.
    std::optional<QString> distanceTextAt(const QPoint &position) const;
    // Tells a screen reader what each chart shows: what the last redraw drew and the
    // cursors' readings.
    void describe(const DrawnTraces &drawn, const DisplayState &display);

private:
    QWidget *Panel_up_chart;
    Chart *DBChart1;
    Chart *TDBChart1;
};
