#pragma once
#include <qcustomplot.h>

#include <optional>

// A chart of line series addressed by their order, over a bottom, a top and a
// left axis. Setters change one property and never repaint: whoever fills a
// chart asks for one replot() when the whole picture is set. A chart that is
// never shown (the report's) just holds its data until paint() draws it.
class Chart : public QCustomPlot
{
public:
    enum class Axis { Bottom, Top, Left };
    enum class Grid { None, Major, MajorAndMinor };

    // Colours of everything that is not a series.
    struct Colours {
        QColor background;      // around the plotting rectangle
        QColor plotBackground;
        QColor axis;            // axis lines, ticks, labels and titles
        QColor grid;
    };

    // Readout marks: each point of the series shows its key as text.
    struct Marks {
        QColor text;
        QColor fill;
    };

    explicit Chart(QWidget *parent = nullptr);

    void setColours(const Colours &colours);
    // Font of every text of the chart: tick labels, axis titles, chart title.
    void setTextFont(const QFont &font);

    // --- Series ------------------------------------------------------------
    // A new series is solid, 1 pixel wide, active, drawn by straight lines
    // against the bottom axis, without marks. Returns its index.
    int addSeries(const QString &title, const QColor &colour);
    int seriesCount() const;

    QString seriesTitle(int index) const;
    void setSeriesTitle(int index, const QString &title);
    QColor seriesColour(int index) const;
    void setSeriesColour(int index, const QColor &colour);
    // Solid, dashed or dotted.
    Qt::PenStyle seriesPenStyle(int index) const;
    void setSeriesPenStyle(int index, Qt::PenStyle style);
    int seriesWidth(int index) const;
    void setSeriesWidth(int index, int pixels);
    // An inactive series keeps its data and is not drawn.
    bool seriesActive(int index) const;
    void setSeriesActive(int index, bool active);
    // Bottom or Top. The top axis is shown while some series uses it.
    Axis seriesKeyAxis(int index) const;
    void setSeriesKeyAxis(int index, Axis axis);

    // Steps hold each value until the next point; inverted steps jump to the
    // next value first. The inverted flag is kept while steps are off.
    bool stepDrawing(int index) const;
    void setStepDrawing(int index, bool steps);
    bool stepsInverted(int index) const;
    void setStepsInverted(int index, bool inverted);

    std::optional<Marks> seriesMarks(int index) const;
    void setSeriesMarks(int index, const std::optional<Marks> &marks);
    // The mark items of a series, one per point, in point order.
    QList<QCPItemText *> markItems(int index) const;

    // Replaces all points at once; keys normally increase.
    void setSeriesData(int index, const QVector<double> &keys, const QVector<double> &values);
    void clearSeries(int index);
    int pointCount(int index) const;

    // --- Axes --------------------------------------------------------------
    void setAxisRange(Axis axis, double lower, double upper);
    QCPRange axisRange(Axis axis) const;
    void setAxisTitle(Axis axis, const QString &title);
    QString axisTitle(Axis axis) const;
    // Tick marks and their labels.
    void setTicksShown(Axis axis, bool shown);
    bool ticksShown(Axis axis) const;
    void setGrid(Axis axis, Grid grid);
    // A key as the bottom axis writes its labels.
    QString bottomAxisText(double key) const;

    // Chart title above the plotting rectangle; an empty text removes it.
    void setTitle(const QString &title);
    QString title() const;

    // Dragging with the mouse moves the left axis only; no zoom either way.
    void setVerticalDrag(bool enabled);
    bool verticalDrag() const;

    // --- Geometry and painting --------------------------------------------
    // Replots at the next pass of the event loop, painted at once: only the series,
    // whose layer is a picture of its own, when nothing else of the chart changed
    // since its last whole replot (a list move, a cursor step); else the whole chart.
    void replotQueued();
    // The plotting rectangle in widget pixels.
    QRect plotRect() const;
    // Widget pixels to (bottom axis, left axis) values.
    QPointF pixelToCoord(const QPointF &pixel) const;
    // Draws the chart laid out at `layoutSize` pixels (default: the widget's
    // size) scaled into `target`, on any painter (page, printer, image).
    void paint(QPainter &painter, const QRectF &target, QSize layoutSize = {});

private:
    struct SeriesState {
        bool steps = false;
        bool inverted = false;
        std::optional<Marks> marks;
        QList<QCPItemText *> markItems;
    };

    QCPAxis *axisOf(Axis axis) const;
    void applyLineStyle(int index);
    void rebuildMarks(int index);
    void placeMarks();
    void updateTopAxis();

    void changedBesideSeries() { m_onlySeriesChanged = false; }

    QList<SeriesState> m_series;
    QCPLayer *m_seriesLayer = nullptr;
    bool m_onlySeriesChanged = false; // since the last whole replot
    bool m_seriesReplotQueued = false;
    QCPTextElement *m_title = nullptr;
    Colours m_colours;
};
