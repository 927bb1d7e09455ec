/*
 * Paints the measurement report through a QPainter as a stack of bands: header, title, parameter
 * table, overview chart, and main chart with readings. paint() sets the scale, then hands each
 * band the running top and adds the height it returns; those heights are fixed constants, not
 * measured from the content. The events table has no band of its own: mainBand() calls
 * eventsTable() for the space right of the readings. The texts and charts are held by reference,
 * so they must outlive the page object.
 */
#include "ReportPage.h"
#include "Chart.h"
#include "ReportText.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// Band heights.
constexpr double kHeaderHeight = 83;
constexpr double kTitleHeight = 40;
// The grid starts 8 pixels down with rows of 14.5, so twelve rows take 8 + 12 * 14.5 = 182, and a
// thirteenth, ending at 196.5, would reach into the next band.
constexpr double kTableHeight = 195;
constexpr double kOverviewHeight = 200;
constexpr double kHiddenOverviewHeight = 1;
// At 96 to the inch the printable 277 mm are about 1046.9 pixels and the five bands take 83 + 40 +
// 195 + 200 + 475 = 993, which leaves about 53.9. The full overview height counts even when the
// overview is hidden.
constexpr double kMainHeight = 475;
// The A4 page's printable height (277 mm) beyond the bands.
constexpr double kSpareBelowMain = 277 / 25.4 * 96 - (kHeaderHeight + kTitleHeight + kTableHeight + kOverviewHeight + kMainHeight);

const QColor kInk(0x20, 0x20, 0x20);
const QColor kMuted(0x55, 0x55, 0x55);
const QColor kRule(0x70, 0x70, 0x70);
const QColor kCellLine(0xC0, 0xC0, 0xC0);
const QColor kShade(0xEC, 0xEC, 0xEC);

// Our own lines beside the logo: what the page comes from, no maker's contacts.
const QStringList kProductBlock{QStringLiteral("Velmar 4.0"), QStringLiteral("Просмотр и сравнение"),
                                QStringLiteral("рефлектограмм кабельных линий")};
const QStringList kReportBlock{QStringLiteral("Отчёт об измерении"), QStringLiteral("Рефлектометры импульсные"),
                               QStringLiteral("Varnel, Kostra, Pelion")};

// Sizes are in pixels so that only paint()'s scale enlarges them; a point size would also grow
// with the device's resolution.
QFont pageFont(int pixels, bool bold = false, bool italic = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The line's centre lies half a pixel above the band's end, so its one-pixel width stays inside
// the band.
void ruleBelow(QPainter &painter, double bottom, double width)
{
    painter.setPen(QPen(kRule, 1));
    painter.drawLine(QPointF(0, bottom - 0.5), QPointF(width, bottom - 0.5));
}

// A line of text in its cell, shortened in the middle when it does not fit.
void cellText(QPainter &painter, const QRectF &cell, const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    constexpr double padding = 4;
    const QRectF inner = cell.adjusted(padding, 0, -padding, 0);
    // Measures with the painter's current font, so callers set the font first.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideMiddle, int(inner.width()));
    painter.drawText(inner, int(align | Qt::AlignVCenter), shown);
}

void textBlock(QPainter &painter, const QRectF &area, const QStringList &lines)
{
    const double lineHeight = area.height() / lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        painter.setFont(pageFont(10, i == 0));
        painter.setPen(i == 0 ? kInk : kMuted);
        painter.drawText(QRectF(area.left(), area.top() + i * lineHeight, area.width(), lineHeight),
                         int(Qt::AlignLeft | Qt::AlignVCenter), lines[i]);
    }
}

} // namespace

void ReportPage::paint(QPainter &painter, QSize area, int dpi) const
{
    painter.save();
    // At 192 dpi the scale is 2, and an area 1600 device pixels wide becomes 800 layout pixels.
    // The height of the area is not used: the bands do not adapt to it.
    const double scale = double(dpi) / LayoutDpi;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = area.width() / scale;
    double top = 0;
    top += header(painter, top, width);
    top += titleBand(painter, top, width);
    top += table(painter, top, width);
    top += overviewBand(painter, top, width);
    mainBand(painter, top, width);
    painter.restore();
}

double ReportPage::header(QPainter &painter, double top, double width) const
{
    constexpr double blockWidth = 190;
    constexpr double blockGap = 16;
    const QRectF logoArea(0, top + 6, 0, kHeaderHeight - 14);
    if (!m_logo.isNull()) {
        // The height is fixed at 83 - 14 = 69 and the width follows the picture's proportions: 400
        // by 200 gives 138.
        const double logoWidth = logoArea.height() * m_logo.width() / m_logo.height();
        painter.drawImage(QRectF(logoArea.topLeft(), QSizeF(logoWidth, logoArea.height())), m_logo);
    }
    const QRectF second(width - blockWidth, top + 16, blockWidth, 45);
    textBlock(painter, second.translated(-blockWidth - blockGap, 0), kProductBlock);
    textBlock(painter, second, kReportBlock);
    ruleBelow(painter, top + kHeaderHeight, width);
    return kHeaderHeight;
}

