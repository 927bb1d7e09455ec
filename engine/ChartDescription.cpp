/*
 * Builds one line of text from a chart summary by collecting the parts that apply and joining them
 * at the end, so a part left out leaves no stray separator.
 */
#include "ChartDescription.h"
#include "CursorMath.h"

#include <cmath>

namespace Plot {

namespace {

QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name.trimmed());
}

} // namespace

QString ChartDescription(const ChartSummary &summary, bool withCursors)
{
    QStringList parts;
    // The flag decides, not the name: a trace shown with an empty name still gives «».
    parts << (summary.currentShown ? QStringLiteral("Рефлектограмма ") + quoted(summary.current)
                                   : QStringLiteral("Рефлектограмма не выбрана"));
    if (!summary.comparison.isEmpty()) {
        QStringList names;
        for (const QString &name : summary.comparison)
            names << quoted(name);
        parts << QStringLiteral("сравнение: ") + names.join(QStringLiteral(", "));
    }
    // The box texts go in as they stand, only trimmed, and through one arg call, so that a "%2"
    // inside the first is not filled by the second.
    if (withCursors)
        parts << QStringLiteral("курсор K1 %1 м, курсор K2 %2 м")
                     .arg(summary.readingK1.trimmed(), summary.readingK2.trimmed());
    // An axis not yet given a range spans nothing worth telling.
    if (std::isfinite(summary.range.lower) && std::isfinite(summary.range.upper))
        parts << QStringLiteral("расстояние от %1 до %2 м")
                     .arg(Cursor::ReadingText(summary.range.lower).trimmed(),
                          Cursor::ReadingText(summary.range.upper).trimmed());
    return parts.join(QStringLiteral("; "));
}

} // namespace Plot
