// The display modes: the drawing of the charts' lines and the device-type set-up of
// the main window.

#include "Dmodule.h"
#include "FamilyTables.h"
#include "ArrowButton.h"
#include "Chart.h"
#include "ToolButton.h"
#include "TraceCharts.h"
#include "TraceRedraw.h"
#include "Velmar21.h"

#include <QAction>
#include <QPushButton>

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
    mnConnect->setText(QStringLiteral("Связь..."));

    const int type = deviceType();
    const std::optional<Family::Kind> family = Family::FamilyOf(type);
    if (family) {
        const bool zoomOnScreen = *family != Family::Kind::Varnel;
        for (QWidget *zoomControl : {static_cast<QWidget *>(SpeedButton_zoom_dec),
                                     static_cast<QWidget *>(SpeedButton_zoom_inc), static_cast<QWidget *>(Button_zoom)})
            zoomControl->setEnabled(zoomOnScreen);
        if (zoomOnScreen)
            showZoom(QStringLiteral("1"));
        scaleMax = float(Family::DefaultScaleMax(type).value_or(scaleMax));
        // The trace series step the other way for the families that zoom on screen.
        m_redraw.setTraceStepsInverted(zoomOnScreen);
        if (*family == Family::Kind::Pelion) {
            btConnect->setText(QStringLiteral("Открыть РФГ"));
            mnConnect->setText(QStringLiteral("Открыть РФГ..."));
            btImport->setEnabled(false);
            mnImport->setEnabled(false);
            mnOptions->setEnabled(false);
        }
    }
    // Errors here (a database that does not open, a query without a type) are
    // ignored: the redraw below runs in every case.
    try {
        DataModule1->selectDeviceType(Family::TypeName(type));
        scaleMax = 60;
    } catch (const std::exception &) {
    }
    RedrawTraces(1);
}
