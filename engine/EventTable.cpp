/*
 * Turns found events into what the operator reads: Russian labels, changes against a comparison
 * trace, distances measured from both cable ends, and a table with its CSV form. ChangesOf
 * subtracts two matching traces, runs FindTraceEvents on the difference and keeps what stands
 * clear of the noise of both. PairBothEnds matches two event lists greedily and leaves the
 * arithmetic to BothEndsOf. Its result lines up with the event list by index, which is how TableOf
 * reads it, and EventsCsv then writes the finished table. The functions keep no state between
 * calls.
 */
#include "EventTable.h"
#include "CursorMath.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>

namespace Events {

QString KindText(const TraceEvent &event)
{
    // Tested first because a real event whose peak is the last sample can carry this flag too; it
    // is then worded as the record's end.
    if (event.recordEnd)
        return QStringLiteral("конец записи");
    // The far end open or shorted, as a fault's side is shown.
    if (event.farEnd)
        return event.polarity == Polarity::Up ? QStringLiteral("конец линии ↑") : QStringLiteral("конец линии ↓");
    return event.polarity == Polarity::Up ? QStringLiteral("обрыв / рост Z ↑") : QStringLiteral("КЗ / спад Z ↓");
}

namespace {

// Steps computed from the same table in the same order are equal; a millionth
// allows for a factor applied in another order.
bool sameStep(double a, double b)
{
    // Relative to the larger step, so 0.5 m allows a difference of 0.0000005 m.
    return std::abs(a - b) <= 1e-6 * std::max(std::abs(a), std::abs(b));
}

} // namespace

Changes ChangesOf(const TraceEventInput &current, const TraceEventInput &row1, const EventFinderSettings &settings)
{
    Changes changes;
    const double step = current.metresPerSample;
    // Written as !(step > 0) so that a NaN step is refused along with zero and negative ones. The
    // first distances may differ by a thousandth of a step, 0.5 mm at a step of 0.5 m.
    if (current.samples.isEmpty() || current.samples.size() != row1.samples.size() || !(step > 0)
        || !sameStep(step, row1.metresPerSample) || std::abs(current.startMetres - row1.startMetres) > step * 1e-3)
        return changes;
    changes.comparable = true;
    TraceEventInput difference = current;
    for (qsizetype i = 0; i < difference.samples.size(); ++i)
        difference.samples[i] -= row1.samples[i];
    // Either launch pulse may still ring where the other has settled.
    difference.deadZoneSamples = std::max(current.deadZoneSamples, row1.deadZoneSamples);
    // The finder sizes its smoothing and baseline windows by the pulse, so the wider of the two
    // has to set them.
    difference.pulseSamples = std::max(current.pulseSamples, row1.pulseSamples);
    // Two recordings of the same noise (a trace stored twice) leave a difference with
    // hardly any: a change counts only where it is as large as an event would have to
    // be on either trace alone.
    const TraceLevels levels[] = {LevelsOf(current, settings), LevelsOf(row1, settings)};
    const auto beyondNoise = [&](const TraceEvent &event) {
        // The noisier trace decides: at a threshold of 5.5 and deviations of 0.4 and 0.6 the
        // limits are 2.2 and 3.3, so a change of 2.5 is dropped.
        for (const TraceLevels &level : levels)
            if (std::abs(event.amplitude) < settings.thresholdSigma * level.sigma.value(event.peakIndex))
                return false;
        return true;
    };
    for (TraceEvent event : FindTraceEvents(difference, settings)) {
        if (event.recordEnd || !beyondNoise(event))
            continue;
        // Left set, it would make KindText call the last change the end of the line.
        event.farEnd = false;
        changes.events.append(event);
    }
    return changes;
}

std::optional<BothEnds> BothEndsOf(double length, double dA, double dB, double ku)
{
    const double sum = dA + dB;
    // The negated comparisons also refuse NaN, and the sum of the three is finite only when none
    // is infinite. One distance may be zero, since only their sum divides.
    if (!(length > 0) || !(sum > 0) || dA < 0 || dB < 0 || !(ku > 0) || !std::isfinite(length + sum + ku))
        return std::nullopt;
    // With L = 1000, dA = 330, dB = 770 and ku = 1.5 the sum is 1100, which gives 300 m and a
    // factor of 1.65.
    return BothEnds{length * dA / sum, ku * sum / length};
}

namespace {

bool pairable(const TraceEvent &event)
{
    return !event.farEnd && !event.recordEnd;
}

} // namespace

QVector<std::optional<BothEnds>> PairBothEnds(const QVector<TraceEvent> &here, const QVector<TraceEvent> &there,
                                              double length, double ku)
{
    QVector<std::optional<BothEnds>> paired(here.size());
    if (!(length > 0))
        return paired;
    struct Candidate {
        qsizetype a, b;
        double mismatch; // |dA + dB - L|
    };
    QVector<Candidate> candidates;
    for (qsizetype a = 0; a < here.size(); ++a)
        for (qsizetype b = 0; b < there.size(); ++b) {
            if (!pairable(here[a]) || !pairable(there[b]) || here[a].polarity != there[b].polarity)
                continue;
            const double mismatch = std::abs(here[a].startMetres + there[b].startMetres - length);
            // For a cable of 1000 m the sums from 750 to 1250 m pass. A NaN mismatch fails here
            // and so never reaches the sort, whose order it would break.
            if (mismatch <= PairingSlack * length)
                candidates.append({a, b, mismatch});
        }
    // Stable, so equal mismatches keep the order of the events in the two lists.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &x, const Candidate &y) { return x.mismatch < y.mismatch; });
    QVector<bool> taken(there.size(), false);
    for (const Candidate &c : std::as_const(candidates)) {
        if (paired[c.a] || taken[c.b])
            continue;
        paired[c.a] = BothEndsOf(length, here[c.a].startMetres, there[c.b].startMetres, ku);
        // Marked only when a reading came out; a pair refused for a negative distance leaves the
        // event free for a later candidate.
        taken[c.b] = paired[c.a].has_value();
    }
    return paired;
}

namespace {

QString oneDecimal(double value)
{
    return NumberText::formatFixed(value, 7, 1);
}

} // namespace

ShownTable TableOf(const QString &caption, const QVector<TraceEvent> &events,
                   const std::optional<QVector<std::optional<BothEnds>>> &bothEnds)
{
    ShownTable table;
    table.caption = caption;
    table.headings = QStringList{QStringLiteral("№"), QStringLiteral("Расстояние, м"), QStringLiteral("Вид"),
                                 QStringLiteral("Амплитуда"), QStringLiteral("Достоверность, σ")};
    // One flag per heading, in the same order; EventsCsv looks them up by column.
    table.numeric = {false, true, false, true, true};
    if (bothEnds) {
        table.headings << QStringLiteral("С двух концов, м") << QStringLiteral("К.У. для совпадения");
        table.numeric << true << true;
    }
    for (qsizetype i = 0; i < events.size(); ++i) {
        const TraceEvent &event = events[i];
        // The record's end is no reflection: it has no amplitude to show.
        QStringList row{NumberText::intToStr(i + 1), Cursor::ReadingText(event.startMetres), KindText(event),
                        event.recordEnd ? QString() : oneDecimal(event.amplitude),
                        event.recordEnd ? QString() : oneDecimal(event.confidence)};
        if (bothEnds) {
            const std::optional<BothEnds> both = bothEnds->value(i);
            row << (both ? Cursor::ReadingText(both->metres) : QString())
                << (both ? NumberText::formatFixed(both->velocityFactor, 4, 3) : QString());
        }
        table.rows.append(row);
    }
    return table;
}

QByteArray EventsCsv(const ShownTable &table, const Plot::CsvFormat &format)
{
    const auto line = [&](const QStringList &cells, bool numbers) {
        QStringList fields;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            QString text = cells[c];
            // Done before CsvField, so that quoting is judged on the text as written. Captions and
            // headings pass false and keep their commas, as in "Расстояние, м".
            if (numbers && table.numeric.value(c))
                text.replace(u',', format.decimal);
            fields << Plot::CsvField(text, format);
        }
        return fields.join(format.separator).toUtf8() + "\r\n";
    };
    QByteArray out = line({table.caption}, false);
    out += line(table.headings, false);
    for (const QStringList &row : table.rows)
        out += line(row, true);
    return out;
}

} // namespace Events
