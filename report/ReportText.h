#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The texts of the printed report, computed from plain values so that they do
// not depend on the windows they are read from.
namespace Report {

// The row labels of the parameter table, one per line.
QStringList parameterLabels();

// Lines 3 and 4 of a column: where the trace was read from and its name.
struct Place {
    QString folder;
    QString name;
};

// The current trace's folder is cut from the main window caption
// "Velmar 4.0   [<folder> ]": from the first "/DATA" to before the closing " ]";
// without "/DATA", the whole folder between "[" and " ]".
QString captionFolder(const QString &caption);
// The current trace: the caption's folder and its MEMO as it stands.
Place currentPlace(const QString &caption, const QString &memo);
// A comparison trace's MEMO carries its folder in front of the name: split at
// the last "/", which stays with the folder. Without "/" it is all name.
Place comparisonPlace(const QString &memo);

// The text form of a column of the row being printed, by column name.
using FieldText = std::function<QString(const QString &field)>;

// The twelve lines of one value column; `number` is the column's position from 1.
QStringList parameterColumn(int number, const Place &place, const FieldText &field);

// The reading labels, one per line.
QStringList readingLabels();

// What the readings are computed from: the value boxes of the main window and
// the visible range of the main chart's bottom axis.
struct ReadingInput {
    int deviceType = -1; // none selected
    QString ku;
    QString zoom;
    QString k1;
    QString k2;
    QString length;
    double axisLower = 0;
    double axisUpper = 0;
};

// The readings beside the labels. Without a device type the resolution line is
// blank, as there are no samples per screen to compute it from.
QStringList readings(const ReadingInput &input);

// The instrument title above the table.
QString instrumentTitle(int deviceType);

} // namespace Report
