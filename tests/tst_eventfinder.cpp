#include "EventFinder.h"
#include "FamilyTables.h"
#include "InstrumentMemory.h"
#include "RecordDecoders.h"
#include "SyntheticTraces.h"

#include <QtTest>

// The event finder on traces built by hand: a launch pulse, rectangular reflections
// and a small fixed noise, so that every start is known to the sample.
class TestEventFinder : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void levels();
    void outlandishInput_data();
    void outlandishInput();
    void storedRow_data();
    void storedRow();
    void generatedTraces_data();
    void generatedTraces();
    void emulatorTraces_data();
    void emulatorTraces();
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

// Adds a reflection as `with` does, then its undershoot: the trace swings past the
// baseline by `share` of the amplitude and comes back over a few pulses, as a
// receiver that passes no direct current shows every reflection.
QVector<double> withUndershoot(QVector<double> y, int start, double amplitude, double share = 0.4)
{
    y = with(y, start, amplitude);
    for (int i = start + kPulse; i < y.size(); ++i)
        y[i] -= share * amplitude * std::exp(-(i - start - kPulse) / double(kPulse));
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
    // A reflection's undershoot is part of it: neither an event of its own nor the far end.
    const QVector<double> ringingCable = withUndershoot(quiet, 300, 60);
    QTest::newRow("fault up and its undershoot") << withUndershoot(ringingCable, 150, 30) << kDeadZone
                                                 << QVector<Expected>{{150, Up}, {300, Up, true}};
    QTest::newRow("fault down and its overshoot") << withUndershoot(ringingCable, 150, -30) << kDeadZone
                                                  << QVector<Expected>{{150, Down}, {300, Up, true}};
    QTest::newRow("short far end and its overshoot") << withUndershoot(quiet, 300, -60, 0.5) << kDeadZone
                                                     << QVector<Expected>{{300, Down, true}};
    // Down a pulse after the trace came back, or right after the far end but larger
    // than any undershoot: faults of their own.
    QTest::newRow("fault up, then a smaller one down") << with(with(cable, 150, 30), 166, -20) << kDeadZone
                                                       << QVector<Expected>{{150, Up}, {166, Down}, {300, Up, true}};
    QTest::newRow("far end, then a larger fault down") << with(with(quiet, 300, 30), 308, -45) << kDeadZone
                                                       << QVector<Expected>{{300, Up}, {308, Down, true}};
    QTest::newRow("fault inside the dead zone") << with(cable, 10, 30) << kDeadZone
                                                << QVector<Expected>{{300, Up, true}};
    QTest::newRow("fault at the last sample") << with(quiet, 399, 30) << kDeadZone
                                              << QVector<Expected>{{399, Up, true, true}};
    QTest::newRow("record ends before the trace settles")
        << with(quiet, 390, 30) << kDeadZone << QVector<Expected>{{390, Up}, {399, Up, true, true}};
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

// The levels of a drifting trace with white noise of deviation 2 and a fault: the
// baseline follows the drift past the fault, the smoothed trace's noise is that of
// four samples' average, the samples' noise their own.
void TestEventFinder::levels()
{
    Synthetic::Random random(7);
    Events::TraceEventInput input;
    for (int i = 0; i < 2000; ++i)
        input.samples.append(10 + 0.02 * i + 2 * random.normal() + (i >= 900 && i < 908 ? 40 : 0));
    input.deadZoneSamples = kDeadZone;
    input.pulseSamples = kPulse;
    const Events::TraceLevels levels = Events::LevelsOf(input);
    QCOMPARE(levels.baseline.size(), 2000);
    QCOMPARE(levels.smoothed.size(), 2000);
    for (int i = kDeadZone; i < 2000; ++i) {
        QVERIFY2(std::abs(levels.baseline[i] - (10 + 0.02 * i)) < 1, qPrintable(QString::number(i)));
        QVERIFY2(levels.sigma[i] > 0.8 && levels.sigma[i] < 1.2, qPrintable(QString::number(levels.sigma[i])));
        QVERIFY2(levels.sampleSigma[i] > 1.6 && levels.sampleSigma[i] < 2.4,
                 qPrintable(QString::number(levels.sampleSigma[i])));
    }
    QCOMPARE(levels.smoothed[903], (input.samples[902] + input.samples[903] + input.samples[904] + input.samples[905]) / 4);
    QVERIFY(Events::LevelsOf(Events::TraceEventInput{}).baseline.isEmpty());
}

// Inputs no trace of the program holds, but a caller might pass: the fault is still
// found where it can be, and nothing is read outside the samples.
void TestEventFinder::outlandishInput_data()
{
    QTest::addColumn<QVector<double>>("samples");
    QTest::addColumn<int>("deadZone");
    QTest::addColumn<int>("pulse");
    QTest::addColumn<int>("faultAt"); // -1: none to be found

    const QVector<double> cable = with(with(quietTrace(400), 300, 60), 150, 30);
    QVector<double> notNumbers = cable;
    notNumbers[60] = qQNaN();
    notNumbers[61] = qInf();
    notNumbers[62] = -qInf();
    QTest::newRow("samples that are no numbers") << notNumbers << kDeadZone << kPulse << 150;
    QTest::newRow("a pulse longer than any trace") << cable << kDeadZone << std::numeric_limits<int>::max() << -1;
    QTest::newRow("a dead zone longer than any trace") << cable << std::numeric_limits<int>::max() << kPulse << -1;
    QTest::newRow("negative dead zone and pulse") << cable << -5 << -5 << 150;
}

void TestEventFinder::outlandishInput()
{
    QFETCH(QVector<double>, samples);
    QFETCH(int, deadZone);
    QFETCH(int, pulse);
    QFETCH(int, faultAt);

    Events::TraceEventInput input;
    input.samples = samples;
    input.metresPerSample = 1;
    input.deadZoneSamples = deadZone;
    input.pulseSamples = pulse;
    const QVector<Events::TraceEvent> found = Events::FindTraceEvents(input);
    for (const Events::TraceEvent &e : found) {
        QVERIFY(0 <= e.startIndex && e.startIndex <= e.peakIndex && e.peakIndex < samples.size());
        QVERIFY(std::isfinite(e.amplitude) && std::isfinite(e.confidence));
    }
    if (faultAt >= 0) {
        QVERIFY2(std::any_of(found.begin(), found.end(),
                             [&](const Events::TraceEvent &e) { return std::abs(e.startIndex - faultAt) <= 1; }),
                 qPrintable(described(found)));
    }
}

Q_DECLARE_METATYPE(Plot::TraceRow)

void TestEventFinder::storedRow_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<Plot::TraceRow>("row");
    QTest::addColumn<double>("ku");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("metresPerSample");
    QTest::addColumn<double>("startMetres");
    QTest::addColumn<int>("deadZone");
    QTest::addColumn<int>("pulse");

    auto row = [](double scale, double startPlan, int dlit, int header, int samples) {
        Plot::TraceRow r;
        r.scale = scale;
        r.zoomL = 1;
        r.startPlan = startPlan;
        r.sdvig = 7;
        r.dlit = dlit;
        r.points = QByteArray(header, '\0') + QByteArray(samples, char(-3));
        return r;
    };
    // 60 m at 25 cm: 100 ns and 30 ns of recovery are 13 m there and back, 52 samples.
    QTest::newRow("Kostra 60 m") << int(Family::KostraV1) << row(60, 0, 100, 512, 240) << 1.5 << 240 << 0.25 << 0.0
                                 << 52 << 40;
    // The velocity factor halves the step, not the samples the pulse covers.
    QTest::newRow("Kostra 60 m at KU 3") << int(Family::KostraV1) << row(60, 0, 100, 512, 240) << 3.0 << 240
                                         << 0.125 << 0.0 << 52 << 40;
    // 1000 m over 100 samples from 300 m on: 110 ns are 11 m, two samples.
    QTest::newRow("Varnel window from 300 m") << int(Family::VarnelV4) << row(1000, 300, 50, 0, 100) << 1.5 << 100
                                              << 10.0 << 300.0 << 2 << 1;
    QTest::newRow("Pelion, a short field") << int(Family::PelionV1) << row(62.5, 0, 10, 512, 100) << 1.5 << 100
                                           << 0.125 << 0.0 << 24 << 8;
    QTest::newRow("no samples") << int(Family::KostraV1) << row(60, 0, 100, 100, 0) << 1.5 << 0 << 0.0 << 0.0 << 0
                                << 0;
    QTest::newRow("unknown type") << 9 << row(60, 0, 100, 512, 240) << 1.5 << 0 << 0.0 << 0.0 << 0 << 0;
}

