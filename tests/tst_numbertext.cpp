/*
 * Checks that numbers become text with a decimal comma and an E exponent, that such text is read
 * back, and that text which is no number ends in a ConversionError. Apart from intToStr, the
 * checks are tables: a _data slot lists named rows of input and expected result, and the slot of
 * the same name runs once per row. The default locale is set to US English before the first row,
 * so the commas expected below also show that the conversions do not follow it.
 */
#include "NumberText.h"

#include <QLocale>
#include <QtTest>

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    // A default locale with a decimal point and thousands commas would show up
    // at once in every comparison below if the code consulted it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Qt Test ties a slot to its _data partner by name alone, so the two must be renamed together.
    // Slots run in the order they are declared here.
    void floatToStr_data();
    void floatToStr();
    void formatFixed_data();
    void formatFixed();
    void intToStr();
    void fileSize_data();
    void fileSize();
    void strToFloat_data();
    void strToFloat();
    void strToFloatRejects_data();
    void strToFloatRejects();
    void strToInt_data();
    void strToInt();
    void strToIntRejects_data();
    void strToIntRejects();
    void floatTextReadsBack_data();
    void floatTextReadsBack();
};

void TestNumberText::fileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << qint64(0) << "0 Б";
    // One byte below 1024 is still shown in bytes, while 1536 ÷ 1024 gives 1,5 in the next unit.
    QTest::newRow("below a kilobyte") << qint64(1023) << "1023 Б";
    QTest::newRow("a kilobyte and a half") << qint64(1536) << "1,5 кБ";
    // 5000000 ÷ 1048576 is 4.768, shown with one decimal; a divisor of a million would give 5.
    QTest::newRow("megabytes") << qint64(5'000'000) << "4,8 МБ";
}

void TestNumberText::fileSize()
{
    QFETCH(qint64, bytes);
    QTEST(NumberText::fileSize(bytes), "text");
}

void TestNumberText::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("fraction") << 62.5 << "62,5";
    QTest::newRow("whole") << 100.0 << "100";
    QTest::newRow("negative") << -0.25 << "-0,25";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero compares equal to zero but keeps its sign bit, so a plain conversion could
    // print "-0".
    QTest::newRow("negative zero") << -0.0 << "0";
    // The sum is stored as 0.30000000000000004; fifteen significant digits drop the tail.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << "0,3";
    QTest::newRow("15 digits") << 1.0 / 3 << "0,333333333333333";
    QTest::newRow("15 integer digits") << 123456789012345.0 << "123456789012345";
    // Sixteen integer digits no longer fit into fifteen significant ones, so the text turns to the
    // exponent form and the final 56 rounds to 6.
    QTest::newRow("16 integer digits") << 1234567890123456.0 << "1,23456789012346E15";
    QTest::newRow("large") << 1.5e20 << "1,5E20";
    QTest::newRow("smallest fixed") << 0.00001 << "0,00001";
    QTest::newRow("small") << -1.5e-6 << "-1,5E-6";
}

void TestNumberText::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText::floatToStr(value), text);
}

void TestNumberText::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // Two roundings in a row: 21.428571 becomes 21.43 at four significant digits, then is padded
    // to three decimals.
    QTest::newRow("pads decimals") << 150.0 / 7 << 4 << 3 << "21,430";
    QTest::newRow("exact value padded") << 1.5 << 4 << 3 << "1,500";
    QTest::newRow("seven digits") << 12345.678 << 7 << 2 << "12345,68";
    // Stored as 2.67499999...; the user typed 2.675 and expects the half to go up.
    QTest::newRow("half up") << 2.675 << 4 << 2 << "2,68";
    QTest::newRow("half up, stored below") << 1.005 << 4 << 2 << "1,01";
    QTest::newRow("half away from zero") << -2.675 << 4 << 2 << "-2,68";
    // Five digits keep 2.6749 whole. Cut to four it would become 2.675 first, and the half would
    // then go up to 2,68.
    QTest::newRow("below half") << 2.6749 << 5 << 2 << "2,67";
    QTest::newRow("no decimals") << 0.5 << 4 << 0 << "1";
    QTest::newRow("no decimals negative") << -0.5 << 4 << 0 << "-1";
    // Two significant digits leave 0.12, and the remaining decimals are filled with zeros instead
    // of the digits 345.
    QTest::newRow("precision before decimals") << 0.12345 << 2 << 4 << "0,1200";
    QTest::newRow("precision rounds integer") << 1234.5 << 4 << 2 << "1235,00";
    QTest::newRow("carry into new digit") << 9.9996 << 4 << 2 << "10,00";
    QTest::newRow("zero") << 0.0 << 4 << 2 << "0,00";
    QTest::newRow("small fraction") << 0.004 << 4 << 2 << "0,00";
    QTest::newRow("small fraction half") << 0.005 << 4 << 2 << "0,01";
    // The sign goes once the rounded value is zero, so no "-0,00" is shown.
    QTest::newRow("negative rounds to zero") << -0.001 << 4 << 2 << "0,00";
    // Six integer digits exceed the precision of 4, so the exponent form is used and the number of
    // decimals no longer applies.
    QTest::newRow("too many integer digits") << 123456.0 << 4 << 2 << "1,235E5";
    // The form is chosen by the rounded value: 9999.6 has four integer digits, but at four
    // significant digits it becomes 10000, which has five.
    QTest::newRow("rounding adds integer digit") << 9999.6 << 4 << 1 << "1E4";
}

