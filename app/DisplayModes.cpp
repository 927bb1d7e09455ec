// The display modes: the drawing of the charts' lines and the device-type set-up of
// the main window.

#include "Dmodule.h"
#include "FamilyTables.h"
#include "NavigationColumn.h"
#include "Chart.h"
#include "ToolButton.h"
#include "TraceCharts.h"
#include "TraceRedraw.h"
#include "Velmar21.h"

#include <QAction>
#include <QMenu>

namespace {

// The link command's captions: the serial link, and the trace files of the file instrument.
const QString kLinkCaption = QStringLiteral("Связь...");
const QString kTraceFilesCaption = QStringLiteral("Открыть РФГ...");

} // namespace

void TraceRedraw::setStepDrawing(bool steps) const
{
    // Every series, cursor lines, frame and envelopes included.
    for (Chart *chart : {m_charts.overview[0], m_charts.overview[1], m_charts.main[0], m_charts.main[1]}) {
        applyStepDrawing(*chart, steps);
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TraceRedraw::setTraceStepsInverted(bool inverted) const
{
    for (int w = 0; w < 2; ++w)
        ::setTraceStepsInverted(*m_charts.main[w], *m_charts.overview[w], inverted);
}

void TForm1::chooseDeviceType(int type)
{
    ComboBox_type->setCurrentIndex(type);
    SetupDeviceType();
}

void TForm1::SetupDeviceType()
{
    btConnect->setText(QStringLiteral("Связь"));
    btImport->setEnabled(true);
    mnImport->setEnabled(true);
    mnOptions->setEnabled(true);
    mnConnect->setText(kLinkCaption);

    const int type = deviceType();
    if (const std::optional<Family::Zoom> zoom = Family::ZoomOf(type)) {
        const bool zoomOnScreen = *zoom == Family::Zoom::Screen;
        Panel2->setZoomEnabled(zoomOnScreen);
        if (zoomOnScreen)
            showZoom(QStringLiteral("1"));
        m_display.scaleMax = float(Family::DefaultScaleMax(type).value_or(m_display.scaleMax));
        // The trace series step the other way for the families that zoom on screen.
        m_redraw.setTraceStepsInverted(zoomOnScreen);
        if (Family::LinkModeOf(type) == Family::LinkMode::Files) {
            btConnect->setText(QStringLiteral("Открыть РФГ"));
            mnConnect->setText(kTraceFilesCaption);
            btImport->setEnabled(false);
            mnImport->setEnabled(false);
            mnOptions->setEnabled(false);
        }
    }
    // Errors here (a database that does not open, a query without a type) are
    // ignored: the redraw below runs in every case.
    try {
        DataModule1->selectDeviceType(Family::TypeName(type));
        m_display.scaleMax = 60;
    } catch (const std::exception &) {
    }
    RedrawTraces(1);
}

QString TForm1::emptyListHint() const
{
    const QMenu *device = menuOf(mnConnect);
    const QMenu *file = menuOf(mnImport);
    const auto command = [](const QMenu *menu, const QString &caption) {
        // The menu's title without the mark of its Alt key.
        return QStringLiteral("«%1» → «%2»").arg(menu ? QString(menu->title()).remove(QLatin1Char('&')) : QString(), caption);
    };
    const int type = deviceType();
    const std::optional<Family::LinkMode> link = Family::LinkModeOf(type);
    if (!link)
        return QStringLiteral("Выберите тип прибора в списке «Тип».");
    QString hint = QStringLiteral("В базе нет рефлектограмм типа «%1». Их можно получить:\n").arg(Family::TypeName(type));
    if (*link == Family::LinkMode::Files) {
        hint += QStringLiteral("• из файлов рефлектограмм (*.tdr) — %1;\n").arg(command(device, mnConnect->text()));
        hint += QStringLiteral("• из прибора или из базы ранних версий Velmar — выберите тип прибора, затем %1 или %2.")
                    .arg(command(device, kLinkCaption), command(file, mnImport->text()));
    } else {
        hint += QStringLiteral("• из прибора — %1;\n").arg(command(device, mnConnect->text()));
        hint += QStringLiteral("• из базы ранних версий Velmar — %1;\n").arg(command(file, mnImport->text()));
        hint += QStringLiteral("• из файлов рефлектограмм (*.tdr) — выберите тип «%1», затем %2.")
                    .arg(Family::TypeName(Family::TraceFileType), command(device, kTraceFilesCaption));
    }
    return hint;
}