void TestEventFinder::storedRow()
{
    QFETCH(int, deviceType);
    QFETCH(Plot::TraceRow, row);
    QFETCH(double, ku);
    QFETCH(int, count);
    QFETCH(double, metresPerSample);
    QFETCH(double, startMetres);
    QFETCH(int, deadZone);
    QFETCH(int, pulse);

    const Events::TraceEventInput input = Events::InputOf(deviceType, row, ku);
    QCOMPARE(input.samples.size(), count);
    if (count > 0) {
        QCOMPARE(input.samples.first(), 7.0 - 3); // the shift added, as the chart draws it
        QCOMPARE(input.samples.last(), 7.0 - 3);
    }
    QCOMPARE(input.metresPerSample, metresPerSample);
    QCOMPARE(input.startMetres, startMetres);
    QCOMPARE(input.deadZoneSamples, deadZone);
    QCOMPARE(Events::DeadZoneSamples(deviceType, row), deadZone);
    QCOMPARE(input.pulseSamples, pulse);
}

void TestEventFinder::generatedTraces_data()
{
    QTest::addColumn<int>("deviceType");
    for (int type = 0; type < Family::DeviceTypeCount; ++type)
        QTest::newRow(qPrintable(Family::TypeName(type))) << type;
}

// Traces of every range and pulse of a type with faults well above the noise: each
// is found, on its side, within two samples of where it starts.
void TestEventFinder::generatedTraces()
{
    QFETCH(int, deviceType);
    Synthetic::Random random(quint32(1000 + deviceType));
    int checked = 0;
    for (int k = 0; k < 30; ++k) {
        const Synthetic::Shot shot = Synthetic::RandomShot(deviceType, 3, true, random);
        const Synthetic::Trace trace = Synthetic::Generate(shot.recipe);
        Plot::TraceRow row;
        row.scale = shot.scale;
        row.zoomL = 1;
        row.dlit = shot.pulseNs;
        row.points = QByteArray(Family::SampleOffset(deviceType), '\0') + trace.samples;
        const QVector<Events::TraceEvent> events = Events::FindTraceEvents(Events::InputOf(deviceType, row, 1.5));
        for (int r = 0; r < shot.faults; ++r) {
            if (std::abs(trace.amplitudes[r]) < 10 * trace.noiseSigma)
                continue;
            const double start = shot.recipe.reflections[r].start;
            const auto found = std::find_if(events.begin(), events.end(), [&](const Events::TraceEvent &e) {
                return !e.recordEnd && std::abs(e.startIndex - start) <= 2
                    && (e.polarity == Events::Polarity::Up) == (trace.amplitudes[r] > 0);
            });
            QVERIFY2(found != events.end(), qPrintable(QStringLiteral("trace %1: the fault at %2 of %3 samples")
                                                           .arg(k)
                                                           .arg(start)
                                                           .arg(shot.recipe.sampleCount)));
            ++checked;
        }
    }
    QVERIFY(checked >= 10);
}