void TestNumberText::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(NumberText::formatFixed(value, precision, decimals), text);
}

void TestNumberText::intToStr()
{
    QCOMPARE(NumberText::intToStr(1500), QStringLiteral("1500"));
    QCOMPARE(NumberText::intToStr(-42), QStringLiteral("-42"));
    // The smallest qint64 has no positive counterpart, so code that negated the value before
    // writing its digits would overflow here.
    QCOMPARE(NumberText::intToStr(std::numeric_limits<qint64>::min()),
             QStringLiteral("-9223372036854775808"));
}

void TestNumberText::strToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("comma") << "1,5" << 1.5;
    QTest::newRow("negative") << "-0,25" << -0.25;
    QTest::newRow("plus sign") << "+2,5" << 2.5;
    QTest::newRow("whole") << "3" << 3.0;
    QTest::newRow("blanks around") << " 2,0 " << 2.0;
    QTest::newRow("no integer part") << ",5" << 0.5;
    QTest::newRow("exponent") << "1,5E20" << 1.5e20;
    QTest::newRow("negative exponent") << "-1,5e-6" << -1.5e-6;
}

void TestNumberText::strToFloat()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // QCOMPARE compares doubles with a small relative tolerance, not bit for bit.
    QCOMPARE(NumberText::strToFloat(text), value);
}

void TestNumberText::strToFloatRejects_data()
{
    QTest::addColumn<QString>("text");

    // The US English default locale would accept this text, so the rejection shows that the comma
    // is the one decimal mark.
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "  ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("two commas") << "1,2,3";
    QTest::newRow("comma alone") << ",";
    QTest::newRow("sign alone") << "-";
    // Blanks are dropped at the ends, as in " 2,0 " above, but not between digits.
    QTest::newRow("thousands blank") << "1 000";
    QTest::newRow("trailing junk") << "1,5x";
    QTest::newRow("exponent without digits") << "1E";
    // The largest double is about 1.8E308; a larger number must be an error, not infinity.
    QTest::newRow("overflow") << "1E400";
    // Unicode classes these characters as digits too, so a test by QChar::isDigit would let them
    // through.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662");
}

void TestNumberText::strToFloatRejects()
{
    QFETCH(QString, text);
    try {
        NumberText::strToFloat(text);
        // Reached when the call returns normally; QFAIL records the failure and leaves the
        // function.
        QFAIL("no ConversionError");
    } catch (const ConversionError &e) {
        // The message quotes the text as it was given, so the blank row expects both blanks
        // between the quotation marks.
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("«%1» не является числом").arg(text));
    }
}

void TestNumberText::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("plus sign") << "+12" << 12;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("blanks around") << " 7 " << 7;
    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
}

void TestNumberText::strToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(NumberText::strToInt(text), value);
}

void TestNumberText::strToIntRejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("fraction") << "1,5";
    QTest::newRow("empty") << "";
    QTest::newRow("letter") << "x";
    QTest::newRow("sign alone") << "+";
    QTest::newRow("hex") << "0x10";
    // One past the largest int, and the next row is one below the smallest: out of range is an
    // error, with no wrapping or clamping.
    QTest::newRow("overflow") << "2147483648";
    QTest::newRow("underflow") << "-2147483649";
}

void TestNumberText::strToIntRejects()
{
    QFETCH(QString, text);
    try {
        NumberText::strToInt(text);
        QFAIL("no ConversionError");
    } catch (const ConversionError &e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("«%1» не является целым числом").arg(text));
    }
}

// What the program shows it must be able to read back, exponent form included.
void TestNumberText::floatTextReadsBack_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("fraction") << -62.5;
    QTest::newRow("large") << 1.5e20;
    QTest::newRow("small") << 2.5e-9;
    QTest::newRow("15 digits") << 0.123456789012345;
}

void TestNumberText::floatTextReadsBack()
{
    QFETCH(double, value);
    // The values have at most fifteen significant digits, which is what floatToStr keeps, so
    // nothing is lost on the way.
    QCOMPARE(NumberText::strToFloat(NumberText::floatToStr(value)), value);
}

// No application object is created, so tests added here must not need an event loop.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
