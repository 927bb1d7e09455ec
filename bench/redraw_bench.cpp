// Redrawing Varnel-2 traces with the main window shown at 1280 x 800: one
// RedrawTraces(1), one repaint of the two charts on screen, and the steps of a
// redraw on their own, so that the figures say where its time goes:
//   Step/ProbeScaleMax  the walk of the comparison rows for the largest range
//   Step/ReadRow        one row read as the plotter reads it, samples included;
//                       a redraw reads the current row twice and each comparison row once
//   Step/Compute        MakeRedraw, CurrentWindow and the trace rule of every trace
//   Step/Refill         the points into all four charts, axis ranges and frame
// What a redraw takes beyond these steps and the repaint is the rest of the
// window, painted along with the charts. Read the Time column: the CPU column
// also counts the events delivered between two calls.
//
//   redraw_bench [benchmark flags]

#include "Dmodule.h"
#include "FamilyTables.h"
#include "Plotting.h"
#include "ScratchProgram.h"
#include "TraceCharts.h"
#include "VarnelPlot.h"
#include "Velmar21.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kType = 2; // Varnel-2 ver.5, 250 samples a trace
constexpr QSize kWindowSize(1280, 800);
constexpr double kKu = 1.5;

// The current trace and the comparison rows, by their ranges in metres.
struct Scenario {
    const char *name;
    double current;
    std::vector<double> comparison;
};

const Scenario kScenarios[] = {
    {"same_range", 1000, {1000, 1000, 1000}},
    // The 250 m trace spans 50,000 points on the main chart, current or not.
    {"short_current", 250, {50000}},
    {"long_current", 50000, {250}},
};

// Slot 0 is the current trace; the comparison rows get the shifts the program
// numbers them with, 0, 5 and 10.
int shiftOf(int slot)
{
    return slot == 0 ? 0 : 5 * (slot - 1);
}

// A reflectogram as the instrument records one: the probing pulse decaying from
// the start, a reflection up and one down, a little noise; placed a little
// differently on each trace of a set. Line drawing pays for every pixel a
// segment crosses, so samples jumping over the whole height would cost more.
QByteArray samplesOf(int slot)
{
    QByteArray points(Family::PointsPerScreen(kType), '\0');
    for (int i = 0; i < points.size(); ++i) {
        const double pulse = 100 * std::exp(-i / 6.0);
        const double up = 30 * std::exp(-std::pow((i - 90 - 10 * slot) / 4.0, 2));
        const double down = -25 * std::exp(-std::pow((i - 180 + 5 * slot) / 5.0, 2));
        points[i] = char(std::lround(pulse + up + down) + (i * 37 + slot * 11) % 5 - 2);
    }
    return points;
}

std::vector<double> rangesOf(const Scenario &s)
{
    std::vector<double> ranges{s.current};
    ranges.insert(ranges.end(), s.comparison.begin(), s.comparison.end());
    return ranges;
}

// The rows as the plotter reads them from the database, slot by slot.
std::vector<Plot::TraceRow> rowsOf(const Scenario &s)
{
    std::vector<Plot::TraceRow> rows;
    const std::vector<double> ranges = rangesOf(s);
    for (int slot = 0; slot < int(ranges.size()); ++slot) {
        Plot::TraceRow row;
        row.scale = ranges[slot];
        row.zoomL = 1;
        row.startPlan = 0;
        row.sdvig = shiftOf(slot);
        row.points = samplesOf(slot);
        rows.push_back(row);
    }
    return rows;
}

double scaleMaxOf(const Scenario &s)
{
    const std::vector<double> ranges = rangesOf(s);
    return std::max(*Family::DefaultScaleMax(kType), *std::max_element(ranges.begin(), ranges.end()));
}

QVariantMap columnsOf(const Plot::TraceRow &row)
{
    return {{QStringLiteral("SCALE"), row.scale},
            {QStringLiteral("ZOOM_L"), row.zoomL},
            {QStringLiteral("START_PLAN"), row.startPlan},
            {QStringLiteral("SDVIG"), row.sdvig},
            {QStringLiteral("POINTS"), row.points}};
}

// One program at a time: Form1 is the program's single main window. It keeps
// running while the benchmarks of its scenario follow each other.
std::unique_ptr<ScratchProgram> running;
const Scenario *runningScenario = nullptr;

void stopRunning()
{
    running.reset();
    runningScenario = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void startOn(const Scenario &s)
{
    if (runningScenario == &s)
        return;
    stopRunning();
    running = std::make_unique<ScratchProgram>();
    const QString type = Family::TypeName(kType);
    const std::vector<Plot::TraceRow> rows = rowsOf(s);
    ScratchProgram::addTrace(running->defaultDb(), 1, type, columnsOf(rows[0]));
    for (int slot = 1; slot < int(rows.size()); ++slot)
        ScratchProgram::addTrace(running->path(QStringLiteral("Data/vlm40_pic.mdb")), slot, type, columnsOf(rows[slot]));
    running->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(type));
    running->start();
    Form1->resize(kWindowSize);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        throw std::runtime_error("the main window was never exposed");

    // A set-up that measured something else than intended is an error, not a figure.
    if (!running->responder.shown.isEmpty())
        throw std::runtime_error("start-up showed: " + running->responder.shown.first().text.toStdString());
    if (Form1->ComboBox_type->currentText() != type)
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != 1 || DataModule1->t_picture.recordCount() != int(s.comparison.size()))
        throw std::runtime_error("the lists do not hold the scenario's traces");
    if (Form1->currentList != 1)
        throw std::runtime_error("the current trace is not the database list's");
    if (Form1->size() != kWindowSize)
        throw std::runtime_error("the main window is not 1280 x 800");
    runningScenario = &s;
}

