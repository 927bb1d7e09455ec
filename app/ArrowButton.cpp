#include "ArrowButton.h"

#include <QMouseEvent>

ArrowButton::ArrowButton(const QString &name, Qt::ArrowType arrow, const QString &hint, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(name);
    setArrowType(arrow);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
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

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}
