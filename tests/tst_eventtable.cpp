#include "EventTable.h"

#include <QtTest>

#include <optional>

// What the events table shows, without a window: the distance from both ends,
// which events pair across the two traces, what changed since comparison row 1,
// and the table's texts with their CSV section.
class TestEventTable : public QObject
{
    Q_OBJECT

private slots:
    void bothEnds_data();
    void bothEnds();
    void pairing_data();
    void pairing();
    void changes_data();
    void changes();
    void texts();
};

namespace {

using Events::Polarity;
using Events::TraceEvent;

TraceEvent at(double metres, Polarity polarity, bool farEnd = false)
{
    TraceEvent event;
    event.startMetres = metres;
    event.polarity = polarity;
    event.farEnd = farEnd;
    return event;
}

// Level 10 with a noise of one step that repeats every seven samples, a launch pulse
// over the first 20 samples, and rectangular reflections of 8 samples.
Events::TraceEventInput quiet(int count = 400, double step = 0.5)
{
    static const double noise[] = {0, 1, 0, -1, 1, 0, -1};
    Events::TraceEventInput input;
    input.metresPerSample = step;
    input.deadZoneSamples = 20;
    input.pulseSamples = 8;
    for (int i = 0; i < count; ++i)
        input.samples << 10 + noise[i % 7] + (i < 20 ? 100 - 5 * i : 0);
    return input;
}

Events::TraceEventInput with(Events::TraceEventInput input, int start, double amplitude)
{
    for (int i = start; i < std::min<int>(start + 8, input.samples.size()); ++i)
        input.samples[i] += amplitude;
    return input;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<Events::BothEnds>)
Q_DECLARE_METATYPE(Events::TraceEventInput)
Q_DECLARE_METATYPE(QVector<TraceEvent>)

void TestEventTable::bothEnds_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("dA");
    QTest::addColumn<double>("dB");
    QTest::addColumn<std::optional<Events::BothEnds>>("expected");

    // All at the velocity factor 1,5.
    QTest::newRow("the middle, factor right") << 1000.0 << 500.0 << 500.0 << std::optional(Events::BothEnds{500, 1.5});
    // Both read 20 % long: the factor shown is too low, the ratio still holds.
    QTest::newRow("factor too low") << 1000.0 << 300.0 << 900.0 << std::optional(Events::BothEnds{250, 1.8});
    QTest::newRow("factor too high") << 1000.0 << 200.0 << 600.0 << std::optional(Events::BothEnds{250, 1.2});
    QTest::newRow("at this end") << 1000.0 << 0.0 << 1000.0 << std::optional(Events::BothEnds{0, 1.5});
    QTest::newRow("no length") << 0.0 << 300.0 << 700.0 << std::optional<Events::BothEnds>();
    QTest::newRow("negative length") << -5.0 << 300.0 << 700.0 << std::optional<Events::BothEnds>();
    QTest::newRow("both at zero") << 1000.0 << 0.0 << 0.0 << std::optional<Events::BothEnds>();
    QTest::newRow("a negative distance") << 1000.0 << -10.0 << 700.0 << std::optional<Events::BothEnds>();
    QTest::newRow("infinite length") << qInf() << 300.0 << 700.0 << std::optional<Events::BothEnds>();
}

void TestEventTable::bothEnds()
{
    QFETCH(double, length);
    QFETCH(double, dA);
    QFETCH(double, dB);
    QFETCH(std::optional<Events::BothEnds>, expected);
    const std::optional<Events::BothEnds> found = Events::BothEndsOf(length, dA, dB, 1.5);
    QCOMPARE(found.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(found->metres, expected->metres);
        QCOMPARE(found->velocityFactor, expected->velocityFactor);
    }
}

