#include "Chart.h"

#include "NumberText.h"

#include <QPicture>
#include <algorithm>
#include <cmath>

Chart::Chart(QWidget *parent)
    : QCustomPlot(parent)
{
    // Axis labels in the program's number format: decimal comma, no grouping.
    QLocale russian(QLocale::Russian, QLocale::Russia);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(russian);
    // No legend is shown; kept out of it, the series cost nothing at each replot.
    legend->setVisible(false);
    setAutoAddPlottableToLegend(false);
    setPlottingHint(QCP::phFastPolylines, true);
    setNoAntialiasingOnDrag(true);
    // Marks are placed once the layout knows the plotting rectangle, on the screen
    // and on the page alike.
    connect(this, &QCustomPlot::afterLayout, this, &Chart::placeMarks);
    // The series are painted last, on a picture of their own, so that a change of their
    // points alone repaints them over the rest as it was. They are kept within the
    // plotting rectangle, clear of the axes' labels. The overlay, which nothing uses,
    // shares the rest's picture: two pictures make a replot, as before.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    addLayer(QStringLiteral("series"), layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    m_seriesLayer = layer(QStringLiteral("series"));
    m_seriesLayer->setMode(QCPLayer::lmBuffered);
    connect(this, &QCustomPlot::afterReplot, this, [this] { m_onlySeriesChanged = true; });
}

void Chart::replotQueued()
{
    if (!m_onlySeriesChanged) {
        replot(rpQueuedReplot);
        return;
    }
    if (m_seriesReplotQueued)
        return;
    m_seriesReplotQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_seriesReplotQueued = false;
            // What changed beside the series since then is drawn as well.
            if (!m_onlySeriesChanged) {
                replot();
                return;
            }
            placeMarks(); // as a whole replot places them once its layout is done
            m_seriesLayer->replot();
            repaint();
        },
        Qt::QueuedConnection);
}

void Chart::setColours(const Colours &colours)
{
    changedBesideSeries();
    m_colours = colours;
    setBackground(colours.background);
    axisRect()->setBackground(colours.plotBackground);
    const QPen axisPen(colours.axis);
    for (QCPAxis *axis : axisRect()->axes()) {
        axis->setBasePen(axisPen);
        axis->setTickPen(axisPen);
        axis->setSubTickPen(axisPen);
        axis->setTickLabelColor(colours.axis);
        axis->setLabelColor(colours.axis);
        axis->grid()->setPen(QPen(colours.grid, 0, Qt::DotLine));
        axis->grid()->setSubGridPen(QPen(colours.grid.darker(160), 0, Qt::DotLine));
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
    if (m_title)
        m_title->setTextColor(colours.axis);
}

void Chart::setTextFont(const QFont &font)
{
    changedBesideSeries();
    for (QCPAxis *axis : axisRect()->axes()) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
    }
    if (m_title)
        m_title->setFont(font);
}

int Chart::addSeries(const QString &title, const QColor &colour)
{
    QCPGraph *g = addGraph(xAxis, yAxis);
    g->setLayer(m_seriesLayer);
    g->setName(title);
    g->setPen(QPen(colour, 1));
    g->setAntialiased(false);
    m_series.append(SeriesState{});
    return graphCount() - 1;
}

int Chart::seriesCount() const
{
    return graphCount();
}

QString Chart::seriesTitle(int index) const
{
    // The index must be one that addSeries returned: graph() gives a null pointer for an index out
    // of range.
    return graph(index)->name();
}

void Chart::setSeriesTitle(int index, const QString &title)
{
    graph(index)->setName(title);
}

QColor Chart::seriesColour(int index) const
{
    return graph(index)->pen().color();
}

void Chart::setSeriesColour(int index, const QColor &colour)
{
    // The pen is copied, changed in one property and set again, so the width and the style survive
    // a new colour.
    QPen pen = graph(index)->pen();
    pen.setColor(colour);
    graph(index)->setPen(pen);
}

Qt::PenStyle Chart::seriesPenStyle(int index) const
{
    return graph(index)->pen().style();
}

void Chart::setSeriesPenStyle(int index, Qt::PenStyle style)
{
    QPen pen = graph(index)->pen();
    pen.setStyle(style);
    graph(index)->setPen(pen);
}

