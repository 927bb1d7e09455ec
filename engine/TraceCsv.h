#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

// The traces of the main chart as one CSV table: a distance column in metres and
// one amplitude column per trace. Pure code: the window code collects the points.
namespace Plot {

struct CsvTrace {
    QString heading;        // number and name of the trace
    QVector<double> x, y;   // its points as drawn, x increasing
};

// What Russian spreadsheets open by default: decimal comma, semicolon between
// fields. The other form is the decimal point with a comma between fields.
struct CsvFormat {
    QChar decimal = u',';
    QChar separator = u';';
};
CsvFormat PointFormat();

// The points of a trace within [lower, upper] (both ends included).
CsvTrace Within(const CsvTrace &trace, double lower, double upper);

// The table as UTF-8 with a byte-order mark, lines ended by CR LF. The first
// Numbers have up to four decimals, trailing zeros dropped ("12,5", "-3",
// "0,0938"). The first trace gives the distances; every other trace is resampled onto them, and a
// distance outside its own points leaves its cell empty. The first line holds
// the headings. No traces: only the distance heading.
QByteArray TraceCsv(const QVector<CsvTrace> &traces, const CsvFormat &format = {});

// A text field as a spreadsheet reads it back unchanged: quoted when it holds the
// separator, a quote or a line break. Headings start with "№", so that a trace
// name is never taken for a formula.
QString CsvField(const QString &text, const CsvFormat &format);

} // namespace Plot