double ReportPage::titleBand(QPainter &painter, double top, double width) const
{
    const QRectF band(0, top, width, kTitleHeight);
    painter.setPen(kInk);
    painter.setFont(pageFont(19, true, true));
    painter.drawText(band, int(Qt::AlignLeft | Qt::AlignVCenter), m_report.title);
    // The time is read while painting, so a later repaint shows a later time.
    painter.setFont(pageFont(11));
    painter.setPen(kMuted);
    painter.drawText(band, int(Qt::AlignRight | Qt::AlignVCenter),
                     QStringLiteral("Напечатано: ")
                         + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    ruleBelow(painter, top + kTitleHeight, width);
    return kTitleHeight;
}

double ReportPage::table(QPainter &painter, double top, double width) const
{
    const QStringList labels = Report::parameterLabels();
    constexpr double labelWidth = 112;
    constexpr double rowHeight = 14.5;
    // On a page 718 pixels wide each of the five value columns gets (718 - 112) / 5 = 121.2.
    const double columnWidth = (width - labelWidth) / ReportContent::ColumnCount;
    const QRectF grid(0, top + 8, width, rowHeight * labels.size());

    // The number row heads the columns.
    painter.fillRect(QRectF(grid.topLeft(), QSizeF(width, rowHeight)), kShade);
    painter.fillRect(QRectF(grid.topLeft(), QSizeF(labelWidth, grid.height())), kShade);
    painter.setPen(QPen(kCellLine, 0.6));
    for (int row = 1; row < labels.size(); ++row)
        painter.drawLine(QPointF(0, grid.top() + row * rowHeight), QPointF(width, grid.top() + row * rowHeight));
    // Starts at column 0, whose line divides the labels from the values.
    for (int column = 0; column < ReportContent::ColumnCount; ++column) {
        const double x = labelWidth + column * columnWidth;
        painter.drawLine(QPointF(x, grid.top()), QPointF(x, grid.bottom()));
    }
    painter.setPen(QPen(kRule, 0.8));
    painter.drawRect(grid);

    painter.setFont(pageFont(9));
    painter.setPen(kInk);
    for (int row = 0; row < labels.size(); ++row) {
        const double y = grid.top() + row * rowHeight;
        cellText(painter, QRectF(0, y, labelWidth, rowHeight), labels[row]);
        for (int column = 0; column < ReportContent::ColumnCount; ++column) {
            // A column may hold fewer values than there are labels: the missing cells stay blank,
            // and values beyond the labels are not drawn.
            const QStringList &values = m_report.columns[column];
            if (row < values.size())
                cellText(painter, QRectF(labelWidth + column * columnWidth, y, columnWidth, rowHeight), values[row]);
        }
    }
    return kTableHeight;
}

double ReportPage::overviewBand(QPainter &painter, double top, double width) const
{
    if (!m_report.overviewShown)
        return kHiddenOverviewHeight;
    const QRectF area(0, top + 4, width, kOverviewHeight - 8);
    m_overview.paint(painter, area, area.size().toSize());
    return kOverviewHeight;
}

double ReportPage::mainBand(QPainter &painter, double top, double width) const
{
    constexpr double chartHeight = 322;
    constexpr double lineHeight = 16.5;
    constexpr double labelWidth = 150;
    const QRectF chart(0, top + 4, width, chartHeight);
    m_main.paint(painter, chart, chart.size().toSize());

    const QStringList labels = Report::readingLabels();
    // The box begins 334 pixels into the band and takes 16.5 per line plus 8, so eight lines end
    // at 474, just inside the band's 475.
    const QRectF box(0, chart.bottom() + 8, labelWidth + 160, lineHeight * labels.size() + 8);
    painter.setPen(QPen(kCellLine, 0.6));
    painter.drawRect(box);
    painter.setFont(pageFont(12));
    painter.setPen(kInk);
    for (int i = 0; i < labels.size(); ++i) {
        const double y = box.top() + 4 + i * lineHeight;
        cellText(painter, QRectF(box.left() + 4, y, labelWidth, lineHeight), labels[i]);
        if (i < m_report.readings.size())
            cellText(painter, QRectF(box.left() + 4 + labelWidth, y, box.width() - labelWidth - 8, lineHeight),
                     m_report.readings[i]);
    }
    if (m_report.events) {
        // Beside the readings, down to the page's printable end below the band.
        constexpr double gap = 12;
        eventsTable(painter, QRectF(box.right() + gap, box.top(), width - box.right() - gap,
                                    box.height() + kSpareBelowMain));
    }
    return kMainHeight;
}

void ReportPage::eventsTable(QPainter &painter, const QRectF &area) const
{
    // The caller checks that events is set; dereferencing an empty optional would be undefined.
    const Events::ShownTable &table = *m_report.events;
    constexpr double rowHeight = 13.5;
    constexpr double padding = 4;
    painter.setFont(pageFont(10, true));
    painter.setPen(kInk);
    cellText(painter, QRectF(area.left(), area.top(), area.width(), rowHeight + 2), table.caption);

    // Each column as wide as its widest cell and its heading's longest word need,
    // all of them widened or narrowed alike to the width there is; a heading wider
    // than its column takes a second line rather than losing letters.
    painter.setFont(pageFont(8));
    const QFontMetricsF metrics(painter.font());
    QVector<double> needs;
    for (qsizetype c = 0; c < table.headings.size(); ++c) {
        double need = 0;
        for (const QString &word : table.headings[c].split(u' '))
            need = std::max(need, metrics.horizontalAdvance(word));
        for (const QStringList &row : table.rows)
            need = std::max(need, metrics.horizontalAdvance(row.value(c)));
        // Padding for both sides, which cellText() takes off again, and one pixel to cover its
        // rounding down to whole pixels.
        needs << need + 2 * padding + 1;
    }
    double sum = 0;
    for (double need : std::as_const(needs))
        sum += need;
    // One entry more than there are headings, the last being the right edge, so lefts[c + 1] is
    // valid for each column. Needs of 30, 60 and 30 in a width of 240 put the edges at 0, 60, 180
    // and 240 from the area's left.
    QVector<double> lefts{area.left()};
    for (double need : std::as_const(needs))
        lefts << lefts.back() + (sum > 0 ? area.width() * need / sum : 0);
    // A single heading too wide for its column makes the heading row two lines high for the whole
    // table.
    double headingHeight = rowHeight;
    for (qsizetype c = 0; c < table.headings.size(); ++c)
        if (metrics.horizontalAdvance(table.headings[c]) > lefts[c + 1] - lefts[c] - 2 * padding)
            headingHeight = 2 * rowHeight;

    const double gridTop = area.top() + rowHeight + 4;
    const double rowsTop = gridTop + headingHeight;
    // Rows that do not fit are counted on the last line.
    const int fitting = std::max(int((area.bottom() - rowsTop) / rowHeight), 1);
    const qsizetype total = table.rows.size();
    // When rows are left out, one line is given up for their count: with room for 6, ten rows show
    // 5 and the note says 5 more, while six rows all show. An empty table still gets one line.
    const qsizetype shown = total <= fitting ? total : fitting - 1;
    const int lines = int(shown) + (shown < total || total == 0 ? 1 : 0);
    const QRectF grid(area.left(), gridTop, area.width(), headingHeight + rowHeight * lines);

    painter.fillRect(QRectF(grid.topLeft(), QSizeF(grid.width(), headingHeight)), kShade);
    painter.setPen(QPen(kCellLine, 0.6));
    for (int row = 0; row < lines; ++row)
        painter.drawLine(QPointF(grid.left(), rowsTop + row * rowHeight), QPointF(grid.right(), rowsTop + row * rowHeight));
    // The dividers stop after the shown rows, so the note on the last line has the whole width;
    // the outer edges come from drawRect().
    for (qsizetype c = 1; c + 1 < lefts.size(); ++c)
        painter.drawLine(QPointF(lefts[c], grid.top()), QPointF(lefts[c], rowsTop + rowHeight * shown));
    painter.setPen(QPen(kRule, 0.8));
    painter.drawRect(grid);

    painter.setPen(kInk);
    for (qsizetype c = 0; c < table.headings.size(); ++c)
        painter.drawText(QRectF(lefts[c] + padding, grid.top(), lefts[c + 1] - lefts[c] - 2 * padding, headingHeight),
                         int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap), table.headings[c]);
    for (qsizetype r = 0; r < shown; ++r) {
        const QStringList &cells = table.rows[r];
        // Cells beyond the last heading have no column and are skipped.
        for (qsizetype c = 0; c < cells.size() && c + 1 < lefts.size(); ++c)
            cellText(painter, QRectF(lefts[c], rowsTop + r * rowHeight, lefts[c + 1] - lefts[c], rowHeight), cells[c],
                     table.numeric.value(c) ? Qt::AlignRight : Qt::AlignLeft);
    }
    // Used only when rows were left out or there are none; otherwise it lies below the grid and
    // nothing is drawn there.
    const QRectF last(grid.left(), rowsTop + shown * rowHeight, grid.width(), rowHeight);
    if (shown < total)
        cellText(painter, last, QStringLiteral("… и ещё %1").arg(total - shown));
    else if (total == 0)
        cellText(painter, last, QStringLiteral("Событий нет"));
}
