#include "ArrowButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

ArrowButton::ArrowButton(const QString &name, Qt::ArrowType arrow, const QString &hint, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(name);
    setArrowType(arrow);
    setAutoRaise(true);
    // A click leaves the focus where it was, as before; Tab reaches the button.
    setFocusPolicy(Qt::TabFocus);
    if (!hint.isEmpty()) {
        setToolTip(hint);
        setStatusTip(hint);
        setAccessibleName(hint); // an arrow says nothing to a screen reader
    }
}

void ArrowButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    emit mouseDown();
}

void ArrowButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    emit mouseUp();
}

namespace {

bool isStepKey(const QKeyEvent *event)
{
    const int key = event->key();
    return event->modifiers() == Qt::NoModifier
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
}

} // namespace

void ArrowButton::keyPressEvent(QKeyEvent *event)
{
    if (!isStepKey(event)) {
        QToolButton::keyPressEvent(event);
        return;
    }
    event->accept();
    emit keyStep();
}

void ArrowButton::keyReleaseEvent(QKeyEvent *event)
{
    if (isStepKey(event))
        event->accept(); // the press stepped already: no click on the release
    else
        QToolButton::keyReleaseEvent(event);
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}
