#pragma once
#include <QByteArray>
#include <QPointF>
#include <QVector>
#include <QtGlobal>

#include <cmath>
#include <limits>

// Pieces shared by the three family plotters: the sample
// access to POINTS, the geometry a plotter returns, the row as a plotter reads
// it, the points of one trace group and the window frame. Pure code: no dataset, no chart. The window code reads the rows
// into TraceRow values and hands the TracePoints to the series of both windows.
//
// Units: distances in reference centimetres; chart x values in
// metres at the current velocity factor.
namespace Plot {

// --- Numbers -----------------------------------------------------------------

// The velocity factor at which the instruments report their ranges.
inline constexpr double ReferenceKu = 1.5;

// The KU the plotters divide by: a KU that is not a positive finite number
// (the program itself never writes one into Edit_ku) is taken as the
// reference 1.5, so that no distance becomes infinite.
inline double UsableKu(double ku) noexcept
{
    return (ku > 0 && std::isfinite(ku)) ? ku : ReferenceKu;
}

// A distance in reference centimetres at velocity factor ku: d * 1.5 / KU.
inline double AtKu(double refCm, double ku) noexcept
{
    return refCm * ReferenceKu / UsableKu(ku);
}

// Truncation toward zero into a 32-bit integer, saturated at its limits; NaN
// gives 0. Every float-to-integer conversion of the plotters goes through it.
inline qint32 Trunc32(double x) noexcept
{
    if (std::isnan(x))
        return 0;
    if (x >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (x <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(x);
}

// --- Samples -----------------------------------------------------------------

// One byte of POINTS as a signed amplitude: b for b < 128, b - 256 otherwise.
constexpr int SignedSample(uchar b) noexcept
{
    return b < 128 ? int(b) : int(b) - 256;
}

// The samples of a POINTS field from a byte offset on. Sample i is the byte at
// offset + i; a sample outside the stored field (a short field, a negative i)
// counts as 0, and no byte outside the field is ever read. The view does not
// own the bytes: the QByteArray must outlive it and stay unchanged.
class SampleView
{
public:
    explicit SampleView(const QByteArray &field, qsizetype offset = 0) noexcept
    {
        if (offset < 0)
            offset = 0;
        if (offset < field.size()) {
            m_data = field.constData() + offset;
            m_count = field.size() - offset;
        }
    }

    int at(qsizetype i) const noexcept
    {
        return (i >= 0 && i < m_count) ? SignedSample(uchar(m_data[i])) : 0;
    }

    // Samples stored from the offset on; 0 when the field is not longer.
    qsizetype storedCount() const noexcept { return m_count; }

private:
    const char *m_data = nullptr;
    qsizetype m_count = 0;
};

// --- What a plotter reads and returns ----------------------------------------

// The window of the main chart for the trace of the current list.
struct PlotGeometry {
    double step = 0;       // between two main-chart points, reference centimetres
    qint32 start = 0;      // left end of the main chart's window, reference centimetres
    float scaledStep = 0;  // step * 1.5 / KU; 0 means that nothing was drawn
    qint32 count = 0;      // Varnel: N; Kostra, Pelion: stored samples of scaleMax
};

// One row of table master as the plotters read it; the window code fills it
// from the current row of a dataset. Fields a family does not use stay 0.
struct TraceRow {
    double scale = 0;      // SCALE, metres at the reference KU (Varnel, Kostra truncate it)
    double zoomL = 0;      // ZOOM_L, the instrument's zoom factor (Varnel)
    double startPlan = 0;  // START_PLAN, window start in metres at the reference KU (Varnel)
    qint32 sdvig = 0;      // SDVIG, the vertical shift added to every sample
    qint32 dlit = 0;       // DLIT, pulse width in nanoseconds (Pelion envelope)
    qint32 ampl = 0;       // AMPL, gain setting (Pelion envelope)
    QByteArray points;     // POINTS as stored (layout per family)
};

// The points of one trace group: the overview series and the main-chart
// series, each of the main window and of the report alike. Points are in the
// order in which the series receive them (increasing x).
struct TracePoints {
    QVector<double> overviewX, overviewY, mainX, mainY;

    // Empties the four vectors and keeps their storage for the next trace.
    void clear()
    {
        overviewX.resize(0);
        overviewY.resize(0);
        mainX.resize(0);
        mainY.resize(0);
    }
    qsizetype overviewCount() const { return overviewX.size(); }
    qsizetype mainCount() const { return mainX.size(); }
};

// --- Window frame, drawn alike by every family -------------------------------

// Each edge is one overview series of two points, in this order.
struct FrameEdge {
    QPointF first, second;
};
struct WindowFrame {
    FrameEdge right;   // overview series 5
    FrameEdge left;    // overview series 6
    FrameEdge bottom;  // overview series 7
    FrameEdge top;     // overview series 8
};

// The frame that marks the main chart's window on the overview charts:
// winLeft, winRight and ovK at the current KU, lo to hi the vertical range of
// the main window's overview chart (used for the report's frame as well).
WindowFrame WindowFrameOf(double winLeft, double winRight, double ovK, double lo, double hi);

} // namespace Plot
