// The database list on a database of 10,000 traces, 1,000 of the selected type,
// with the main window shown at 1280 x 800:
//   MoveOneRow   t_master.next() and prior() in turn, with the data module's reaction
//   TickAndPost  the current row's tick turned over and posted
//   TraceShift   SetTraceShift(v, 130, -130) with its post and redraw, v in turn 10 and 11
// for Kostra-2 ver.2 traces (50,400 samples each) and Varnel-2 ver.5 traces (250).
// Each is timed as the call alone and, as ".../painted", together with the event
// loop pass that replots the charts and repaints the window, which is when the
// user sees it.
//
//   tracelist_bench [benchmark flags]

#include "Dmodule.h"
#include "FamilyTables.h"
#include "LargeTraceDb.h"
#include "NumberText.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include "BenchRun.h"
#include "MainWindow.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr QSize kWindowSize(1280, 800);
constexpr int kMiddleRow = LargeTraceDb::SelectedCount / 2;

const std::pair<const char *, int> kTypes[] = {{"Kostra2", 4}, {"Varnel2", 2}};

// One program at a time: Form1 is the program's single main window. It keeps
// running while the benchmarks of its type follow each other.
std::unique_ptr<ScratchProgram> running;
int runningType = -1;

void stopRunning()
{
    running.reset();
    runningType = -1;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void startOn(int type)
{
    if (runningType == type)
        return;
    stopRunning();
    running = std::make_unique<ScratchProgram>();
    LargeTraceDb::write(running->defaultDb(), type);
    running->writeSettings(QStringLiteral("[Form1]\nType=%1\n").arg(Family::TypeName(type)));
    running->start();
    Form1->resize(kWindowSize);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        throw std::runtime_error("the main window was never exposed");

    // A set-up that measured something else than intended is an error, not a figure.
    if (!running->responder.shown.isEmpty())
        throw std::runtime_error("start-up showed: " + running->responder.shown.first().text.toStdString());
    if (mainChild<QComboBox>("ComboBox_type")->currentText() != Family::TypeName(type))
        throw std::runtime_error("another device type is selected");
    if (DataModule1->MasterCount != LargeTraceDb::SelectedCount)
        throw std::runtime_error("the trace list holds " + std::to_string(DataModule1->MasterCount) + " traces");
    // In the middle of the list, so that the grid scrolls as it does in use.
    Dataset &traces = DataModule1->t_master;
    traces.gotoBookmark(traces.bookmarkAt(kMiddleRow));
    QCoreApplication::processEvents();
    if (Form1->displayState().currentList != 1)
        throw std::runtime_error("the current list is not the database list");
    runningType = type;
}

// Each operation names the state it leads to before it is timed, so that it
// alternates from wherever the previous benchmark left the row.
struct Operation {
    const char *name;
    int (*target)();
    void (*run)(int target);
    bool (*done)(int target);
};

Dataset &traces()
{
    return DataModule1->t_master;
}

const Operation kOperations[] = {
    {"MoveOneRow", [] { return traces().recNo() == kMiddleRow ? kMiddleRow + 1 : kMiddleRow; },
     [](int row) { row > traces().recNo() ? traces().next() : traces().prior(); },
     [](int row) { return traces().recNo() == row; }},
    {"TickAndPost", [] { return int(!traces().asBoolean(QStringLiteral("PICTURE"))); },
     [](int ticked) {
         DataModule1->setTicked(traces(), bool(ticked));
     },
     [](int ticked) {
         return traces().state() == Dataset::State::Browse && traces().asBoolean(QStringLiteral("PICTURE")) == bool(ticked);
     }},
    {"TraceShift", [] { return traces().asInteger(QStringLiteral("SDVIG")) == 10 ? 11 : 10; },
     [](int shift) { Form1->SetTraceShift(shift, 130, -130); },
     [](int shift) {
         return traces().asInteger(QStringLiteral("SDVIG")) == shift
             && mainChild<QLineEdit>("Edit_sdvig")->text() == NumberText::intToStr(shift);
     }},
};

// Without `painted` the repaint is delivered between the calls, untimed, as the
// event loop would.
void measure(benchmark::State &state, int type, const Operation &op, bool painted)
{
    try {
        startOn(type);
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        const int target = op.target();
        QElapsedTimer timer;
        timer.start();
        op.run(target);
        if (painted)
            QCoreApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!painted)
            QCoreApplication::processEvents();
        if (!op.done(target)) {
            state.SkipWithError("the operation did not reach its row state");
            break;
        }
    }
}

// All benchmarks of a type run before the next type's program starts.
void registerAll()
{
    for (const auto &[typeName, type] : kTypes)
        for (const Operation &op : kOperations)
            for (const bool painted : {false, true})
                registerTimed(std::string(op.name) + "/" + typeName + (painted ? "/painted" : ""),
                              [type = type, &op, painted](benchmark::State &state) { measure(state, type, op, painted); },
                              201);
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, registerAll, stopRunning);
}
