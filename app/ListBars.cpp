/*
 * Builds the 25-pixel-high bars under the lists: buttonBar() makes an empty bar with a gapless
 * horizontal layout, and the other two functions append a picture button or a navigator to it, so
 * the order of calls is the order on screen.
 */
#include "ListBars.h"
#include "ProgramFiles.h"
#include "ToolButton.h"

#include <QHBoxLayout>
#include <QPixmap>

QWidget *buttonBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setFixedHeight(25);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return bar;
}

ToolButton *listButton(const QString &name, const QString &hint, const QString &picture, int width, QWidget *bar)
{
    auto *button = new ToolButton(name, QString(), hint, bar);
    button->setIcon(QPixmap(TheProgramFiles->file(picture)));
    button->setFixedSize(width, 25);
    // The bar must already have a layout, as one from buttonBar() does; layout() is null on a
    // plain widget.
    bar->layout()->addWidget(button);
    return button;
}

DbNavigator *navigator(const QString &name, const QString &hint, DbNavigator::Buttons buttons,
                       const QStringList &buttonHints, QWidget *bar)
{
    auto *nav = new DbNavigator(bar);
    nav->setObjectName(name);
    nav->setVisibleButtons(buttons);
    nav->setHint(hint);
    nav->setButtonHints(buttonHints);
    bar->layout()->addWidget(nav);
    return nav;
}
