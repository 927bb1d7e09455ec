// Redrawing traces of the Varnel-2, Kostra-2 and Pelion types with the main
// window shown at 1280 x 800: one RedrawTraces(1), one repaint of the two charts
// on screen, one step of cursor K1, and the steps of a redraw on their own, so
// that the figures say where its time goes:
//   Step/ProbeScaleMax  the walk of the comparison rows for the largest range; the
//                       plotter walks them once more to draw them
//   Step/ReadRow        one row read as the plotter reads it, samples included; a
//                       redraw reads each comparison row once and the current row
//                       once, twice for Varnel
//   Step/Compute        the family's redraw, window and trace rule of every trace,
//                       and the Pelion envelope of the current one
//   Step/Refill         the points into all four charts, axis ranges and frame
//   MoveCursor          one step of K1 as its held button makes it every 100 ms
//   RedrawTraces+Difference  the redraw with the difference trace on (menu "Вид");
//                       each iteration also times one redraw with it off, and the
//                       counters give the time it adds and the ratio of the two
// The charts only ask for their repaint, which Repaint measures; what a redraw
// takes beyond the steps is the rest of the window, such as the cursor readings.
// Read the Time column: the CPU column also counts the events delivered between
// two calls.
//
//   redraw_bench [benchmark flags]

#include "Dmodule.h"
#include "FamilyTables.h"
#include "KostraPlot.h"
#include "MainWindow.h"
#include "PelionPlot.h"
#include "Plotting.h"
#include "ScratchProgram.h"
#include "TraceCharts.h"
#include "VarnelPlot.h"
#include "Velmar21.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kVarnel2 = 2; // Varnel-2 ver.5, 250 samples a trace
constexpr int kKostra2 = 4; // Kostra-2 ver.2, the type selected on a first start
constexpr int kPelion = 5;  // Pelion ver.1, 8000 samples a trace
constexpr QSize kWindowSize(1280, 800);
constexpr double kKu = 1.5;
// The Pelion envelope parameter in every header: non-zero, so the envelope is drawn.
constexpr qint32 kEnvelopeE = 30;

// The current trace and the comparison rows of one type, by their ranges in
// metres, and the magnification the window shows them at.
struct Scenario {
    const char *name;
    int type;
    double current;
    std::vector<double> comparison;
    int zoom = 1;         // the factor on Button_zoom
    float zoomCenter = 0; // metres at the reference KU
};

const Scenario kScenarios[] = {
    {"same_range", kVarnel2, 1000, {1000, 1000, 1000}},
    // The 250 m trace spans 50,000 points on the main chart, current or not.
    {"short_current", kVarnel2, 250, {50000}},
    {"long_current", kVarnel2, 50000, {250}},
    // The longest range at the deepest magnification: 240 m of 50,400 samples a trace.
    {"kostra2_50400m_zoom128", kKostra2, 50400, {50400, 50400, 50400}, 128, 20000},
    // The longest range whole: every 16th of the 8000 samples, and the envelope.
    {"pelion_64000m", kPelion, 64000, {64000, 64000, 64000}},
};

// Slot 0 is the current trace; the comparison rows get the shifts the program
// numbers them with, 0, 5 and 10.
int shiftOf(int slot)
{
    return slot == 0 ? 0 : 5 * (slot - 1);
}

// A reflectogram as the instrument records one: the probing pulse decaying from
// the start, a reflection up and one down, a little noise; placed a little
// differently on each trace of a set, and laid out on 250 samples, stretched to
// the record's count. Line drawing pays for every pixel a segment crosses, so
// samples jumping over the whole height would cost more.
QByteArray samplesOf(int count, int slot)
{
    const double stretch = count / 250.0;
    QByteArray samples(count, '\0');
    for (int i = 0; i < count; ++i) {
        const double x = i / stretch;
        const double pulse = 100 * std::exp(-x / 6.0);
        const double up = 30 * std::exp(-std::pow((x - 90 - 10 * slot) / 4.0, 2));
        const double down = -25 * std::exp(-std::pow((x - 180 + 5 * slot) / 5.0, 2));
        samples[i] = char(std::lround(pulse + up + down) + (i * 37 + slot * 11) % 5 - 2);
    }
    return samples;
}

