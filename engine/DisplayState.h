#pragma once
#include "NumberText.h"

#include <QString>

#include <cmath>
#include <optional>

// A number as a box shows it: the text and the number that text reads, read once
// when it is shown. A text that reads as no number fails when its number is asked
// for, with the reason its reading gives, as it would have failed at the box.
template <typename T, T (*Read)(const QString &)>
class ShownNumber
{
public:
    explicit ShownNumber(const QString &text) { show(text); }

    void show(const QString &text)
    {
        m_text = text;
        try {
            m_value = Read(text);
        } catch (const ConversionError &) {
            m_value.reset();
        }
    }
    const QString &text() const { return m_text; }
    T value() const { return m_value ? *m_value : Read(m_text); }

private:
    QString m_text;
    std::optional<T> m_value;
};

using ShownFloat = ShownNumber<double, NumberText::strToFloat>;
using ShownInt = ShownNumber<int, NumberText::strToInt>;

enum class ActiveCursor { K1, K2 };

// What the main window shows, held as shown: the velocity factor is the number its
// three-decimal text reads (1,5004 stored with a trace shows and is held as 1,500).
// The window's boxes write it as they change; the plotters, cursors, navigation and
// report read it.
struct DisplayState {
    ShownFloat velocityFactor{QStringLiteral("1,500")};
    ShownInt shift{QStringLiteral("0")};
    // A Varnel record may show its stored magnification, such as 12,5.
    ShownFloat zoom{QStringLiteral("1")};
    float zoomCenter = 0;
    float scaleMax = 60;
    int zoomMax = 1;
    int zoomMin = 1;
    ShownFloat readingK1{QStringLiteral("0")};
    ShownFloat readingK2{QStringLiteral("0")};
    QString distance = QStringLiteral("0");
    int posK1 = 0;
    int posK2 = 0;
    ActiveCursor activeCursor = ActiveCursor::K1;
    qint8 currentList = 1; // 1: the trace list, 2: the comparison list
    int deviceType = -1;   // index of the selected type, -1 while none is selected

    // The factor applied: the whole part of the one shown.
    int zoomFactor() const { return int(std::trunc(zoom.value())); }
};
