#pragma once
#include "TracePoints.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

// One point of a trace group to check: on the overview or the main chart.
struct Probe {
    bool overview;
    int index;
    double x;
    double y;
};
using Probes = QVector<Probe>;
Q_DECLARE_METATYPE(Probes)

inline Probe ov(int index, double x, double y) { return {true, index, x, y}; }
inline Probe mn(int index, double x, double y) { return {false, index, x, y}; }

// Trace rows with the fields the rules read; those a family ignores stay 0.
// DLIT and AMPL feed Pelion's envelope.
inline Plot::TraceRow row(double scale, int sdvig, const QByteArray &points, int dlit = 0, int ampl = 0)
{
    Plot::TraceRow r;
    r.scale = scale;
    r.sdvig = sdvig;
    r.points = points;
    r.dlit = dlit;
    r.ampl = ampl;
    return r;
}
// Varnel's window is in ZOOM_L and START_PLAN.
inline Plot::TraceRow row(double scale, double zoomL, double startPlan, int sdvig, const QByteArray &points)
{
    Plot::TraceRow r = row(scale, sdvig, points);
    r.zoomL = zoomL;
    r.startPlan = startPlan;
    return r;
}

// x values are products with 0.01, the envelope a chain of powers: compare
// with a tolerance, also near 0.
inline bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

// The sizes of both charts' series, the probed points (x near, y exact) and
// points in increasing x on both charts.
inline void checkTrace(const Plot::TracePoints &p, int overviewCount, int mainCount, const Probes &probes)
{
    QCOMPARE(p.overviewX.size(), qsizetype(overviewCount));
    QCOMPARE(p.overviewY.size(), qsizetype(overviewCount));
    QCOMPARE(p.mainX.size(), qsizetype(mainCount));
    QCOMPARE(p.mainY.size(), qsizetype(mainCount));
    for (const Probe &probe : probes) {
        const QVector<double> &xs = probe.overview ? p.overviewX : p.mainX;
        const QVector<double> &ys = probe.overview ? p.overviewY : p.mainY;
        const QByteArray where = (probe.overview ? "overview " : "main ") + QByteArray::number(probe.index);
        QVERIFY2(probe.index < xs.size(), where.constData());
        QVERIFY2(near(xs[probe.index], probe.x),
                 (where + " x " + QByteArray::number(xs[probe.index])).constData());
        QVERIFY2(ys[probe.index] == probe.y,
                 (where + " y " + QByteArray::number(ys[probe.index])).constData());
    }
    QVERIFY(std::is_sorted(p.overviewX.cbegin(), p.overviewX.cend()));
    QVERIFY(std::is_sorted(p.mainX.cbegin(), p.mainX.cend()));
}
