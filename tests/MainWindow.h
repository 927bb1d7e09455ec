#pragma once
#include "Velmar21.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The main window keeps its controls to itself: tests and benchmarks find them by
// their object names, which are the names the program gives them.

// Whether an object of Form1's tree is part of the main window itself. The dialogs
// are children of the window too, but windows of their own, with controls named as
// the main window's are ("ComboBox_type", "btConnect"); menus are windows as well,
// popups of the main window.
inline bool inMainWindow(const QObject *object)
{
    for (const QObject *o = object; o && o != Form1; o = o->parent()) {
        const auto *widget = qobject_cast<const QWidget *>(o);
        if (widget && widget->isWindow() && widget->windowType() != Qt::Popup)
            return false;
    }
    return true;
}

// The main window's control, action or timer of that name, as a T. One that is
// missing, named twice or of another class ends the run with its name: a test
// would otherwise go on with a null pointer or the wrong control.
template <typename T>
T *mainChild(const QString &name)
{
    if (!Form1)
        qFatal("mainChild(\"%s\"): the main window does not exist", qPrintable(name));
    QList<QObject *> found;
    for (QObject *object : Form1->findChildren<QObject *>(name))
        if (inMainWindow(object))
            found.append(object);
    if (found.size() != 1)
        qFatal("mainChild(\"%s\"): the main window has %d objects of that name, not one", qPrintable(name),
               int(found.size()));
    // dynamic_cast: not every control's class declares Q_OBJECT itself (Chart).
    T *typed = dynamic_cast<T *>(found.front());
    if (!typed)
        qFatal("mainChild(\"%s\"): it is a %s", qPrintable(name), found.front()->metaObject()->className());
    return typed;
}
