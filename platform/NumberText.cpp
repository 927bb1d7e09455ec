#include "NumberText.h"
#include "MessageText.h"

#include <QByteArray>
#include <QLocale>
#include <QRegularExpression>

ConversionError::ConversionError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// Widest decimal text a double is shown with; more digits would only show
// binary noise (0.1 + 0.2 -> 0.30000000000000004).
constexpr int kMaxDigits = 15;

// A number as decimal digits: value = 0.d1d2d3... * 10^(exponent + 1), that is
// d1 stands at 10^exponent. No leading or trailing zeros; no digits means zero.
struct Decimal {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
};

void stripTrailingZeros(Decimal &d)
{
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
}

// The value rounded to 15 significant digits, so that 2.675 (stored as
// 2.67499999...) is treated as the 2.675 the user typed.
Decimal toDecimal(double value)
{
    Decimal d;
    if (value == 0.0)
        return d;
    d.negative = value < 0;
    // "d.dddddddddddddde+XX"; the conversion does not depend on any locale.
    const QByteArray text = QByteArray::number(qAbs(value), 'e', kMaxDigits - 1);
    const int e = text.indexOf('e');
    d.digits = text.left(1) + text.mid(2, e - 2);
    d.exponent = text.mid(e + 1).toInt();
    stripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding the rest half away from zero.
void roundToDigits(Decimal &d, int keep)
{
    if (keep >= d.digits.size())
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits.at(i) == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            d.digits[i] = d.digits.at(i) + 1;
        } else {
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    stripTrailingZeros(d);
}

QString sign(const Decimal &d)
{
    return d.negative && !d.digits.isEmpty() ? QStringLiteral("-") : QString();
}

// "1,5E20", "-2E-7".
QString exponentText(const Decimal &d)
{
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    QString text = sign(d) + QLatin1Char(d.digits.at(0));
    if (d.digits.size() > 1)
        text += QLatin1Char(',') + QString::fromLatin1(d.digits.mid(1));
    return text + QLatin1Char('E') + QString::number(d.exponent);
}

QString fixedText(const Decimal &d, int decimals)
{
    // The digit standing at 10^power, or 0 outside the known digits.
    const auto digitAt = [&d](int power) {
        const int index = d.exponent - power;
        return index >= 0 && index < d.digits.size() ? QLatin1Char(d.digits.at(index))
                                                     : QLatin1Char('0');
    };
    QString text = sign(d);
    for (int power = qMax(d.exponent, 0); power >= 0; --power)
        text += digitAt(power);
    if (decimals > 0) {
        text += QLatin1Char(',');
        for (int power = -1; power >= -decimals; --power)
            text += digitAt(power);
    }
    return text;
}

QString nonFiniteText(double value)
{
    if (qIsNaN(value))
        return QStringLiteral("NAN");
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
}

} // namespace

namespace NumberText {

QString floatToStr(double value)
{
    if (!qIsFinite(value))
        return nonFiniteText(value);
    const Decimal d = toDecimal(value);
    // Fixed form while every integer digit fits and the value is not tiny.
    if (d.digits.isEmpty() || (d.exponent < kMaxDigits && d.exponent >= -5))
        return fixedText(d, qMax(0, int(d.digits.size()) - d.exponent - 1));
    return exponentText(d);
}

QString formatFixed(double value, int precision, int decimals)
{
    if (!qIsFinite(value))
        return nonFiniteText(value);
    precision = qBound(1, precision, kMaxDigits);
    decimals = qMax(0, decimals);
    Decimal d = toDecimal(value);
    roundToDigits(d, precision);
    if (!d.digits.isEmpty() && d.exponent >= precision)
        return exponentText(d);
    roundToDigits(d, d.exponent + 1 + decimals);
    return fixedText(d, decimals);
}

QString intToStr(qint64 value)
{
    return QString::number(value);
}

QString fileSize(qint64 bytes)
{
    if (bytes < 1024)
        return intToStr(bytes) + QStringLiteral(" Б");
    return QLocale(QLocale::Russian, QLocale::Russia).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

double strToFloat(const QString &text)
{
    // ASCII digits only: \d would also let through other scripts' digits.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?([0-9]+,?[0-9]*|,[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    bool ok = pattern.match(trimmed).hasMatch();
    double value = 0;
    if (ok)
        value = trimmed.toLatin1().replace(',', '.').toDouble(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("«%1» не является числом").arg(MessageText::Shortened(text)));
    return value;
}

int strToInt(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    bool ok = pattern.match(trimmed).hasMatch();
    int value = 0;
    if (ok)
        value = trimmed.toLatin1().toInt(&ok);
    if (!ok)
        throw ConversionError(QStringLiteral("«%1» не является целым числом").arg(MessageText::Shortened(text)));
    return value;
}

} // namespace NumberText
