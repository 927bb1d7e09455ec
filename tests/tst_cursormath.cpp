#include "CursorMath.h"
#include "NumberText.h"

#include <QtTest>

// Positions, readings and the distance readout, without a window.
class TestCursorMath : public QObject
{
    Q_OBJECT

private slots:
    void readingAndPosition_data();
    void readingAndPosition();
    void shownReadingGivesItsPosition_data();
    void shownReadingGivesItsPosition();
    void clamped_data();
    void clamped();
    void distance_data();
    void distance();
    void readingText_data();
    void readingText();
};

Q_DECLARE_METATYPE(Plot::PlotGeometry)

void TestCursorMath::readingAndPosition_data()
{
    QTest::addColumn<Plot::PlotGeometry>("geometry"); // step, start, scaledStep, count
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("reading");

    QTest::newRow("Varnel 100 m, KU 1,5") << Plot::PlotGeometry{100, 0, 100, 100} << 37 << 37.0;
    QTest::newRow("Varnel 100 m, KU 3,0") << Plot::PlotGeometry{100, 0, 50, 100} << 37 << 18.5;
    // Varnel 2000 m at zoom 10 from 300 m: the left end moves with KU as well.
    QTest::newRow("window from 300 m, KU 1,5") << Plot::PlotGeometry{200, 30000, 200, 100} << 10 << 320.0;
    QTest::newRow("window from 300 m, KU 3,0") << Plot::PlotGeometry{200, 30000, 100, 100} << 10 << 160.0;
    QTest::newRow("left edge of a Kostra window at 120 m") << Plot::PlotGeometry{50, 12000, 50, 960} << 0 << 120.0;
}

void TestCursorMath::readingAndPosition()
{
    QFETCH(Plot::PlotGeometry, geometry);
    QFETCH(int, position);
    QFETCH(double, reading);
    QCOMPARE(Cursor::ReadingOf(position, geometry), reading);
    QCOMPARE(Cursor::PositionOf(float(reading * 100), geometry), position);
    // A reading between two points belongs to the point on its left.
    QCOMPARE(Cursor::PositionOf(float(reading * 100 + geometry.scaledStep / 2), geometry), position);
}

void TestCursorMath::shownReadingGivesItsPosition_data()
{
    QTest::addColumn<Plot::PlotGeometry>("geometry");
    QTest::addColumn<int>("limit");
    // Steps that are no whole number of hundredths at the velocity factor shown.
    QTest::newRow("Varnel 100 m, KU 1,52") << Plot::PlotGeometry{100, 0, float(100 * 1.5 / 1.52), 100} << 100;
    QTest::newRow("Varnel-2 1000 m, KU 2,999") << Plot::PlotGeometry{400, 0, float(400 * 1.5 / 2.999), 250} << 250;
    QTest::newRow("Kostra window at 120 m, KU 1,7")
        << Plot::PlotGeometry{50, 12000, float(50 * 1.5 / 1.7), 960} << 240;
    QTest::newRow("Pelion, steps below a centimetre") << Plot::PlotGeometry{1, 0, float(1.5 / 1.52), 8000} << 500;
}

// The reading shown for a position, read back as the window reads it, gives the
// position again, so redraws and restarts leave a cursor where it stands.
void TestCursorMath::shownReadingGivesItsPosition()
{
    QFETCH(Plot::PlotGeometry, geometry);
    QFETCH(int, limit);
    for (int position = 0; position <= limit; ++position) {
        const QString shown = Cursor::ReadingText(Cursor::ReadingOf(position, geometry));
        const float hundredths = float(NumberText::strToFloat(shown) * 100);
        const qint32 back = Cursor::PositionOf(hundredths, geometry);
        // Below a centimetre a step, neighbours may share their reading; either keeps it.
        QVERIFY2(Cursor::ReadingText(Cursor::ReadingOf(back, geometry)) == shown, qPrintable(shown));
        if (geometry.scaledStep >= 1)
            QCOMPARE(back, position);
    }
}

void TestCursorMath::clamped_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("clamped");
    QTest::newRow("inside") << 37 << 100 << 37;
    QTest::newRow("at the limit") << 100 << 100 << 100;
    QTest::newRow("past the limit") << 101 << 100 << 100;
    QTest::newRow("negative, from a hand-edited file") << -5 << 100 << 0;
}

void TestCursorMath::clamped()
{
    QFETCH(int, position);
    QFETCH(int, limit);
    QTEST(Cursor::Clamped(position, limit), "clamped");
}

void TestCursorMath::distance_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<qint64>("hundredths");
    QTest::newRow("K1 right of K2") << 12.34 << 10.0 << qint64(234);
    QTest::newRow("K1 left of K2") << 10.0 << 12.34 << qint64(234);
    // 1.15 - 0.15 is 0.99999... in binary fractions.
    QTest::newRow("difference below a whole hundredth") << 1.15 << 0.15 << qint64(100);
    QTest::newRow("across zero") << -1.5 << 1.5 << qint64(300);
}

void TestCursorMath::distance()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QTEST(Cursor::DistanceHundredths(a, b), "hundredths");
}

void TestCursorMath::readingText_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << 123.45 << "123,45";
    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("negative, padded") << -1.5 << "-1,50";
}

void TestCursorMath::readingText()
{
    QFETCH(double, metres);
    QTEST(Cursor::ReadingText(metres), "text");
}

QTEST_APPLESS_MAIN(TestCursorMath)
#include "tst_cursormath.moc"
