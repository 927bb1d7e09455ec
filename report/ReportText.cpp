/*
 * Builds the label and value columns of the printed report as string lists. Labels and values are
 * paired only by position, so a line added, dropped or moved in one list needs the same change in
 * its partner. A parameter column takes its folder and name from a Place, cut from the window
 * caption for the current trace or from the MEMO for a comparison trace, and the rest through the
 * caller's lookup. No state is kept between calls.
 */
#include "ReportText.h"

#include "FamilyTables.h"
#include "NumberText.h"
#include "Columns.h"

using namespace Columns;

namespace Report {
namespace {

const QString kMetres = QStringLiteral(" м");

QString metres(double value)
{
    return NumberText::formatFixed(value, 7, 2) + kMetres;
}

// Guards both Family lookups below; -1, meaning none selected, fails here.
bool knownType(int deviceType)
{
    return deviceType >= 0 && deviceType < Family::DeviceTypeCount;
}

} // namespace

QStringList parameterLabels()
{
    return {QStringLiteral("№"),
            QStringLiteral("№ рефл"),
            QStringLiteral("дир. рефл."),
            QStringLiteral("имя рефл."),
            QStringLiteral("масшт. (м)"),
            QStringLiteral("зонд. имп. (нс)"),
            QStringLiteral("усиление "),
            QStringLiteral("согласование"),
            QStringLiteral("осреднение"),
            QStringLiteral("сдвиг"),
            QStringLiteral("сохр. коэф. ук."),
            QStringLiteral("дата записи")};
}

QString captionFolder(const QString &caption)
{
    // Without "/DATA" the whole folder between the brackets: the caption's program title
    // is no folder.
    int at = caption.indexOf(QStringLiteral("/DATA"));
    // With neither "/DATA" nor "[", the caption comes back unchanged.
    if (at < 0) {
        at = caption.indexOf(QLatin1Char('['));
        if (at < 0)
            return caption;
        ++at;
    }
    // The 2 drops the closing " ]": for "Velmar 4.0   [C:/A ]", at is 14 and the size 20, leaving
    // the 4 characters "C:/A". The clamp matters because mid() reads a length of -1 as "to the
    // end".
    return caption.mid(at, qMax(0, int(caption.size()) - 2 - at));
}

Place currentPlace(const QString &caption, const QString &memo)
{
    return {captionFolder(caption), memo};
}

Place comparisonPlace(const QString &memo)
{
    // Without "/", cut is -1, so left(0) is empty and mid(0) is the whole memo.
    const int cut = memo.lastIndexOf(QLatin1Char('/'));
    return {memo.left(cut + 1), memo.mid(cut + 1)};
}

QStringList parameterColumn(int number, const Place &place, const FieldText &field)
{
    // These four lines plus the eight looked up below match the twelve parameter labels.
    QStringList lines{QString::number(number), field(Master::BankNum), place.folder, place.name};
    for (const QString &name : {Master::Scale, Master::Dlit, Master::Ampl, Master::Soglas, Master::Nakopl,
                                Master::Sdvig, Master::Speed, Master::Date})
        lines << field(name);
    return lines;
}

QStringList readingLabels()
{
    return {QStringLiteral("КУ"), QStringLiteral("лупа"),      QStringLiteral("разрешение"),
            QStringLiteral("начало микроплана"), QString(), QStringLiteral("К1"),
            QStringLiteral("К2"), QStringLiteral("L")};
}

QStringList readings(const ReadingInput &input)
{
    QStringList lines{input.ku, input.zoom};
    // Without a type there is no resolution; its line stays, blank, so that the
    // readings below keep standing beside their labels.
    lines << (knownType(input.deviceType)
                  ? metres((input.axisUpper - input.axisLower) / Family::PointsPerScreen(input.deviceType))
                  : QString());
    // The single space stands beside the blank fifth label. The boxes' texts are not parsed, so an
    // empty one prints as the bare unit.
    lines << metres(input.axisLower) << QStringLiteral(" ") << input.k1 + kMetres << input.k2 + kMetres
          << input.length + kMetres;
    return lines;
}

QString instrumentTitle(int deviceType)
{
    return QStringLiteral("Рефлектометр импульсный ")
        + (knownType(deviceType) ? Family::TypeName(deviceType) : QStringLiteral("Varnel   v.4"));
}

} // namespace Report
