/*
 * Runs a name search over the master list: edits and Enter both end in findFrom, which looks names
 * up by row number, moves the list only once a match is known, and leaves the box's colour to
 * showMissed.
 */
#include "TraceSearchBox.h"
#include "Dataset.h"
#include "Dmodule.h"
#include "NameSearch.h"
#include "Columns.h"

#include <QApplication>
#include <QKeyEvent>

TraceSearchBox::TraceSearchBox(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("Edit_search"));
    setPlaceholderText(QStringLiteral("поиск по имени рефлектограммы"));
    setToolTip(QStringLiteral("Поиск по имени: Enter - следующая"));
    setStatusTip(toolTip());
    setClearButtonEnabled(true);
    // textEdited, unlike textChanged, stays silent when code calls setText, so only the user's
    // edits search.
    connect(this, &QLineEdit::textEdited, this, [this] { findFrom(0); });
    // Starting one past the current row keeps Enter from finding it again at once: on row 4 the
    // search begins at 5.
    connect(this, &QLineEdit::returnPressed, this, [this] { findFrom(DataModule1->t_master.recNo() + 1); });
}

void TraceSearchBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit closeRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TraceSearchBox::findFrom(int from)
{
    Dataset &list = DataModule1->t_master;
    // A closed list or empty text is no miss, so an earlier red is cleared.
    if (!list.active() || text().isEmpty()) {
        showMissed(false);
        return false;
    }
    const int memo = list.fieldIndex(Columns::Master::Memo);
    const int row = Search::FindName(list.recordCount(), [&](int r) { return list.textAt(r, memo); }, text(), from);
    showMissed(row < 0);
    if (row < 0)
        return false;
    // A move as the list's own navigator makes it: the list's rules follow it.
    if (row != list.recNo())
        list.gotoBookmark(list.bookmarkAt(row));
    return true;
}

void TraceSearchBox::showMissed(bool missed)
{
    m_missed = missed;
    QPalette colours = palette();
    // The normal colour comes from the application's palette, since the box's own may still hold
    // the red.
    colours.setColor(QPalette::Base, missed ? QColor(255, 200, 200) : QApplication::palette().color(QPalette::Base));
    setPalette(colours);
}
