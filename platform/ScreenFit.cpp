/*
 * Keeps a window within the free area of its screen. FitToScreen does one pass: it sets the size
 * limits, then shrinks and moves the window if needed. KeepOnScreen attaches a Keeper, which
 * repeats that pass with the same arguments on each show and screen change.
 */
#include "ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace ScreenFit {

namespace {

// The window's frame, once the window system has told it; until then none.
QSize frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    if (!handle)
        return {};
    const QMargins frame = handle->frameMargins();
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// Belongs to the window as its child, so it goes when the window goes; fit() relies on that parent
// being the window.
class Keeper : public QObject
{
public:
    Keeper(QWidget *window, QSize designed, bool fixed, Roomy roomy)
        : QObject(window), m_designed(designed), m_fixed(fixed), m_roomy(std::move(roomy))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show) {
            fit();
            // The frame is known only once the window is on screen.
            QTimer::singleShot(0, this, [this] { fit(); });
            // The native handle may not exist before the first show, so the connection waits for
            // it; the flag keeps later shows from connecting again.
            if (!m_screenFollowed && window->windowHandle()) {
                m_screenFollowed = true;
                connect(window->windowHandle(), &QWindow::screenChanged, this, [this] { fit(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

    void fit() { FitToScreen(static_cast<QWidget *>(parent()), m_designed, m_fixed, m_roomy); }

private:
    QSize m_designed;
    bool m_fixed;
    Roomy m_roomy;
    bool m_screenFollowed = false;
};

} // namespace

void FitToScreen(QWidget *window, QSize designed, bool fixed, const Roomy &roomy)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameOf(window);
    // An area of 1920x1040 and a frame of 4x30 leave 1916x1010. The floor of 1x1 keeps the size
    // valid on a tiny screen.
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize bounded = designed.boundedTo(room);
    // Maximised, as the program starts, a window has no frame.
    if (roomy)
        roomy(area.width() >= designed.width() && area.height() >= designed.height());
    if (fixed)
        window->setFixedSize(bounded);
    else
        window->setMinimumSize(bounded);
    if (window->isMaximized() || window->isFullScreen())
        return;
    // A fixed window has already taken its size from setFixedSize.
    if (!fixed && (window->width() > room.width() || window->height() > room.height()))
        window->resize(window->size().boundedTo(room));
    if (!window->isVisible())
        return;
    // Where the frame sticks out of the area, the window goes back inside it.
    const QRect outer(window->frameGeometry().topLeft(), window->size() + frame);
    QPoint place = outer.topLeft();
    // right() is the last pixel inside, hence the + 1. With an area from 0 to 1919, a window 800
    // wide at x = 1500 moves to 1920 - 800 = 1120. One wider than the area is put at its left
    // edge: the qMax keeps the upper bound from falling below the lower.
    place.setX(qBound(area.left(), place.x(), qMax(area.left(), area.right() + 1 - outer.width())));
    place.setY(qBound(area.top(), place.y(), qMax(area.top(), area.bottom() + 1 - outer.height())));
    if (place != outer.topLeft())
        window->move(place);
}

void KeepOnScreen(QWidget *window, QSize designed, bool fixed, const Roomy &roomy)
{
    (new Keeper(window, designed, fixed, roomy))->fit();
}

} // namespace ScreenFit
