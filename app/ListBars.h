#pragma once
#include "DbNavigator.h"

#include <QString>
#include <QStringList>

class QWidget;
class ToolButton;

// The button bars under the main window's lists: a bar, its picture buttons and
// its navigators, added from left to right.
QWidget *buttonBar(QWidget *parent);
ToolButton *listButton(const QString &name, const QString &hint, const QString &picture, int width, QWidget *bar);
DbNavigator *navigator(const QString &name, const QString &hint, DbNavigator::Buttons buttons,
                       const QStringList &buttonHints, QWidget *bar);
