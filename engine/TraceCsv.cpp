/*
 * Writes several traces with different distances as one table. TraceCsv rounds the distances to
 * whole ten-thousandths, merges them into one sorted list without repeats, and then walks it once
 * with a cursor per trace, copying or interpolating each cell. Comparing integers instead of
 * doubles is what lets points that print alike share a row. Within separately cuts a trace to a
 * range.
 */
#include "TraceCsv.h"
#include <algorithm>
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
    const qsizetype n = std::min(trace.x.size(), trace.y.size());
    // A NaN distance fails both comparisons and is dropped.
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
    // Depends on the format: a,b is quoted when the comma separates fields, but not when the
    // semicolon does.
    const bool quoted = field.contains(format.separator) || field.contains(u'"') || field.contains(u'\n')
                        || field.contains(u'\r');
    if (!quoted)
        return field;
    // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b".
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

namespace {

// Appends value with up to four decimals, trailing zeros dropped; a value too
// large for whole ten-thousandths falls back to Qt's formatting. Numbers are
// written straight into the bytes: a table of 200,000 cells is written often.
void appendNumber(QByteArray &out, double value, char decimal)
{
    // Leaves the cell empty for NaN or infinity.
    if (!std::isfinite(value))
        return;
    const double scaled = std::round(value * 10000);
    // Below 9e15 a double still holds every whole number exactly, and the value fits a qint64.
    if (std::fabs(scaled) >= 9e15) {
        QByteArray text = QByteArray::number(value, 'f', 4);
        if (decimal != '.')
            text.replace('.', decimal);
        out += text;
        return;
    }
    qint64 units = qint64(scaled);
    // The sign is written apart because -0.5 has a whole part of 0, which would lose it. A value
    // that rounds to 0 gets no minus.
    if (units < 0) {
        out += '-';
        units = -units;
    }
    char digits[24];
    int n = 0;
    qint64 whole = units / 10000;
    // Runs at least once, so that 0.5 gets its leading 0. Digits come out last first and are
    // reversed below.
    do {
        digits[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (n > 0)
        out += digits[--n];
    int fraction = int(units % 10000);
    if (fraction == 0)
        return;
    int places = 4;
    // Ends only because a fraction of 0 has already returned. places keeps the leading zeros:
    // 0.0938 stays 938 with 4 places, while 12.5 goes from 5000 to 5 with 1 place.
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
    // The decimal sign is written as a single byte, so it must be ASCII; the separator is encoded
    // as UTF-8.
    const char decimal = char(format.decimal.unicode());
    const QByteArray separator = QString(format.separator).toUtf8();
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    out += CsvField(kDistanceHeading, format).toUtf8();
    for (const CsvTrace &trace : traces)
        out += separator + CsvField(trace.heading, format).toUtf8();
    out += "\r\n";

    // Distances in ten-thousandths of a metre, as they are written: two points
    // written alike share a row, whichever traces they belong to.
    struct Column {
        QVector<qint64> units;
        QVector<double> x, y;
        qsizetype next = 0; // the first point not before the row being written
    };
    QVector<Column> columns(traces.size());
    QVector<qint64> distances;
    for (qsizetype t = 0; t < traces.size(); ++t) {
        const CsvTrace &trace = traces[t];
        Column &column = columns[t];
        const qsizetype n = std::min(trace.x.size(), trace.y.size());
        for (qsizetype i = 0; i < n; ++i) {
            const double scaled = std::round(trace.x[i] * 10000);
            if (!std::isfinite(scaled) || std::fabs(scaled) >= 9e15)
                continue;
            // The three vectors grow together, so one index serves them all even after skipped
            // points.
            column.units.append(qint64(scaled));
            column.x.append(trace.x[i]);
            column.y.append(trace.y[i]);
        }
        distances += column.units;
    }
    // unique drops only adjacent repeats, so the sort must come first; the cursors below rely on
    // the order too.
    std::sort(distances.begin(), distances.end());
    distances.erase(std::unique(distances.begin(), distances.end()), distances.end());

    out.reserve(out.size() + distances.size() * 10 * (traces.size() + 1));
    for (const qint64 units : distances) {
        const double distance = double(units) / 10000;
        appendNumber(out, distance, decimal);
        for (Column &column : columns) {
            out += separator;
            qsizetype &j = column.next;
            // Rows ascend, so a cursor never moves back. If several points of a trace round to one
            // distance, the first is written and the others are passed over on the next row.
            while (j < column.units.size() && column.units[j] < units)
                ++j;
            if (j < column.units.size() && column.units[j] == units) {
                appendNumber(out, column.y[j], decimal);
            } else if (j > 0 && j < column.units.size()) {
                // Between two of its points: on the straight line between them.
                const double t = (distance - column.x[j - 1]) / (column.x[j] - column.x[j - 1]);
                // Points at 1 and 2 m with values 10 and 20 give t = 0.25 and 12.5 at 1.25 m. The
                // divisor is not zero, as the two neighbours round to different distances. Outside
                // the trace neither branch runs and the cell stays empty after its separator.
                appendNumber(out, column.y[j - 1] + t * (column.y[j] - column.y[j - 1]), decimal);
            }
        }
        out += "\r\n";
    }
    return out;
}

} // namespace Plot
