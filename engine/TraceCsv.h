#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

// The traces of the main chart as one CSV table: a distance column in metres and
// one amplitude column per trace. Pure code: the window code collects the points.
namespace Plot {

struct CsvTrace {
    QString heading;        // which trace, and its name
    QVector<double> x, y;   // its points, x increasing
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

// The table as UTF-8 with a byte-order mark, lines ended by CR LF; the first line
// holds the headings. Numbers have up to four decimals, trailing zeros dropped
// ("12,5", "-3", "0,0938"). The distance column holds every distance of every
// trace, in increasing order, two written alike counted once. A trace's cell holds
// its own value at its own distances, the value on the straight line between its
// two neighbouring points at another trace's distance, and nothing before its
// first point or past its last. No traces: only the distance heading.
QByteArray TraceCsv(const QVector<CsvTrace> &traces, const CsvFormat &format = {});

// A text field as a spreadsheet reads it back unchanged: quoted when it holds the
// separator, a quote or a line break. Headings start with a word, so that a trace
// name is never taken for a formula.
QString CsvField(const QString &text, const CsvFormat &format);

} // namespace Plot
