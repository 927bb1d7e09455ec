// The window side of the plotters: reads the controls and the datasets, has the
// pure plot code compute the points, and fills the charts of both windows.

#include "Plotting.h"
#include "Chart.h"
#include "Dataset.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "NumberText.h"
#include "TraceCharts.h"
#include "VarnelPlot.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QLineEdit>

// Index 0 of each pair is the screen chart and index 1 the report's; groupShown and replotScreen
// depend on that order.
ChartSet ChartSet::ofWindows()
{
    return {{Form1->TDBChart1, form_print->QRChart2}, {Form1->DBChart1, form_print->QRChart1}};
}

// Gives the same points to the screen and the report, so both show the same trace. Nothing is
// repainted here; the caller ends its changes with replotScreen.
void ChartSet::showGroup(int slot, const Plot::TracePoints &points) const
{
    const TraceGroup group = traceGroup(slot);
    for (int w = 0; w < 2; ++w) {
        overview[w]->setSeriesData(group.overview, points.overviewX, points.overviewY);
        main[w]->setSeriesData(group.main, points.mainX, points.mainY);
        overview[w]->setSeriesActive(group.overview, true);
        main[w]->setSeriesActive(group.main, true);
    }
}

void ChartSet::hideGroup(int slot) const
{
    const TraceGroup group = traceGroup(slot);
    for (int w = 0; w < 2; ++w) {
        overview[w]->setSeriesActive(group.overview, false);
        main[w]->setSeriesActive(group.main, false);
    }
}

bool ChartSet::groupShown(int slot) const
{
    // One chart answers for all four, because showGroup and hideGroup switch a group's series
    // together.
    return main[0]->seriesActive(traceGroup(slot).main);
}

void ChartSet::setWindow(double left, double right) const
{
    for (Chart *chart : main)
        chart->setAxisRange(Chart::Axis::Bottom, left, right);
}

void ChartSet::setOverviewRange(double right) const
{
    for (Chart *chart : overview)
        chart->setAxisRange(Chart::Axis::Top, 0, right);
}

void ChartSet::showFrame(const Plot::WindowFrame &frame) const
{
    const std::pair<int, const Plot::FrameEdge *> edges[] = {{OverviewSeries::FrameRight, &frame.right},
                                                             {OverviewSeries::FrameLeft, &frame.left},
                                                             {OverviewSeries::FrameBottom, &frame.bottom},
                                                             {OverviewSeries::FrameTop, &frame.top}};
    for (Chart *chart : overview) {
        // An envelope left by an earlier redraw would otherwise stay beside the new traces, as the
        // loop below replaces only the four frame edges.
        chart->clearSeries(OverviewSeries::UpperEnvelope);
        chart->clearSeries(OverviewSeries::LowerEnvelope);
        for (const auto &[series, edge] : edges)
            chart->setSeriesData(series, {edge->first.x(), edge->second.x()}, {edge->first.y(), edge->second.y()});
    }
    for (Chart *chart : main) {
        chart->clearSeries(MainSeries::UpperEnvelope);
        chart->clearSeries(MainSeries::LowerEnvelope);
    }
}

void ChartSet::replotScreen() const
{
    // The report's charts only hold their points; they are painted with the page.
    main[0]->replot();
    overview[0]->replot();
}

// Reads the row the cursor stands on, so the caller positions the dataset first. DLIT and AMPL,
// which a level envelope needs, are not read.
Plot::TraceRow traceRowOf(const Dataset &d)
{
    Plot::TraceRow row;
    row.scale = d.asFloat(QStringLiteral("SCALE"));
    row.zoomL = d.asFloat(QStringLiteral("ZOOM_L"));
    row.startPlan = d.asFloat(QStringLiteral("START_PLAN"));
    row.sdvig = qint32(d.asInteger(QStringLiteral("SDVIG")));
    row.points = d.asBytes(QStringLiteral("POINTS"));
    return row;
}

void TForm1::ProbeScaleMax()
{
    TDataModule1 &dm = *DataModule1;
    Dataset &picture = dm.t_picture;
    {
        SuspendedDisplay suspended(picture);
        const Dataset::Bookmark position = picture.bookmark();
        // Starting again from the type's default lets scaleMax shrink once a long-range row is
        // gone; an unknown type starts from the previous value.
        if (const std::optional<double> range = Family::DefaultScaleMax(deviceType()))
            scaleMax = float(*range);
        // With tag 1 every scroll of the comparison table raises scaleMax to its row's range.
        if (!picture.isEmpty()) {
            picture.tag = 1;
            picture.first();
            for (int i = 0; i < picture.recordCount(); ++i) {
                // Set again before each move, so that the scroll meets 1 whatever the previous one
                // left in the tag.
                picture.tag = 1;
                picture.next();
            }
        }
        picture.tag = 1;
        if (picture.bookmarkValid(position))
            picture.gotoBookmark(position);
    }
    if (dm.MasterCount > 0) {
        const qint64 scale = dm.t_master.asInteger(QStringLiteral("SCALE"));
        // The master row can only raise the range: when the comparison rows have brought it to
        // 100, a master of 75 leaves 100.
        if (scale > scaleMax)
            scaleMax = float(scale);
    }
}

