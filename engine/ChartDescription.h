#pragma once
#include "TraceDifference.h"

#include <QString>
#include <QStringList>

namespace Plot {

// What a chart shows, for a screen reader: the traces, the cursors' readings and
// the distances its axis spans, as the last redraw and the cursor boxes left them.
struct ChartSummary {
    QString current;        // the current trace's name; empty when none is drawn
    bool currentShown = false;
    QStringList comparison; // the comparison rows drawn, in their order
    QString readingK1;      // as the boxes show them
    QString readingK2;
    Span range;             // the distance axis
};

// "Рефлектограмма «…»; сравнение: «…», «…»; курсор K1 12,50 м, курсор K2 40,00 м;
// расстояние от 0,00 до 500,00 м". The overview leaves out the cursors.
QString ChartDescription(const ChartSummary &summary, bool withCursors);

} // namespace Plot
