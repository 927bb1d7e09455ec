/*
 * Shows a table of events with the controls that choose what it holds, and reports the user's
 * actions as signals. A change of mode, line end or length emits choiceChanged; a listener can
 * read the new choice through mode, otherEnd and lengthText and hand back a table through
 * showTable. That method keeps the last table in order to tell a repeated fill from a new one, and
 * refills the grid with its signals blocked, so that rowChosen does not fire for the fill itself.
 */
#include "EventsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

EventsPanel::EventsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("eventsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(1);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("eventsMode"));
    // The order of the items matters: mode() reads index 1 as Changes and any other index as
    // Trace. Items are added before the signals are connected, so building the list reports no
    // choice.
    m_mode->addItem(QStringLiteral("События рефлектограммы"));
    m_mode->addItem(QStringLiteral("Что изменилось"));
    m_mode->setToolTip(QStringLiteral("События текущей рефлектограммы или её разности с рефлектограммой 1"));
    top->addWidget(m_mode);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("eventsCaption"));
    // The note is shown literally, so characters that look like markup stay visible.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    top->addWidget(m_caption, 1);
    layout->addLayout(top);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("eventsTable"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole rows selected one at a time, any selected cell is enough to identify the chosen
    // row.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setToolTip(QStringLiteral("Выбор строки ставит K1 в 0, а K2 в начало события"));
    m_grid->setAccessibleName(QStringLiteral("Таблица событий"));
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    m_otherEnd = new QCheckBox(QStringLiteral("Рефлектограмма 1 — с другого конца"), this);
    m_otherEnd->setObjectName(QStringLiteral("eventsOtherEnd"));
    bottom->addWidget(m_otherEnd);
    auto *lengthLabel = new QLabel(QStringLiteral("длина линии L, м"), this);
    bottom->addWidget(lengthLabel);
    m_length = new QLineEdit(this);
    m_length->setObjectName(QStringLiteral("eventsLength"));
    m_length->setMaximumWidth(70);
    lengthLabel->setBuddy(m_length);
    bottom->addWidget(m_length);
    bottom->addStretch();
    layout->addLayout(bottom);

    // Both ends read the trace's own events, not what changed.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this, lengthLabel] {
        const bool trace = mode() == Mode::Trace;
        for (QWidget *control : {static_cast<QWidget *>(m_otherEnd), static_cast<QWidget *>(lengthLabel),
                                 static_cast<QWidget *>(m_length)})
            control->setEnabled(trace);
    });
    // Connected after the handler above: slots run in the order of connection, so the controls are
    // already enabled or disabled when listeners hear of the new mode.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &EventsPanel::choiceChanged);
    connect(m_otherEnd, &QCheckBox::toggled, this, &EventsPanel::choiceChanged);
    // Fires on every edit, so lengthText() may return a half-typed or empty number.
    connect(m_length, &QLineEdit::textChanged, this, &EventsPanel::choiceChanged);
    // Clearing the selection also arrives here; it has no row to report, so nothing is emitted.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem *> selected = m_grid->selectedItems();
        if (!selected.isEmpty())
            emit rowChosen(selected.front()->row());
    });
}

EventsPanel::Mode EventsPanel::mode() const
{
    return m_mode->currentIndex() == 1 ? Mode::Changes : Mode::Trace;
}

bool EventsPanel::otherEnd() const
{
    // The box keeps its state while disabled, so this can be true in Changes mode as well; a
    // caller has to look at mode() too.
    return m_otherEnd->isChecked();
}

QString EventsPanel::lengthText() const
{
    return m_length->text();
}

void EventsPanel::showTable(const Events::ShownTable &table, const QString &note)
{
    // Set ahead of the comparison below, so a new note appears even when the rows are unchanged.
    m_caption->setText(note);
    // The same rows again (a redraw that changed nothing of them) keep the row chosen.
    if (table.headings == m_table.headings && table.rows == m_table.rows && m_grid->rowCount() == table.rows.size()) {
        // The copy is still renewed, since the comparison covers only the headings and the rows.
        m_table = table;
        return;
    }
    m_table = table;
    // Filled anew: no row selected nor current, so nothing is chosen by the fill
    // itself and the first key press starts at the first row.
    const QSignalBlocker quiet(m_grid);
    m_grid->selectionModel()->clear();
    m_grid->setColumnCount(int(table.headings.size()));
    m_grid->setHorizontalHeaderLabels(table.headings);
    m_grid->setRowCount(int(table.rows.size()));
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.headings.size(); ++c) {
            // A row shorter than the headings gives empty cells, and cells beyond the headings are
            // not shown. The grid takes ownership of each item and deletes the one it replaces.
            auto *item = new QTableWidgetItem(table.rows[r].value(c));
            if (table.numeric.value(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    m_grid->resizeColumnsToContents();
    m_grid->selectionModel()->clear();
    m_grid->viewport()->update();
    // The columns beyond the panel's width (those of both ends) are asked room for.
    const int shortOf = m_grid->horizontalHeader()->length() - m_grid->viewport()->width();
    // If the columns take 420 pixels, the viewport 300 and the panel 320, then 120 are lacking and
    // a width of 440 is requested. The blocker silences the grid alone, so this signal of the
    // panel still goes out. A hidden panel asks for nothing.
    if (isVisible() && shortOf > 0)
        emit widthWanted(width() + shortOf);
}