int Chart::seriesWidth(int index) const
{
    return graph(index)->pen().width();
}

void Chart::setSeriesWidth(int index, int pixels)
{
    QPen pen = graph(index)->pen();
    pen.setWidth(pixels);
    graph(index)->setPen(pen);
}

bool Chart::seriesActive(int index) const
{
    return graph(index)->visible();
}

void Chart::setSeriesActive(int index, bool active)
{
    graph(index)->setVisible(active);
    // Marks are items of the plot, not parts of the graph, and would stay on screen when only the
    // graph is hidden.
    for (QCPItemText *mark : std::as_const(m_series[index].markItems))
        mark->setVisible(active);
}

Chart::Axis Chart::seriesKeyAxis(int index) const
{
    return graph(index)->keyAxis() == xAxis2 ? Axis::Top : Axis::Bottom;
}

void Chart::setSeriesKeyAxis(int index, Axis axis)
{
    Q_ASSERT(axis != Axis::Left);
    QCPAxis *key = axisOf(axis);
    graph(index)->setKeyAxis(key);
    // Marks hold axes of their own; left on the old key axis they would be placed by the wrong
    // scale.
    for (QCPItemText *mark : std::as_const(m_series[index].markItems))
        mark->position->setAxes(key, yAxis);
    updateTopAxis();
}

bool Chart::stepDrawing(int index) const
{
    return m_series[index].steps;
}

void Chart::setStepDrawing(int index, bool steps)
{
    m_series[index].steps = steps;
    applyLineStyle(index);
}

bool Chart::stepsInverted(int index) const
{
    return m_series[index].inverted;
}

void Chart::setStepsInverted(int index, bool inverted)
{
    m_series[index].inverted = inverted;
    applyLineStyle(index);
}

void Chart::applyLineStyle(int index)
{
    // Inversion has no effect until steps are on, but the flag is remembered. For points (0, 5)
    // and (10, 8), the left style runs at 5 and jumps at 10, and the right style jumps at 0 and
    // runs at 8.
    const SeriesState &s = m_series[index];
    graph(index)->setLineStyle(!s.steps ? QCPGraph::lsLine
                                        : s.inverted ? QCPGraph::lsStepRight : QCPGraph::lsStepLeft);
}

std::optional<Chart::Marks> Chart::seriesMarks(int index) const
{
    return m_series[index].marks;
}

void Chart::setSeriesMarks(int index, const std::optional<Marks> &marks)
{
    m_series[index].marks = marks;
    rebuildMarks(index);
}

// The pointers are good only until the next rebuildMarks, which setSeriesData, setSeriesMarks and
// clearSeries all call and which deletes the items.
QList<QCPItemText *> Chart::markItems(int index) const
{
    return m_series[index].markItems;
}

void Chart::setSeriesData(int index, const QVector<double> &keys, const QVector<double> &values)
{
    // Points normally come in increasing key order; checking is cheaper than
    // letting an edge drawn right to left confuse the visible-range search.
    graph(index)->setData(keys, values, std::is_sorted(keys.cbegin(), keys.cend()));
    rebuildMarks(index);
}

void Chart::clearSeries(int index)
{
    graph(index)->data()->clear();
    // With no points left this removes the old marks and creates none; the mark settings stay for
    // the next data.
    rebuildMarks(index);
}

int Chart::pointCount(int index) const
{
    return graph(index)->dataCount();
}

void Chart::rebuildMarks(int index)
{
    SeriesState &s = m_series[index];
    const QCPGraph *g = graph(index);
    // The marks there are are kept for the new points: an item added to or taken from
    // the series' layer makes the next replot a whole one.
    const int wanted = s.marks ? g->dataCount() : 0;
    while (s.markItems.size() > wanted)
        removeItem(s.markItems.takeLast());
    while (s.markItems.size() < wanted) {
        auto *mark = new QCPItemText(this);
        mark->setLayer(m_seriesLayer);
        s.markItems.append(mark);
    }
    if (!s.marks)
        return;
    const QCPRange values = g->valueAxis()->range();
    int next = 0;
    for (const QCPGraphData &point : *g->data()) {
        QCPItemText *mark = s.markItems[next++];
        mark->position->setAxes(g->keyAxis(), g->valueAxis());
        mark->position->setCoords(point.key, point.value);
        // Readings are metres to the hundredth.
        mark->setText(NumberText::floatToStr(std::round(point.key * 100) / 100));
        mark->setColor(s.marks->text);
        mark->setBrush(s.marks->fill);
        mark->setPen(Qt::NoPen);
        mark->setPadding(QMargins(3, 1, 3, 1));
        // Placed beside its point on the plot's side; placeMarks settles left or right.
        const Qt::Alignment vertical = point.value > values.center() ? Qt::AlignTop : Qt::AlignBottom;
        mark->setPositionAlignment(Qt::AlignLeft | vertical);
        mark->setVisible(g->visible());
    }
}

