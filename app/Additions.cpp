#include "Additions.h"
#include "ChartCursorInput.h"
#include "DbGrid.h"
#include "DifferenceTrace.h"
#include "ExportCommands.h"
#include "TraceListPanels.h"
#include "TraceSearchBox.h"
#include "Velmar21.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>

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
    // File menu: after "Импорт...", before the separator above "Выход".
    if (QMenu *file = menuOf(form.mnImport)) {
        const QList<QAction *> actions = file->actions();
        const qsizetype at = actions.indexOf(form.mnImport) + 1;
        QAction *before = at < actions.size() ? actions[at] : nullptr;
        QAction *csv = newAction(&form, QStringLiteral("Экспорт в CSV..."), "mnExportCsv");
        QAction *pdf = newAction(&form, QStringLiteral("Сохранить отчёт в PDF..."), "mnSavePdf");
        file->insertAction(before, csv);
        file->insertAction(before, pdf);
        QObject::connect(csv, &QAction::triggered, &form, [&form] { exportTracesCsv(form); });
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
}
