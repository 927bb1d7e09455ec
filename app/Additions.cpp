#include "Additions.h"
#include "Chart.h"
#include "ChartCursorInput.h"
#include "DbGrid.h"
#include "DifferenceTrace.h"
#include "EventsPanel.h"
#include "EventsView.h"
#include "ExportCommands.h"
#include "TraceListPanels.h"
#include "TraceSearchBox.h"
#include "Velmar21.h"
#include "Vlm_printer.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QSplitter>

#include <algorithm>

namespace {

QAction *newAction(QObject *owner, const QString &caption, const char *name)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

void installAdditions(TForm1 &form)
{
    // The events table beside the database list, in a splitter of its own in the
    // list's panel, so that the user gives either the width they need.
    QWidget *eventsListPanel = form.m_lists->databasePanel();
    auto *panel = new EventsPanel;
    auto *events = new EventsView(form, *panel);
    panel->hide();
    if (auto *layout = qobject_cast<QBoxLayout *>(eventsListPanel->layout())) {
        QWidget *grid = form.m_lists->databaseGrid();
        const int at = layout->indexOf(grid);
        auto *side = new QSplitter(Qt::Horizontal, eventsListPanel);
        side->setObjectName(QStringLiteral("eventsSplitter"));
        side->setChildrenCollapsible(false);
        layout->insertWidget(at, side, 1);
        side->addWidget(grid);
        side->addWidget(panel);
        side->setStretchFactor(0, 1);
        side->setStretchFactor(1, 0);
        // The table widens for columns it did not show, leaving the list two fifths.
        QObject::connect(panel, &EventsPanel::widthWanted, side, [side](int wanted) {
            const QList<int> sizes = side->sizes();
            const int total = sizes.value(0) + sizes.value(1);
            const int width = std::min(wanted, total * 3 / 5);
            if (width > sizes.value(1))
                side->setSizes({total - width, width});
        });
    }
    // The report prints the table while the window shows it.
    QObject::connect(&form, &TForm1::reportFilled, events, [events] {
        if (const Events::ShownTable *table = events->shownTable())
            form_print->content.events = *table;
    });
    // File menu: after "Импорт...", before the separator above "Выход".
    if (QMenu *file = menuOf(form.mnImport)) {
        const QList<QAction *> actions = file->actions();
        const qsizetype at = actions.indexOf(form.mnImport) + 1;
        QAction *before = at < actions.size() ? actions[at] : nullptr;
        QAction *csv = newAction(&form, QStringLiteral("Экспорт в CSV..."), "mnExportCsv");
        QAction *pdf = newAction(&form, QStringLiteral("Сохранить отчёт в PDF..."), "mnSavePdf");
        file->insertAction(before, csv);
        file->insertAction(before, pdf);
        QObject::connect(csv, &QAction::triggered, &form, [&form, events] { exportTracesCsv(form, events->shownTable()); });
        QObject::connect(pdf, &QAction::triggered, &form, [&form] { saveReportPdf(form); });
        // Both write what the work area shows: with it, they are enabled and disabled.
        QObject::connect(form.mnPrint, &QAction::enabledChanged, csv, &QAction::setEnabled);
        QObject::connect(form.mnPrint, &QAction::enabledChanged, pdf, &QAction::setEnabled);
        csv->setEnabled(form.mnPrint->isEnabled());
        pdf->setEnabled(form.mnPrint->isEnabled());
    }

    auto *difference = new DifferenceTrace(form);
    if (QMenu *view = menuOf(form.mnScreen)) {
        QAction *toggle = newAction(&form, QStringLiteral("Разность с рефлектограммой 1"), "mnDifference");
        toggle->setCheckable(true);
        view->addAction(toggle);
        QObject::connect(toggle, &QAction::toggled, difference, &DifferenceTrace::setShown);
    }

    new ChartCursorInput(form);

    // The search box sits above the database list, in the list's own panel; it is
    // shown only while the user asks for it, so the list keeps its rows otherwise.
    QWidget *listPanel = form.m_lists->databasePanel();
    auto *search = new TraceSearchBox(listPanel);
    search->hide();
    if (auto *layout = qobject_cast<QBoxLayout *>(listPanel->layout()))
        layout->insertWidget(0, search);
    // Tab reaches the box, where shown, right before the list it searches.
    QWidget::setTabOrder(form.mainChart(), search);
    if (QMenu *view = menuOf(form.mnScreen)) {
        QAction *find = newAction(&form, QStringLiteral("Поиск рефлектограммы"), "mnSearch");
        find->setCheckable(true);
        find->setShortcut(QKeySequence::Find);
        view->addAction(find);
        QObject::connect(search, &TraceSearchBox::closeRequested, find, [find] { find->setChecked(false); });
        QObject::connect(find, &QAction::toggled, search, [&form, search](bool shown) {
            // The box's room comes from the charts: the list keeps its rows under it.
            form.m_lists->setBoxAboveList(shown);
            search->setVisible(shown);
            if (shown)
                search->setFocus();
            else
                form.m_lists->databaseGrid()->setFocus();
        });
    }
    // Last in the menu: the items above keep their places.
    if (QMenu *menu = menuOf(form.mnScreen)) {
        QAction *toggle = newAction(&form, QStringLiteral("События"), "mnEvents");
        toggle->setCheckable(true);
        toggle->setShortcut(QKeySequence(Qt::Key_F7));
        menu->addAction(toggle);
        QObject::connect(toggle, &QAction::toggled, events, &EventsView::setShown);
        form.keepSetting({QStringLiteral("Events"), QStringLiteral("False"),
                          [toggle](const QString &stored) { toggle->setChecked(stored == QLatin1String("True")); },
                          [events] { return events->isShown() ? QStringLiteral("True") : QStringLiteral("False"); }});
    }
}

