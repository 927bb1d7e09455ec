#pragma once
#include "EventFinder.h"
#include "TraceCsv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What the events table shows, worked out from the events the finder returns: the
// words for each kind, the events of what changed since comparison row 1, the
// distance measured from both ends of the cable, and the table's texts, which the
// screen, the report and the CSV export show alike.
namespace Events {

// "обрыв / рост Z ↑", "КЗ / спад Z ↓", "конец линии ↑" (or ↓), "конец записи".
QString KindText(const TraceEvent &event);

// The events of the current trace minus comparison row 1, sample by sample. Only
// traces recorded alike can be subtracted: the same step, the same first distance
// and as many samples; any other pair is not comparable and has no events. An event
// of the difference counts where it leaves the noise band of both traces: where its
// amplitude is at least the threshold in the noise deviations of each of them, as
// an event of either trace alone would have to be. The far-end flag means nothing
// there and is dropped, and so is the record's end.
struct Changes {
    bool comparable = false;
    QVector<TraceEvent> events;
};
Changes ChangesOf(const TraceEventInput &current, const TraceEventInput &row1, const EventFinderSettings &settings = {});

// A fault read from both ends of a cable of length L, dA from this end and dB from
// the other, both at velocity factor ku: x = L·dA / (dA + dB) does not depend on
// the velocity factor, and ku·(dA + dB) / L is the factor at which dA alone reads x.
// None for a length or a sum that is not positive, or a distance that is negative.
struct BothEnds {
    double metres = 0;
    double velocityFactor = 0;
};
std::optional<BothEnds> BothEndsOf(double length, double dA, double dB, double ku);

// The sum dA + dB of a fault seen from both ends lies within this share of L when
// the factor shown is no further off than that.
inline constexpr double PairingSlack = 0.25;

// For each event of `here`, its reading from both ends with the event of `there`
// (the same cable shot from its other end) that shows the same fault: of the same
// polarity, with dA + dB nearest to L and within PairingSlack of it; each event of
// `there` pairs once, the nearest sums first. The far end and the record's end pair
// with nothing.
QVector<std::optional<BothEnds>> PairBothEnds(const QVector<TraceEvent> &here, const QVector<TraceEvent> &there,
                                              double length, double ku);

// The table as shown: its caption, headings and rows. The numeric columns are
// written with the decimal comma; the CSV export writes them in its own format.
struct ShownTable {
    QString caption;
    QStringList headings;
    QVector<bool> numeric; // per column
    QVector<QStringList> rows;
};

// One row per event: №, distance (as the cursor readings show it), kind,
// amplitude, confidence; with `bothEnds` (one entry per event) two more columns,
// the distance from both ends and the velocity factor that agrees with it.
ShownTable TableOf(const QString &caption, const QVector<TraceEvent> &events,
                   const std::optional<QVector<std::optional<BothEnds>>> &bothEnds = std::nullopt);

// The table as a CSV section: the caption, the headings and the rows, lines ended
// by CR LF, without a byte-order mark (it follows the traces' table in one file).
QByteArray EventsCsv(const ShownTable &table, const Plot::CsvFormat &format = {});

} // namespace Events
