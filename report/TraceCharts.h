#pragma once
#include "Chart.h"

// The series of the two trace charts, shared by the main window and the report:
// the main chart (the window being examined) and the overview chart (the whole
// range with the frame of that window). Series are addressed by these indices.
namespace MainSeries {
inline constexpr int K1 = 0;              // cursor lines, two points each
inline constexpr int K2 = 1;
inline constexpr int Trace = 2;           // the current trace
inline constexpr int Comparison1 = 3;     // comparison rows 1..3 follow
inline constexpr int Unused = 6;          // never drawn
inline constexpr int UpperEnvelope = 7;
inline constexpr int LowerEnvelope = 8;
inline constexpr int Count = 9;
} // namespace MainSeries

namespace OverviewSeries {
inline constexpr int Trace = 0;
inline constexpr int Comparison1 = 1;     // comparison rows 1..3 follow
inline constexpr int Unused = 4;          // inactive
inline constexpr int FrameRight = 5;      // the main chart's window, as four edges
inline constexpr int FrameLeft = 6;
inline constexpr int FrameBottom = 7;
inline constexpr int FrameTop = 8;
inline constexpr int UpperEnvelope = 9;
inline constexpr int LowerEnvelope = 10;
inline constexpr int Count = 11;
} // namespace OverviewSeries

// Slot 0 is the current trace, slots 1..3 the comparison rows in table order.
inline constexpr int TraceSlotCount = 4;

// The series that show the trace of one slot.
struct TraceGroup {
    int main;
    int overview;
};
TraceGroup traceGroup(int slot);

// Screen charts are dark; the report's page is white, its overview silver, and
// prints its trace lines twice as wide.
enum class ChartSurface { Screen, Page };

// Each fills an empty chart with its series and axes.
void setupMainChart(Chart &chart, ChartSurface surface = ChartSurface::Screen);
void setupOverviewChart(Chart &chart, ChartSurface surface = ChartSurface::Screen);

// Steps or straight lines for every series of the chart.
void applyStepDrawing(Chart &chart, bool steps);
// The step direction of the trace series of both charts of one window.
void setTraceStepsInverted(Chart &main, Chart &overview, bool inverted);
