#pragma once
#include <QToolButton>

// A flat tool button with a picture, its hint in the tool tip and the status bar,
// and a free integer Tag that the display toggles keep their flag in. Tab reaches it.
class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    ToolButton(const QString &name, const QString &caption, const QString &hint, QWidget *parent);
    int Tag = 0;
};
