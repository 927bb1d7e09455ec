/*
 * Builds a strip of tool buttons that move through the dataset behind a data source and add or
 * delete its rows. The constructor creates every button once, stored by the bit position of its
 * flag, and later calls only show, hide, name or enable them. A click runs press, which calls the
 * dataset and leaves the buttons alone. They change when the data source signals back, and
 * updateButtons then works out afresh which of them can act.
 */
#include "DbNavigator.h"
#include "Application.h"
#include "DataSource.h"
#include "Dataset.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// The order here is the order on screen, left to right.
constexpr std::array<DbNavigator::Button, 6> allButtons{DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                                        DbNavigator::Last,  DbNavigator::Insert, DbNavigator::Delete};

// The flag's bit position is its index in m_buttons, so a flag of value 8 gives slot 3. Exactly
// one bit must be set: 0 would give 32, and a combination the slot of its lowest bit.
int slotOf(DbNavigator::Button button)
{
    return qCountTrailingZeroBits(uint(button));
}

// Drawn rather than loaded, so the navigator needs no picture files; the disabled
// look comes from the icon itself.
QIcon glyph(DbNavigator::Button button, const QColor &colour)
{
    const int s = 12;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const QPolygonF left{{8.5, 2}, {8.5, 10}, {3.5, 6}};
    const QPolygonF right{{3.5, 2}, {3.5, 10}, {8.5, 6}};
    switch (button) {
    case DbNavigator::First:
        p.drawRect(QRectF(1.5, 2, 1.5, 8));
        // Shifted by 1, the tip stands at 4.5, which leaves a gap of 1.5 after the bar ending at
        // 3. Last mirrors this on the right.
        p.drawPolygon(left.translated(1, 0));
        break;
    case DbNavigator::Prior:
        p.drawPolygon(left);
        break;
    case DbNavigator::Next:
        p.drawPolygon(right);
        break;
    case DbNavigator::Last:
        p.drawRect(QRectF(9, 2, 1.5, 8));
        p.drawPolygon(right.translated(-1, 0));
        break;
    case DbNavigator::Insert:
        p.drawRect(QRectF(5, 1.5, 2, 9));
        p.drawRect(QRectF(1.5, 5, 9, 2));
        break;
    case DbNavigator::Delete:
        p.drawRect(QRectF(1.5, 5, 9, 2));
        break;
    }
    return QIcon(pixmap);
}

// What a screen reader says of a button the owner gave no hint.
QString defaultName(DbNavigator::Button button)
{
    switch (button) {
    case DbNavigator::First: return QStringLiteral("Первая запись");
    case DbNavigator::Prior: return QStringLiteral("Предыдущая запись");
    case DbNavigator::Next: return QStringLiteral("Следующая запись");
    case DbNavigator::Last: return QStringLiteral("Последняя запись");
    case DbNavigator::Insert: return QStringLiteral("Добавить запись");
    case DbNavigator::Delete: return QStringLiteral("Удалить запись");
    }
    return {};
}

} // namespace

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QColor colour = palette().color(QPalette::ButtonText);
    for (Button b : allButtons) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        // Taking the focus on a click closes an open cell editor, which stores what
        // was typed before the button moves the dataset. Tab reaches it too.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setIcon(glyph(b, colour));
        button->setAccessibleName(defaultName(b));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The button is captured by value, since the loop variable is gone by the time of a click.
        connect(button, &QToolButton::clicked, this, reporting([this, b] { press(b); }));
        layout->addWidget(button);
        m_buttons[slotOf(b)] = button;
    }
    // Both calls go through every slot of m_buttons, so they must follow the loop that fills it.
    // Insert and Delete stay hidden until the owner asks for them.
    setVisibleButtons(First | Prior | Next | Last);
    updateButtons();
}

void DbNavigator::setDataSource(DataSource *source)
{
    // Without this a replaced source would go on driving the buttons, and setting the same source
    // twice would connect it twice.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &DataSource::dataChanged, this, [this](int field) {
            // A field number of 0 or more means one value was assigned, which moves no row and
            // leaves the buttons as they were.
            if (field < 0)
                updateButtons();
        });
        connect(source, &DataSource::stateChanged, this, &DbNavigator::updateButtons);
    }
    // Needed for a null source too: it disables every button.
    updateButtons();
}

void DbNavigator::setVisibleButtons(Buttons buttons)
{
    // Hidden buttons are still enabled and disabled with the rest, so one shown later is already
    // right.
    for (Button b : allButtons)
        m_buttons[slotOf(b)]->setVisible(buttons.testFlag(b));
}

void DbNavigator::setHint(const QString &hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

void DbNavigator::setButtonHints(const QStringList &hints)
{
    // Hints go by slot, not by which buttons are visible. With two hints, slots 0 and 1 change and
    // the others keep their default names; hints beyond the last slot are ignored.
    for (qsizetype slot = 0; slot < hints.size() && slot < qsizetype(m_buttons.size()); ++slot) {
        m_buttons[slot]->setToolTip(hints[slot]);
        m_buttons[slot]->setStatusTip(hints[slot]);
        m_buttons[slot]->setAccessibleName(hints[slot]); // the buttons show only a glyph
    }
}

QToolButton *DbNavigator::button(Button button) const
{
    return m_buttons[slotOf(button)];
}

// Errors go on to the caller; a click reports them in the exception box.
void DbNavigator::press(Button button)
{
    Dataset *d = m_source ? m_source->dataSet() : nullptr;
    if (!d)
        return;
    switch (button) {
    case First:
        d->first();
        break;
    case Prior:
        d->prior();
        break;
    case Next:
        d->next();
        break;
    case Last:
        d->last();
        break;
    case Insert:
        d->append();
        break;
    case Delete:
        d->remove();
        break;
    }
}

// Called only when the data source tells of a change, never while its updates are suspended.
void DbNavigator::updateButtons()
{
    const Dataset *d = m_source ? m_source->dataSet() : nullptr;
    const bool active = d && d->active();
    // Each test rests on the one before, so the position is read only from an open dataset that
    // has rows.
    const bool rows = active && !d->isEmpty();
    const bool notFirst = rows && d->recNo() > 0;
    // Rows count from 0: with 5 rows, row 4 turns Next and Last off. A single row turns off all
    // four moves but leaves Delete on, and an open, empty dataset leaves only Insert.
    const bool notLast = rows && d->recNo() < d->recordCount() - 1;
    button(First)->setEnabled(notFirst);
    button(Prior)->setEnabled(notFirst);
    button(Next)->setEnabled(notLast);
    button(Last)->setEnabled(notLast);
    button(Insert)->setEnabled(active);
    button(Delete)->setEnabled(rows);
}