void TestEventTable::pairing_data()
{
    QTest::addColumn<QVector<TraceEvent>>("here");
    QTest::addColumn<QVector<TraceEvent>>("there");
    QTest::addColumn<QList<double>>("metres"); // per event of `here`; -1: not paired

    const Polarity up = Polarity::Up, down = Polarity::Down;
    // A cable of 1000 m: each fault seen from the other end at about L - d.
    QTest::newRow("two faults and the far ends")
        << QVector<TraceEvent>{at(100, up), at(400, down), at(1000, up, true)}
        << QVector<TraceEvent>{at(595, down), at(905, up), at(1010, up, true)}
        << QList<double>{1000.0 * 100 / 1005, 1000.0 * 400 / 995, -1};
    QTest::newRow("polarities differ") << QVector<TraceEvent>{at(400, up)} << QVector<TraceEvent>{at(600, down)}
                                       << QList<double>{-1};
    QTest::newRow("sum beyond the slack") << QVector<TraceEvent>{at(400, up)} << QVector<TraceEvent>{at(900, up)}
                                          << QList<double>{-1};
    // One event from the other end pairs once: with the nearer sum.
    QTest::newRow("one partner for two") << QVector<TraceEvent>{at(110, up), at(100, up)}
                                         << QVector<TraceEvent>{at(900, up)} << QList<double>{-1, 100};
    QTest::newRow("nothing from the other end") << QVector<TraceEvent>{at(100, up)} << QVector<TraceEvent>{}
                                                << QList<double>{-1};
}

void TestEventTable::pairing()
{
    QFETCH(QVector<TraceEvent>, here);
    QFETCH(QVector<TraceEvent>, there);
    QFETCH(QList<double>, metres);
    const QVector<std::optional<Events::BothEnds>> paired = Events::PairBothEnds(here, there, 1000, 1.5);
    QCOMPARE(paired.size(), here.size());
    for (qsizetype i = 0; i < here.size(); ++i) {
        QCOMPARE(paired[i].has_value(), metres[i] >= 0);
        if (paired[i])
            QCOMPARE(paired[i]->metres, metres[i]);
    }
}

void TestEventTable::changes_data()
{
    QTest::addColumn<Events::TraceEventInput>("current");
    QTest::addColumn<Events::TraceEventInput>("row1");
    QTest::addColumn<bool>("comparable");
    QTest::addColumn<QList<int>>("starts");

    // Both show the far end at 300; only the current trace the fault at 150.
    const Events::TraceEventInput before = with(quiet(), 300, 60);
    const Events::TraceEventInput after = with(before, 150, -30);
    QTest::newRow("a new fault") << after << before << true << QList<int>{150};
    QTest::newRow("nothing changed") << before << before << true << QList<int>{};
    QTest::newRow("fault gone") << before << after << true << QList<int>{150};
    // The same noisy recording again, with a step of three at 150: far out of the
    // difference's own noise, which is none, yet inside the noise of either trace.
    Events::TraceEventInput noisy = before;
    quint32 state = 12345;
    for (double &y : noisy.samples) {
        state = state * 1103515245u + 12345u;
        y += int(state >> 16) % 7 - 3;
    }
    QTest::newRow("within both traces' noise") << with(noisy, 150, 3) << noisy << true << QList<int>{};
    QTest::newRow("another step") << after << with(quiet(400, 1.0), 300, 60) << false << QList<int>{};
    QTest::newRow("another range") << after << with(quiet(800), 300, 60) << false << QList<int>{};
    Events::TraceEventInput shifted = before;
    shifted.startMetres = 25;
    QTest::newRow("another start") << after << shifted << false << QList<int>{};
    QTest::newRow("nothing recorded") << Events::TraceEventInput{} << Events::TraceEventInput{} << false
                                      << QList<int>{};
}

