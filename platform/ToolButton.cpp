#include "ToolButton.h"

ToolButton::ToolButton(const QString &name, const QString &caption, const QString &hint, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(caption);
    setToolTip(hint);
    setStatusTip(hint);
    // A picture-only button is named by its hint's words.
    if (caption.isEmpty())
        setAccessibleName(hint);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Reached by Tab and pressed with Space; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}