// POINTS as the type stores it: Varnel the samples alone; Kostra the samples of
// the range and Pelion always 8000, each after the 512-byte header, which holds
// the envelope parameter on a Pelion record.
QByteArray pointsOf(int type, double range, int slot)
{
    const Family::Kind family = *Family::FamilyOf(type);
    if (family == Family::Kind::Varnel)
        return samplesOf(Family::PointsPerScreen(type), slot);
    QByteArray header(Family::SampleOffset(type), '\0');
    if (family == Family::Kind::Pelion) {
        qToLittleEndian(kEnvelopeE, header.data() + Plot::Pelion::EnvelopeParameterOffset);
        return header + samplesOf(int(Plot::Pelion::RecordSampleCount), slot);
    }
    return header + samplesOf(Family::StoredSamples(type, Family::ScaleIndex(type, range)), slot);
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
        // Pulse width and gain, which the Pelion envelope reads.
        row.dlit = 100;
        row.ampl = 30;
        row.points = pointsOf(s.type, ranges[slot], slot);
        rows.push_back(row);
    }
    return rows;
}

double scaleMaxOf(const Scenario &s)
{
    const std::vector<double> ranges = rangesOf(s);
    return std::max(*Family::DefaultScaleMax(s.type), *std::max_element(ranges.begin(), ranges.end()));
}

// The pure part of the family's plotter, composed as PlotVarnel, PlotKostra and
// PlotPelion compose it; the Pelion plan writes the current trace's envelope
// into `envelope`.
TracePlan planOf(const Scenario &s, const Plot::TraceRow &current, Plot::Pelion::Envelope &envelope)
{
    const double scaleMax = scaleMaxOf(s);
    switch (*Family::FamilyOf(s.type)) {
    case Family::Kind::Varnel: {
        using namespace Plot::Varnel;
        const Redraw redraw = MakeRedraw(scaleMax, Family::PointsPerScreen(s.type), kKu);
        return varnelPlan(redraw, CurrentWindow(current, redraw));
    }
    case Family::Kind::Kostra: {
        const Plot::Kostra::Redraw redraw = Plot::Kostra::MakeRedraw(s.type, scaleMax, s.zoom, s.zoomCenter, kKu);
        TracePlan plan = zoomPlanOf(redraw);
        plan.trace = traceRuleOf(redraw);
        return plan;
    }
    case Family::Kind::Pelion: {
        const Plot::Pelion::Redraw redraw = Plot::Pelion::MakeRedraw(scaleMax, s.zoom, s.zoomCenter, kKu);
        TracePlan plan = zoomPlanOf(redraw);
        plan.trace = traceRuleOf(redraw);
        plan.afterCurrent = [redraw, &envelope](const Plot::TraceRow &row) { EnvelopeRule(row, redraw, envelope); };
        return plan;
    }
    }
    throw std::logic_error("a scenario of no family");
}

