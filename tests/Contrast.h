#pragma once
#include <QColor>

#include <algorithm>
#include <cmath>

// The contrast ratio of two colours as the accessibility guidelines reckon it: from
// 1 (the same) to 21 (black on white). Text wants 4.5, a control's outline 3.
inline double RelativeLuminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

inline double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
