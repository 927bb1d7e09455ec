#include "EventFinder.h"

#include <QtTest>

// The event finder on traces built by hand: a launch pulse, rectangular reflections
// and a small fixed noise, so that every start is known to the sample.
class TestEventFinder : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
};

namespace {

struct Expected {
    int start;
    Events::Polarity polarity;
    bool farEnd = false;
    bool recordEnd = false;
};

constexpr Events::Polarity Up = Events::Polarity::Up;
constexpr Events::Polarity Down = Events::Polarity::Down;
constexpr int kDeadZone = 20;
constexpr int kPulse = 8;

// A trace of n samples at level 10 with a noise of one step at most, which repeats
// every seven samples, and the launch pulse over the dead zone.
QVector<double> quietTrace(int n)
{
    static const double noise[] = {0, 1, 0, -1, 1, 0, -1};
    QVector<double> y(n);
    for (int i = 0; i < n; ++i)
        y[i] = 10 + noise[i % 7] + (i < kDeadZone ? 100 - 5 * i : 0);
    return y;
}

// Adds a reflection of `amplitude` over `width` samples from `start` on.
QVector<double> with(QVector<double> y, int start, double amplitude, int width = kPulse)
{
    for (int i = start; i < std::min<int>(start + width, y.size()); ++i)
        y[i] += amplitude;
    return y;
}

QString described(const QVector<Events::TraceEvent> &events)
{
    QStringList parts;
    for (const Events::TraceEvent &e : events) {
        parts << QStringLiteral("%1%2%3%4")
                     .arg(e.startIndex)
                     .arg(e.polarity == Up ? QLatin1Char('+') : QLatin1Char('-'))
                     .arg(e.farEnd ? QStringLiteral(" far end") : QString())
                     .arg(e.recordEnd ? QStringLiteral(" record end") : QString());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(QVector<Expected>)

void TestEventFinder::events_data()
{
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<int>("deadZone");
    QTest::addColumn<QVector<Expected>>("expected");

    const QVector<double> quiet = quietTrace(400);
    // An open far end at 300, then nothing but noise.
    const QVector<double> cable = with(quiet, 300, 60);
    QTest::newRow("fault up") << with(cable, 150, 30) << kDeadZone
                              << QVector<Expected>{{150, Up}, {300, Up, true}};
    QTest::newRow("fault down") << with(cable, 150, -30) << kDeadZone
                                << QVector<Expected>{{150, Down}, {300, Up, true}};
    QTest::newRow("weak fault down on a drifting baseline") << [&] {
        QVector<double> y = with(cable, 200, -6);
        for (int i = 0; i < y.size(); ++i)
            y[i] += 0.1 * i;
        return y;
    }() << kDeadZone << QVector<Expected>{{200, Down}, {300, Up, true}};
    // Up for five samples, then the second, larger and down, outweighs the first.
    QTest::newRow("two faults closer than a pulse width") << with(with(cable, 150, 30), 155, -40) << kDeadZone
                                                          << QVector<Expected>{{150, Up}, {155, Down}, {300, Up, true}};
    QTest::newRow("fault inside the dead zone") << with(cable, 10, 30) << kDeadZone
                                                << QVector<Expected>{{300, Up, true}};
    QTest::newRow("fault at the last sample") << with(quiet, 399, 30) << kDeadZone
                                              << QVector<Expected>{{399, Up, true, true}};
    QTest::newRow("record ends before the trace settles")
        << with(quiet, 380, 30) << kDeadZone << QVector<Expected>{{380, Up}, {399, Up, true, true}};
    QTest::newRow("no dead zone") << with(quiet.mid(kDeadZone), 130, -30) << 0
                                  << QVector<Expected>{{130, Down, true}};
    QTest::newRow("flat trace") << QVector<double>(400, 17) << kDeadZone << QVector<Expected>{};
    QTest::newRow("noise only") << quiet << kDeadZone << QVector<Expected>{};
    QTest::newRow("all zeros") << QVector<double>(400, 0) << kDeadZone << QVector<Expected>{};
    QTest::newRow("one sample") << QVector<double>{-128} << kDeadZone << QVector<Expected>{};
    QTest::newRow("dead zone longer than the trace") << with(quiet.mid(0, 15), 12, 30) << kDeadZone
                                                     << QVector<Expected>{};
    QTest::newRow("empty") << QVector<double>{} << kDeadZone << QVector<Expected>{};
}

void TestEventFinder::events()
{
    QFETCH(QVector<double>, samples);
    QFETCH(int, deadZone);
    QFETCH(QVector<Expected>, expected);

    Events::TraceEventInput input;
    input.samples = samples;
    input.metresPerSample = 0.5;
    input.startMetres = 3;
    input.deadZoneSamples = deadZone;
    input.pulseSamples = kPulse;
    const QVector<Events::TraceEvent> found = Events::FindTraceEvents(input);

    QVERIFY2(found.size() == expected.size(), qPrintable(described(found)));
    for (int i = 0; i < found.size(); ++i) {
        const Events::TraceEvent &e = found[i];
        const Expected &x = expected[i];
        // The first sample of a rectangular reflection, or the one before it, where the
        // tangent of its edge meets the baseline.
        QVERIFY2(e.startIndex == x.start || e.startIndex == x.start - 1, qPrintable(described(found)));
        QVERIFY2(e.peakIndex >= e.startIndex, qPrintable(described(found)));
        QCOMPARE(e.startMetres, 3 + 0.5 * e.startIndex);
        QCOMPARE(e.peakMetres, 3 + 0.5 * e.peakIndex);
        QCOMPARE(e.farEnd, x.farEnd);
        QCOMPARE(e.recordEnd, x.recordEnd);
        if (e.recordEnd)
            continue;
        QVERIFY2(e.polarity == x.polarity, qPrintable(described(found)));
        QCOMPARE(e.amplitude > 0, x.polarity == Up);
        QVERIFY(e.confidence >= Events::EventFinderSettings{}.thresholdSigma);
    }
}

QTEST_APPLESS_MAIN(TestEventFinder)
#include "tst_eventfinder.moc"
