/*
 * Builds the whole table in memory as bytes. The first trace supplies the rows, the others are
 * interpolated at its distances into temporary columns, and one pass then writes row after row.
 * Headings go through CsvField and may be quoted, while numbers go through appendNumber and never
 * are, so a format's decimal sign and separator must differ.
 */
#include "TraceCsv.h"
#include "TraceDifference.h"

#include <cmath>

namespace Plot {

namespace {

const QString kDistanceHeading = QStringLiteral("Расстояние, м");

} // namespace

CsvFormat PointFormat()
{
    return {u'.', u','};
}

CsvTrace Within(const CsvTrace &trace, double lower, double upper)
{
    CsvTrace part{trace.heading, {}, {}};
    // Vectors of unequal length are cut to the shorter one, so an x without a y is dropped.
    const qsizetype n = std::min(trace.x.size(), trace.y.size());
    for (qsizetype i = 0; i < n; ++i)
        if (trace.x[i] >= lower && trace.x[i] <= upper) {
            part.x.append(trace.x[i]);
            part.y.append(trace.y[i]);
        }
    return part;
}

QString CsvField(const QString &text, const CsvFormat &format)
{
    QString field = text;
    const bool quoted = field.contains(format.separator) || field.contains(u'"') || field.contains(u'\n')
                        || field.contains(u'\r');
    if (!quoted)
        return field;
    // Inner quotes are doubled before the outer pair is added, otherwise the enclosing quotes
    // would be doubled too.
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

namespace {

// Appends value with up to four decimals, trailing zeros dropped; a value too
// large for whole ten-thousandths falls back to Qt's formatting. Numbers are
// written straight into the bytes: a table of 200,000 cells is written often.
void appendNumber(QByteArray &out, double value, char decimal)
{
    // NaN and infinity write nothing, which leaves the cell empty.
    if (!std::isfinite(value))
        return;
    // The value becomes a count of ten-thousandths: 0.09375 gives 937.5, rounded to 938. Below
    // 9e15 such a count is exact in a double and fits qint64.
    const double scaled = std::round(value * 10000);
    if (std::fabs(scaled) >= 9e15) {
        QByteArray text = QByteArray::number(value, 'f', 4);
        if (decimal != '.')
            text.replace('.', decimal);
        out += text;
        return;
    }
    // The sign is taken after rounding, so -0.00001 is written as 0 and not as -0.
    qint64 units = qint64(scaled);
    if (units < 0) {
        out += '-';
        units = -units;
    }
    char digits[24];
    int n = 0;
    qint64 whole = units / 10000;
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        out += digits[--n];
    int fraction = int(units % 10000);
    if (fraction == 0)
        return;
    // Each dropped zero costs one place: 5000 becomes 5 with one place, while 938 keeps four and
    // is written as 0938.
    int places = 4;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    out += decimal;
    for (int p = places - 1; p >= 0; --p) {
        int divisor = 1;
        for (int k = 0; k < p; ++k)
            divisor *= 10;
        out += char('0' + (fraction / divisor) % 10);
    }
}

} // namespace

QByteArray TraceCsv(const QVector<CsvTrace> &traces, const CsvFormat &format)
{
    const char decimal = char(format.decimal.unicode());
    const QByteArray separator = QString(format.separator).toUtf8();
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    out += CsvField(kDistanceHeading, format).toUtf8();
    for (const CsvTrace &trace : traces)
        out += separator + CsvField(trace.heading, format).toUtf8();
    out += "\r\n";
    if (traces.isEmpty())
        return out;

    const CsvTrace &first = traces.front();
    const qsizetype rows = std::min(first.x.size(), first.y.size());
    // Every other trace at the first one's distances; a distance it lacks stays empty.
    struct Column {
        QVector<double> values;
        QVector<char> present;
    };
    // Entry 0 stays empty, since the first trace is written directly. The present flags tell a
    // missing value from a real 0.
    QVector<Column> columns(traces.size());
    for (qsizetype t = 1; t < traces.size(); ++t) {
        Column &column = columns[t];
        column.values.resize(rows);
        column.present.fill(0, rows);
        InterpolateAt(VectorPoints{traces[t].x, traces[t].y}, VectorPoints{first.x, first.y}, [&](qsizetype i, double v) {
            column.values[i] = v;
            column.present[i] = 1;
        });
    }
    out.reserve(out.size() + rows * 10 * (traces.size() + 1));
    for (qsizetype i = 0; i < rows; ++i) {
        appendNumber(out, first.x[i], decimal);
        out += separator;
        appendNumber(out, first.y[i], decimal);
        for (qsizetype t = 1; t < traces.size(); ++t) {
            out += separator;
            if (columns[t].present[i])
                appendNumber(out, columns[t].values[i], decimal);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace Plot
