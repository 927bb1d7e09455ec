#pragma once
#include <QSize>
#include <functional>

class QWidget;

namespace ScreenFit {

// Bounds a window to the free area of the screen it is on, less its frame: its
// minimum size (a fixed window: its size) is `designed` where the screen has room
// for it and no more than that area where it has not; a window larger than the
// area is made smaller, and one that sticks out is moved back inside. A maximised
// or full-screen window is left to the window system.
// `roomy`, when given, hears whether the screen's free area holds `designed`.
using Roomy = std::function<void(bool roomy)>;
void FitToScreen(QWidget *window, QSize designed, bool fixed, const Roomy &roomy = {});

// Fits the window again whenever it comes on screen or moves to another screen.
void KeepOnScreen(QWidget *window, QSize designed, bool fixed, const Roomy &roomy = {});

} // namespace ScreenFit
