#pragma once
#include <QString>
#include <stdexcept>

// A text that is not a number where one is needed.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString &message);
};

// Numbers shown or stored as text always use the Russian number format, whatever
// the system locale: decimal comma, no thousands separator ("1,500", "62,5").
namespace NumberText {

// Shortest general form, up to 15 significant digits: 62.5 -> "62,5", 100 -> "100",
// -0.25 -> "-0,25". Very large or small magnitudes use an exponent ("1,5E20").
QString floatToStr(double value);

// Fixed form: first rounds to `precision` significant digits, then shows exactly
// `decimals` decimals, halves away from zero. 150/7 at (4, 3) -> "21,430";
// 1.5 at (4, 3) -> "1,500"; 12345.678 at (7, 2) -> "12345,68".
// A value with more integer digits than `precision` falls back to the exponent form.
QString formatFixed(double value, int precision, int decimals);

QString intToStr(qint64 value);

// A file's size as the file dialogs show it: "512 Б", "1,5 кБ", "4,8 МБ" (units of 1024).
QString fileSize(qint64 bytes);

// Parse in the same format; surrounding blanks are allowed. A text that does not
// parse throws ConversionError("«<text>» не является числом").
double strToFloat(const QString &text);
// Whole numbers only, optional sign; otherwise throws
// ConversionError("«<text>» не является целым числом").
int strToInt(const QString &text);

} // namespace NumberText