// Every mark of a point in the window stays within the plotting rectangle and clear
// of the others: beside its point towards the middle of the plot, else on its other
// side, else moved inwards from the edge past the marks in its way. Marks are placed
// left to right.
void Chart::placeMarks()
{
    struct Placed {
        QCPItemText *mark;
        QCPGraphData point;
        QCPAxis *keys;
        QCPAxis *values;
    };
    QList<Placed> marks;
    for (int index = 0; index < m_series.size(); ++index) {
        const QCPGraph *g = graph(index);
        const QList<QCPItemText *> &items = m_series[index].markItems;
        if (!g->visible() || items.isEmpty())
            continue;
        int i = 0;
        for (const QCPGraphData &point : *g->data())
            if (i < items.size())
                marks.append({items[i++], point, g->keyAxis(), g->valueAxis()});
    }
    std::sort(marks.begin(), marks.end(), [](const Placed &a, const Placed &b) { return a.point.key < b.point.key; });

    const QRectF plot = axisRect()->rect();
    QList<QRectF> taken;
    for (const Placed &m : std::as_const(marks)) {
        // The text box as the mark draws it when it stands on its point.
        m.mark->position->setCoords(m.point.key, m.point.value);
        // Measured from the point itself, because the previous layout may have left the mark
        // somewhere else.
        const QRectF onPoint(m.mark->topLeft->pixelPosition(), m.mark->bottomRight->pixelPosition());
        const QPointF at = m.mark->position->pixelPosition();
        if (at.x() < plot.left() || at.x() > plot.right())
            continue; // a line outside the window shows no mark
        // Where the anchor sits inside the box: its top left corner for a mark aligned to the top,
        // its bottom left corner for one aligned to the bottom. Added to the chosen corner below,
        // it gives the anchor's new position.
        const QPointF fromBox = at - onPoint.topLeft();
        const QSizeF size = onPoint.size();
        const bool hangs = m.mark->positionAlignment() & Qt::AlignTop; // from the top edge down
        const bool leftFirst = at.x() > plot.center().x();
        const auto candidate = [&](bool left, int row) {
            // With a plot from 50 to 450, a mark 60 wide and its point at 440, the left side
            // starts at 380 and the right side is pulled back from 440 to 390.
            const double x = std::clamp(left ? at.x() - size.width() : at.x(), plot.left(), plot.right() - size.width());
            // Row 0 touches the edge and each further row lies one mark height inwards: from a top
            // edge at 20 with height 16, row 2 starts at 52.
            const double y = hangs ? plot.top() + row * size.height() : plot.bottom() - (row + 1) * size.height();
            return QRectF(QPointF(x, y), size);
        };
        // The fallback when no row is free: the preferred side at the edge, even if it overlaps.
        QRectF chosen = candidate(leftFirst, 0);
        bool found = false;
        for (int row = 0; row <= taken.size() && !found; ++row)
            for (bool left : {leftFirst, !leftFirst}) {
                const QRectF r = candidate(left, row);
                // Rectangles that only share an edge do not intersect, so marks may stand directly
                // against each other.
                if (std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF &t) { return t.intersects(r); })) {
                    chosen = r;
                    found = true;
                    break;
                }
            }
        taken.append(chosen);
        const QPointF to = chosen.topLeft() + fromBox;
        // The position is held in axis coordinates, so the pixels are converted back through the
        // series' own axes, which may include the top one. The data point itself is not touched.
        m.mark->position->setCoords(m.keys->pixelToCoord(to.x()), m.values->pixelToCoord(to.y()));
    }
}

