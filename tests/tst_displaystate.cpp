#include "DisplayState.h"

#include <QtTest>

// The display state holds each value as its box shows it.
class TestDisplayState : public QObject
{
    Q_OBJECT

private slots:
    void heldAsShown_data();
    void heldAsShown();
    void unreadableTextFailsWhenRead();
};

void TestDisplayState::heldAsShown_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<double>("shown");
    QTest::addColumn<int>("factor");
    QTest::newRow("whole") << "4" << 4.0 << 4;
    // A stored Varnel magnification shows as it is; the factor applied is its whole part.
    QTest::newRow("stored fraction") << "12,5" << 12.5 << 12;
}

void TestDisplayState::heldAsShown()
{
    QFETCH(QString, zoom);
    DisplayState state;
    QCOMPARE(state.velocityFactor.value(), 1.5);
    state.zoom.show(zoom);
    QCOMPARE(state.zoom.text(), zoom);
    QTEST(state.zoom.value(), "shown");
    QTEST(state.zoomFactor(), "factor");
}

// Held, a text that reads as no number fails where a computation needs it, with the
// reading's own reason, not when it is shown.
void TestDisplayState::unreadableTextFailsWhenRead()
{
    DisplayState state;
    state.shift.show(QStringLiteral("x"));
    QCOMPARE(state.shift.text(), QStringLiteral("x"));
    try {
        state.shift.value();
        QFAIL("an unreadable shift read as a number");
    } catch (const ConversionError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("«x» не является целым числом"));
    }
    state.shift.show(QStringLiteral("7"));
    QCOMPARE(state.shift.value(), 7);
}

QTEST_GUILESS_MAIN(TestDisplayState)
#include "tst_displaystate.moc"
