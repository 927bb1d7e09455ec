#pragma once
#include "EventTable.h"

#include <QImage>
#include <QSize>
#include <QStringList>
#include <array>
#include <optional>

class Chart;
class QPainter;

// The texts of the page; its charts are the report window's.
struct ReportContent {
    // Column 1 is the current trace, columns 2 and on the comparison rows.
    static constexpr int ColumnCount = 5;

    QString title;
    std::array<QStringList, ColumnCount> columns;
    QStringList readings;
    // The overview prints only while the main window shows it.
    bool overviewShown = true;
    // The events table, under the main chart beside the readings, while the main
    // window shows it; without it the page is as it always was.
    std::optional<Events::ShownTable> events;
};

// Lays the report out on one page, band under band, and paints it. Sizes are in
// layout pixels (96 to the inch), scaled to whatever the painter draws on.
class ReportPage
{
public:
    static constexpr int LayoutDpi = 96;

    // A null logo leaves its place in the header empty.
    ReportPage(const ReportContent &report, Chart &overview, Chart &main, const QImage &logo)
        : m_report(report), m_overview(overview), m_main(main), m_logo(logo)
    {
    }

    // `area` is the printable area in device pixels at `dpi`.
    void paint(QPainter &painter, QSize area, int dpi) const;

private:
    // Each band paints itself from `top` across `width` and returns its height.
    double header(QPainter &painter, double top, double width) const;
    double titleBand(QPainter &painter, double top, double width) const;
    double table(QPainter &painter, double top, double width) const;
    double overviewBand(QPainter &painter, double top, double width) const;
    double mainBand(QPainter &painter, double top, double width) const;
    void eventsTable(QPainter &painter, const QRectF &area) const;

    const ReportContent &m_report;
    Chart &m_overview;
    Chart &m_main;
    QImage m_logo;
};