QCPAxis *Chart::axisOf(Axis axis) const
{
    switch (axis) {
    case Axis::Bottom:
        return xAxis;
    case Axis::Top:
        return xAxis2;
    case Axis::Left:
        break;
    }
    return yAxis;
}

void Chart::updateTopAxis()
{
    bool used = false;
    for (int i = 0; i < graphCount() && !used; ++i)
        used = graph(i)->keyAxis() == xAxis2;
    if (xAxis2->visible() != used)
        changedBesideSeries();
    xAxis2->setVisible(used);
}

void Chart::setAxisRange(Axis axis, double lower, double upper)
{
    QCPAxis *a = axisOf(axis);
    const QCPRange before = a->range();
    a->setRange(lower, upper);
    if (a->range() != before)
        changedBesideSeries();
}

QCPRange Chart::axisRange(Axis axis) const
{
    return axisOf(axis)->range();
}

void Chart::setAxisTitle(Axis axis, const QString &title)
{
    changedBesideSeries();
    axisOf(axis)->setLabel(title);
}

QString Chart::axisTitle(Axis axis) const
{
    return axisOf(axis)->label();
}

void Chart::setTicksShown(Axis axis, bool shown)
{
    changedBesideSeries();
    QCPAxis *a = axisOf(axis);
    a->setTicks(shown);
    a->setTickLabels(shown);
}

bool Chart::ticksShown(Axis axis) const
{
    return axisOf(axis)->tickLabels();
}

void Chart::setGrid(Axis axis, Grid grid)
{
    changedBesideSeries();
    QCPGrid *g = axisOf(axis)->grid();
    g->setVisible(grid != Grid::None);
    g->setSubGridVisible(grid == Grid::MajorAndMinor);
}

QString Chart::bottomAxisText(double key) const
{
    // At most three decimals, trailing zeros dropped: "12,5", "37,457", "40".
    return NumberText::floatToStr(std::round(key * 1000) / 1000);
}

void Chart::setTitle(const QString &title)
{
    changedBesideSeries();
    if (m_title) {
        plotLayout()->remove(m_title);
        plotLayout()->simplify();
        m_title = nullptr;
    }
    if (title.isEmpty())
        return;
    plotLayout()->insertRow(0);
    m_title = new QCPTextElement(this, title);
    m_title->setTextColor(m_colours.axis);
    plotLayout()->addElement(0, 0, m_title);
}

QString Chart::title() const
{
    return m_title ? m_title->text() : QString();
}

void Chart::setVerticalDrag(bool enabled)
{
    changedBesideSeries();
    setInteractions(enabled ? QCP::iRangeDrag : QCP::Interactions());
    axisRect()->setRangeDrag(enabled ? Qt::Vertical : Qt::Orientations());
}

bool Chart::verticalDrag() const
{
    return interactions().testFlag(QCP::iRangeDrag) && axisRect()->rangeDrag() == Qt::Vertical;
}

QRect Chart::plotRect() const
{
    return axisRect()->rect();
}

QPointF Chart::pixelToCoord(const QPointF &pixel) const
{
    // The key is read on the bottom axis, even for a series that uses the top one.
    return {xAxis->pixelToCoord(pixel.x()), yAxis->pixelToCoord(pixel.y())};
}

void Chart::paint(QPainter &painter, const QRectF &target, QSize layoutSize)
{
    if (layoutSize.isEmpty())
        layoutSize = size();
    // QCustomPlot draws only through its own painter; a picture carries the
    // drawing onto whatever device the caller paints.
    QPicture picture;
    {
        // The inner block ends the recorder before the picture is played back; until then the
        // recording is not finished.
        QCPPainter recorder(&picture);
        toPainter(&recorder, layoutSize.width(), layoutSize.height());
    }
    // toPainter leaves the layout at the size it drew; the widget needs its own.
    updateLayout();
    painter.save();
    // Moved before scaling, so that the offset counts in the caller's units.
    painter.translate(target.topLeft());
    // Width and height scale separately: a 500 by 400 layout on a 2000 by 1000 target is stretched
    // 4 and 2.5 times, so only a layout of the target's proportions keeps its shape.
    painter.scale(target.width() / layoutSize.width(), target.height() / layoutSize.height());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}