void describeCharts(benchmark::State &state)
{
    int mainPoints = 0;
    for (int slot = 0; slot < TraceSlotCount; ++slot)
        mainPoints += Form1->TDBChart1->pointCount(traceGroup(slot).main);
    state.counters["main_points"] = mainPoints;
    const QSize main = Form1->TDBChart1->size();
    const QSize overview = Form1->DBChart1->size();
    state.SetLabel(QStringLiteral("main chart %1x%2, overview %3x%4")
                       .arg(main.width()).arg(main.height()).arg(overview.width()).arg(overview.height())
                       .toStdString());
}

// Times `measured` alone, once per iteration; the repaint a replot asked for is
// delivered between the calls, untimed, as the event loop would.
void timeEach(benchmark::State &state, const Scenario &s, const std::function<void()> &measured)
{
    try {
        startOn(s);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        measured();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QCoreApplication::processEvents();
    }
    describeCharts(state);
}

void redrawTraces(benchmark::State &state, const Scenario &s)
{
    timeEach(state, s, [] { Form1->RedrawTraces(1); });
}

void repaint(benchmark::State &state, const Scenario &s)
{
    timeEach(state, s, [] {
        Form1->TDBChart1->replot(QCustomPlot::rpImmediateRefresh);
        Form1->DBChart1->replot(QCustomPlot::rpImmediateRefresh);
    });
}

void probeScaleMax(benchmark::State &state, const Scenario &s)
{
    timeEach(state, s, [] { Form1->ProbeScaleMax(); });
}

void readRow(benchmark::State &state, const Scenario &s)
{
    timeEach(state, s, [] { benchmark::DoNotOptimize(traceRowOf(DataModule1->t_master)); });
}

// The point computation alone, on rows already read; like the plotter, every
// trace is written into the one point buffer kept from redraw to redraw.
void compute(benchmark::State &state, const Scenario &s)
{
    using namespace Plot::Varnel;
    const std::vector<Plot::TraceRow> rows = rowsOf(s);
    const double scaleMax = scaleMaxOf(s);
    const int n = Family::PointsPerScreen(kType);
    Plot::TracePoints points;
    timeEach(state, s, [&] {
        const Redraw redraw = MakeRedraw(scaleMax, n, kKu);
        benchmark::DoNotOptimize(CurrentWindow(rows[0], redraw));
        for (const Plot::TraceRow &row : rows) {
            TraceRule(row, redraw, points);
            benchmark::DoNotOptimize(points.mainX.data());
        }
    });
}

// The charts' side of a redraw with the points already computed.
void refill(benchmark::State &state, const Scenario &s)
{
    using namespace Plot::Varnel;
    const std::vector<Plot::TraceRow> rows = rowsOf(s);
    const Redraw redraw = MakeRedraw(scaleMaxOf(s), Family::PointsPerScreen(kType), kKu);
    const Window window = CurrentWindow(rows[0], redraw);
    std::vector<Plot::TracePoints> points;
    for (const Plot::TraceRow &row : rows)
        points.push_back(TraceRule(row, redraw));
    timeEach(state, s, [&] {
        const ChartSet charts = ChartSet::ofWindows();
        for (int slot = 0; slot < int(points.size()); ++slot)
            charts.showGroup(slot, points[slot]);
        charts.setOverviewRange(redraw.overviewAxisMax());
        charts.setWindow(window.axisMin(), window.axisMax());
        const QCPRange amplitude = Form1->DBChart1->axisRange(Chart::Axis::Left);
        charts.clearEnvelopes();
        charts.showFrame(Plot::WindowFrameOf(window.winLeft, window.winRight, redraw.ovK, amplitude.lower, amplitude.upper));
    });
}

// Each benchmark of a scenario runs before the next scenario's program starts.
void registerAll()
{
    const std::pair<const char *, void (*)(benchmark::State &, const Scenario &)> measures[] = {
        {"RedrawTraces", redrawTraces}, {"Repaint", repaint},   {"Step/ProbeScaleMax", probeScaleMax},
        {"Step/ReadRow", readRow},      {"Step/Compute", compute}, {"Step/Refill", refill}};
    for (const Scenario &s : kScenarios)
        for (const auto &[name, measure] : measures)
            benchmark::RegisterBenchmark((std::string(name) + "/" + s.name).c_str(),
                                         [measure = measure, &s](benchmark::State &state) { measure(state, s); })
                ->Unit(benchmark::kMicrosecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(101)
                ->DisplayAggregatesOnly();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopRunning();
    return 0;
}