QVariantMap columnsOf(const Plot::TraceRow &row)
{
    return {{QStringLiteral("SCALE"), row.scale},
            {QStringLiteral("ZOOM_L"), row.zoomL},
            {QStringLiteral("START_PLAN"), row.startPlan},
            {QStringLiteral("SDVIG"), row.sdvig},
            {QStringLiteral("DLIT"), row.dlit},
            {QStringLiteral("AMPL"), row.ampl},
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
    const QString type = Family::TypeName(s.type);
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
    // The magnification as the zoom buttons leave it, within the limits of the range.
    Form1->UpdateScaleLimits();
    Form1->showZoom(QString::number(s.zoom));
    Form1->displayState().zoomCenter = s.zoomCenter;
    Form1->RedrawTraces(1);

    // A set-up that measured something else than intended is an error, not a figure.
    if (!running->responder.shown.isEmpty())
        throw std::runtime_error("start-up showed: " + running->responder.shown.first().text.toStdString());
    if (mainChild<QComboBox>("ComboBox_type")->currentText() != type)
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != 1 || DataModule1->t_picture.recordCount() != int(s.comparison.size()))
        throw std::runtime_error("the lists do not hold the scenario's traces");
    if (Form1->displayState().currentList != 1)
        throw std::runtime_error("the current trace is not the database list's");
    if (Form1->size() != kWindowSize)
        throw std::runtime_error("the main window is not 1280 x 800");
    if (s.zoom > Form1->displayState().zoomMax)
        throw std::runtime_error("the range does not allow the scenario's magnification");
    if (Form1->traceRedraw().lastGeometry.scaledStep == 0)
        throw std::runtime_error("the redraw drew nothing");
    runningScenario = &s;
}

void describeCharts(benchmark::State &state)
{
    int mainPoints = 0;
    for (int slot = 0; slot < TraceSlotCount; ++slot)
        mainPoints += mainChild<Chart>("TDBChart1")->pointCount(traceGroup(slot).main);
    state.counters["main_points"] = mainPoints;
    state.counters["envelope_points"] = mainChild<Chart>("TDBChart1")->pointCount(MainSeries::UpperEnvelope);
    const QSize main = mainChild<Chart>("TDBChart1")->size();
    const QSize overview = mainChild<Chart>("DBChart1")->size();
    const QCPRange window = mainChild<Chart>("TDBChart1")->axisRange(Chart::Axis::Bottom);
    state.SetLabel(QStringLiteral("main chart %1x%2, overview %3x%4, window %5-%6 m")
                       .arg(main.width()).arg(main.height()).arg(overview.width()).arg(overview.height())
                       .arg(window.lower).arg(window.upper)
                       .toStdString());
}

// Times `measured` alone, once per iteration; the repaint a replot asked for is
// delivered between the calls, untimed, as the event loop would. `find` runs once
// the program runs, before the first call and untimed: the controls a call needs
// are looked up there.
void timeEach(benchmark::State &state, const Scenario &s, const std::function<void()> &find,
              const std::function<void()> &measured)
{
    try {
        startOn(s);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    if (find)
        find();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        measured();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        QCoreApplication::processEvents();
    }
    describeCharts(state);
}

void timeEach(benchmark::State &state, const Scenario &s, const std::function<void()> &measured)
{
    timeEach(state, s, {}, measured);
}

void redrawTraces(benchmark::State &state, const Scenario &s)
{
    timeEach(state, s, [] { Form1->RedrawTraces(1); });
}