void TestEventTable::changes()
{
    QFETCH(Events::TraceEventInput, current);
    QFETCH(Events::TraceEventInput, row1);
    QFETCH(QList<int>, starts);
    const Events::Changes changes = Events::ChangesOf(current, row1);
    QTEST(changes.comparable, "comparable");
    QList<int> found;
    for (const TraceEvent &event : changes.events) {
        found << event.startIndex;
        QVERIFY(!event.farEnd && !event.recordEnd);
    }
    // The start as the finder places it on a rectangular edge: within one sample.
    QCOMPARE(found.size(), starts.size());
    for (qsizetype i = 0; i < starts.size(); ++i)
        QVERIFY2(std::abs(found[i] - starts[i]) <= 1, qPrintable(QString::number(found[i])));
}

void TestEventTable::texts()
{
    TraceEvent open = at(123.456, Polarity::Up);
    open.amplitude = 31.25;
    open.confidence = 12.04;
    TraceEvent shorted = at(1234.5, Polarity::Down);
    shorted.amplitude = -7.5;
    shorted.confidence = 6;
    TraceEvent end = at(2000, Polarity::Up, true);
    end.amplitude = 60;
    end.confidence = 40;
    TraceEvent shortedEnd = at(2100, Polarity::Down, true);
    shortedEnd.amplitude = -55;
    shortedEnd.confidence = 38;
    TraceEvent recordEnd = at(2500, Polarity::Up);
    recordEnd.recordEnd = true;
    const QVector<TraceEvent> events{open, shorted, end, shortedEnd, recordEnd};

    const Events::ShownTable plain = Events::TableOf(QStringLiteral("События рефлектограммы"), events);
    QCOMPARE(plain.headings, (QStringList{"№", "Расстояние, м", "Вид", "Амплитуда", "Достоверность, σ"}));
    QCOMPARE(plain.rows.size(), 5);
    QCOMPARE(plain.rows[0], (QStringList{"1", "123,46", "обрыв / рост Z ↑", "31,3", "12,0"}));
    QCOMPARE(plain.rows[1], (QStringList{"2", "1234,50", "КЗ / спад Z ↓", "-7,5", "6,0"}));
    // The far end open or shorted.
    QCOMPARE(plain.rows[2], (QStringList{"3", "2000,00", "конец линии ↑", "60,0", "40,0"}));
    QCOMPARE(plain.rows[3], (QStringList{"4", "2100,00", "конец линии ↓", "-55,0", "38,0"}));
    QCOMPARE(plain.rows[4], (QStringList{"5", "2500,00", "конец записи", "", ""}));

    const Events::ShownTable both = Events::TableOf(
        QStringLiteral("с двух концов"), {open, shorted},
        QVector<std::optional<Events::BothEnds>>{Events::BothEnds{118.5, 1.5625}, std::nullopt});
    QCOMPARE(both.headings.mid(5), (QStringList{"С двух концов, м", "К.У. для совпадения"}));
    QCOMPARE(both.rows[0].mid(5), (QStringList{"118,50", "1,563"}));
    QCOMPARE(both.rows[1].mid(5), (QStringList{"", ""}));

    // The numbers in the export's own format; the kind and a caption with the
    // separator quoted as a spreadsheet reads them back.
    const Events::ShownTable section = Events::TableOf(QStringLiteral("Что изменилось; разность"), {shorted});
    QCOMPARE(QString::fromUtf8(Events::EventsCsv(section)),
             QStringLiteral("\"Что изменилось; разность\"\r\n№;Расстояние, м;Вид;Амплитуда;Достоверность, σ\r\n"
                            "1;1234,50;КЗ / спад Z ↓;-7,5;6,0\r\n"));
    QCOMPARE(QString::fromUtf8(Events::EventsCsv(section, Plot::PointFormat())),
             QStringLiteral("Что изменилось; разность\r\n№,\"Расстояние, м\",Вид,Амплитуда,\"Достоверность, σ\"\r\n"
                            "1,1234.50,КЗ / спад Z ↓,-7.5,6.0\r\n"));
}

QTEST_APPLESS_MAIN(TestEventTable)
#include "tst_eventtable.moc"
