#pragma once
#include <QImage>
#include <QSize>

class QPainter;
class Tform_print;

// Lays the report out on one page, band under band, and paints it. Sizes are in
// layout pixels (96 to the inch), scaled to whatever the painter draws on.
class ReportPage
{
public:
    static constexpr int LayoutDpi = 96;

    // A null logo leaves its place in the header empty.
    ReportPage(const Tform_print &report, const QImage &logo) : m_report(report), m_logo(logo) {}

    // `area` is the printable area in device pixels at `dpi`.
    void paint(QPainter &painter, QSize area, int dpi) const;

private:
    // Each band paints itself from `top` across `width` and returns its height.
    double header(QPainter &painter, double top, double width) const;
    double titleBand(QPainter &painter, double top, double width) const;
    double table(QPainter &painter, double top, double width) const;
    double overviewBand(QPainter &painter, double top, double width) const;
    double mainBand(QPainter &painter, double top, double width) const;

    const Tform_print &m_report;
    QImage m_logo;
};