void repaint(benchmark::State &state, const Scenario &s)
{
    Chart *main = nullptr;
    Chart *overview = nullptr;
    const auto find = [&] {
        main = mainChild<Chart>("TDBChart1");
        overview = mainChild<Chart>("DBChart1");
    };
    timeEach(state, s, find, [&] {
        main->replot(QCustomPlot::rpImmediateRefresh);
        overview->replot(QCustomPlot::rpImmediateRefresh);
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
    const std::vector<Plot::TraceRow> rows = rowsOf(s);
    Plot::TracePoints points;
    Plot::Pelion::Envelope envelope;
    timeEach(state, s, [&] {
        const TracePlan plan = planOf(s, rows[0], envelope);
        for (const Plot::TraceRow &row : rows) {
            plan.trace(row, points);
            benchmark::DoNotOptimize(points.mainX.data());
        }
        if (plan.afterCurrent)
            plan.afterCurrent(rows[0]);
        benchmark::DoNotOptimize(envelope.top.mainX.data());
    });
}

// The charts' side of a redraw with the points already computed.
void refill(benchmark::State &state, const Scenario &s)
{
    const std::vector<Plot::TraceRow> rows = rowsOf(s);
    Plot::Pelion::Envelope envelope;
    const TracePlan plan = planOf(s, rows[0], envelope);
    std::vector<Plot::TracePoints> points(rows.size());
    for (std::size_t slot = 0; slot < rows.size(); ++slot)
        plan.trace(rows[slot], points[slot]);
    if (plan.afterCurrent)
        plan.afterCurrent(rows[0]);
    Chart *overview = nullptr;
    timeEach(state, s, [&] { overview = mainChild<Chart>("DBChart1"); }, [&] {
        const ChartSet &charts = Form1->traceRedraw().charts();
        for (int slot = 0; slot < int(points.size()); ++slot)
            charts.showGroup(slot, points[slot]);
        charts.clearEnvelopes();
        if (!envelope.isEmpty())
            charts.showEnvelope(envelope.top, envelope.bottom);
        charts.setOverviewRange(plan.overviewAxisMax);
        charts.setWindow(plan.winLeft * 0.01, plan.winRight * 0.01);
        const QCPRange amplitude = overview->axisRange(Chart::Axis::Left);
        charts.showFrame(Plot::WindowFrameOf(plan.winLeft, plan.winRight, plan.ovK, amplitude.lower, amplitude.upper));
    });
}

// The call the held K1 button makes on every tick, one position further each
// time; past the last position it starts again from 0, so the line always moves.
void moveCursor(benchmark::State &state, const Scenario &s)
{
    QLineEdit *readingK1 = nullptr;
    timeEach(state, s, [&] { readingK1 = mainChild<QLineEdit>("Edit_k1"); }, [&] {
        TForm1 &form = *Form1;
        form.displayState().posK1 = (form.displayState().posK1 + 1) % (Family::CursorLimit(s.type) + 1);
        form.MoveCursor(form.displayState().scaleMax, s.zoom, form.displayState().zoomCenter * 100, form.displayState().posK1, MainSeries::K1, form.deviceType(),
                        readingK1);
    });
}

// A redraw with the difference trace on, against one with it off in the same
// iteration, so that both see the same caches; the repaints are delivered untimed.
void redrawWithDifference(benchmark::State &state, const Scenario &s)
{
    try {
        startOn(s);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    auto *difference = mainChild<QAction>("mnDifference");
    double on = 0, off = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        difference->setChecked(false);
        QCoreApplication::processEvents();
        timer.start();
        Form1->RedrawTraces(1);
        const qint64 withoutIt = timer.nsecsElapsed();
        QCoreApplication::processEvents();
        difference->setChecked(true);
        QCoreApplication::processEvents();
        timer.restart();
        Form1->RedrawTraces(1);
        const qint64 withIt = timer.nsecsElapsed();
        state.SetIterationTime(withIt / 1e9);
        on += withIt;
        off += withoutIt;
        QCoreApplication::processEvents();
    }
    difference->setChecked(false);
    const double n = double(state.iterations());
    state.counters["added_ms"] = (on - off) / n / 1e6;
    state.counters["ratio_to_redraw"] = off > 0 ? on / off : 0;
    state.counters["difference_points"] = mainChild<Chart>("TDBChart1")->pointCount(MainSeries::Count);
    describeCharts(state);
}

// Each benchmark of a scenario runs before the next scenario's program starts.
void registerAll()
{
    const std::pair<const char *, void (*)(benchmark::State &, const Scenario &)> measures[] = {
        {"RedrawTraces", redrawTraces}, {"Repaint", repaint},   {"Step/ProbeScaleMax", probeScaleMax},
        {"Step/ReadRow", readRow},      {"Step/Compute", compute}, {"Step/Refill", refill},
        {"MoveCursor", moveCursor},     {"RedrawTraces+Difference", redrawWithDifference}};
    for (const Scenario &s : kScenarios)
        for (const auto &[name, measure] : measures)
            registerTimed(std::string(name) + "/" + s.name,
                          [measure = measure, &s](benchmark::State &state) { measure(state, s); }, 101);
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, registerAll, stopRunning);
}