void TestEventFinder::emulatorTraces_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("seed");
    QTest::addColumn<QByteArray>("record");
    for (const auto &[type, memory] : SampleMemories()) {
        for (const auto &[bank, record] : memory.records) {
            // A Varnel slot's seed is its number + 1, a Kostra record's its bank.
            const int seed = Family::FamilyOf(type) == Family::Kind::Varnel ? bank + 1 : bank;
            QTest::addRow("%s, bank %d", qPrintable(Family::TypeName(type)), bank) << type << seed << record;
        }
    }
}

// The emulator's traces, read as the link reads them: the fault and the far end
// where the emulator put them, nothing else.
void TestEventFinder::emulatorTraces()
{
    QFETCH(int, deviceType);
    QFETCH(int, seed);
    QFETCH(QByteArray, record);
    const std::optional<TraceRecord> decoded = RecordDecoders::DecodeTrace(record, deviceType);
    QVERIFY(decoded && decoded->points);
    Plot::TraceRow row;
    row.scale = decoded->scale.value_or(0);
    row.zoomL = decoded->zoomL.value_or(0);
    row.startPlan = decoded->startPlan.value_or(0);
    row.dlit = decoded->dlit.value_or(0);
    row.points = *decoded->points;
    const Events::TraceEventInput input = Events::InputOf(deviceType, row, 1.5);
    const SampleReflections places = SampleTraceReflections(int(input.samples.size()), seed);
    const QVector<Events::TraceEvent> events = Events::FindTraceEvents(input);
    QVERIFY2(events.size() == 2, qPrintable(described(events)));
    QVERIFY2(std::abs(events[0].startIndex - places.fault) <= 1, qPrintable(described(events)));
    QCOMPARE(events[0].polarity, places.faultUp ? Up : Down);
    QVERIFY2(std::abs(events[1].startIndex - places.farEnd) <= 1, qPrintable(described(events)));
    QCOMPARE(events[1].polarity, Up);
    QVERIFY(events[1].farEnd && !events[1].recordEnd);
}

QTEST_APPLESS_MAIN(TestEventFinder)
#include "tst_eventfinder.moc"