// The probe comes first because the limit is looked up from scaleMax. Varnel types have no limit
// and leave zoomMax as it was, yet the signal is still sent.
void TForm1::UpdateScaleLimits()
{
    ProbeScaleMax();
    if (const std::optional<int> limit = Family::ZoomMaxFor(deviceType(), scaleMax))
        zoomMax = *limit;
    emit scaleLimitsUpdated();
}

// Draws the traces from one Redraw, so that rows of different ranges share the same axes. The
// current row supplies the window and the returned geometry; the other rows only add curves. With
// an empty current list every group is hidden and a default geometry is returned.
Plot::PlotGeometry TForm1::PlotVarnel()
{
    using namespace Plot::Varnel;
    TDataModule1 &dm = *DataModule1;
    const ChartSet charts = ChartSet::ofWindows();
    ProbeScaleMax();
    const int n = Family::PointsPerScreen(deviceType());
    const Redraw redraw = MakeRedraw(scaleMax, n, NumberText::strToFloat(Edit_ku->text()));

    Dataset &current = currentList == 1 ? dm.t_master : dm.t_picture;
    if (current.isEmpty()) {
        charts.hideGroup(0);
        for (int slot = 1; slot < TraceSlotCount; ++slot)
            if (charts.groupShown(slot))
                charts.hideGroup(slot);
        charts.replotScreen();
        return {};
    }
    // Taken before the walk below, which moves the cursor of t_picture away from the current row.
    const Window window = CurrentWindow(traceRowOf(current), redraw);

    // The comparison rows, walked as the program's own moves.
    Dataset &picture = dm.t_picture;
    {
        SuspendedDisplay suspended(picture);
        const Dataset::Bookmark position = picture.bookmark();
        // Slot 0 belongs to the master trace, so at most TraceSlotCount - 1 comparison rows are
        // drawn; 3 rows take slots 1 to 3 and the later slots are hidden.
        const int rows = std::min(picture.recordCount(), TraceSlotCount - 1);
        if (rows > 0) {
            picture.tag = 2;
            picture.first();
            for (int slot = 1; slot <= rows; ++slot) {
                charts.showGroup(slot, TraceRule(traceRowOf(picture), redraw));
                picture.tag = 2;
                picture.next();
            }
        }
        for (int slot = rows + 1; slot < TraceSlotCount; ++slot)
            if (charts.groupShown(slot))
                charts.hideGroup(slot);
        picture.tag = 2;
        if (picture.bookmarkValid(position))
            picture.gotoBookmark(position);
    }

    if (!dm.t_master.isEmpty())
        charts.showGroup(0, TraceRule(traceRowOf(dm.t_master), redraw));
    else
        charts.hideGroup(0);

    charts.setOverviewRange(redraw.overviewAxisMax());
    charts.setWindow(window.axisMin(), window.axisMax());
    if (dm.MasterCount > 0 || !picture.isEmpty()) {
        const QCPRange amplitude = DBChart1->axisRange(Chart::Axis::Left);
        charts.showFrame(Plot::WindowFrameOf(window.winLeft, window.winRight, redraw.ovK, amplitude.lower, amplitude.upper));
    }
    // Must follow setWindow, since a reading past the end is replaced by the upper bound of the
    // bottom axis set there.
    keepReadingsInWindow(window.geometry);
    charts.replotScreen();
    return window.geometry;
}

void TForm1::keepReadingsInWindow(const Plot::PlotGeometry &geometry)
{
    // A reading left from another range or device type may lie past the window.
    const double windowEnd = double(geometry.count) * double(geometry.scaledStep);
    // With a count of 240 and a scaledStep of 0.25 the end is 60: a reading of 60 stays, one of 75
    // is replaced.
    for (QLineEdit *reading : {Edit_k1, Edit_k2})
        if (NumberText::strToFloat(reading->text()) > windowEnd)
            reading->setText(NumberText::formatFixed(TDBChart1->axisRange(Chart::Axis::Bottom).upper, 7, 2));
}

void TForm1::RedrawTraces(int mode)
{
    Plot::PlotGeometry geometry;
    if (Family::FamilyOf(deviceType()) == Family::Kind::Varnel)
        geometry = PlotVarnel();
    // Stored before the signal, so that a slot called directly finds the geometry of this redraw.
    lastGeometry = geometry;
    emit tracesRedrawn(mode);
}
