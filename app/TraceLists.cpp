// The main window's lists wired to the data module: what it announces shown in the
// lists and the left column, and the lists' given names.

#include "DbGrid.h"
#include "Dmodule.h"
#include "Messages.h"
#include "NavigationColumn.h"
#include "NumberText.h"
#include "TraceListPanels.h"
#include "Velmar21.h"

#include <QAction>
#include <QLineEdit>

// The redraw object, the lists and the left column get the data module before its signals are
// connected, so the slots below find it in place when a signal arrives.
void TForm1::attachDataModule(TDataModule1 &dm)
{
    m_redraw.setDataModule(dm);
    m_lists->setDataModule(dm);
    Panel2->setDataModule(dm);

    connect(&dm, &TDataModule1::databasesOpened, this, &TForm1::showOpenedDatabases);
    connect(&dm, &TDataModule1::traceFolderShown, this, &TForm1::setDatabaseCaption);
    connect(&dm, &TDataModule1::traceCountChanged, this, [this](int count) { EnableWorkArea(count != 0); });
    // The move puts the zoom back to 1, because showTraceValues leaves it alone for a row whose
    // family stores no factor.
    connect(&dm, &TDataModule1::traceMoving, this, [this] { showZoom(QStringLiteral("1")); });
    connect(&dm, &TDataModule1::currentTraceChanged, this, [this](const TraceRowValues &values) {
        showTraceValues(values);
        UpdateScaleLimits();
        RedrawTraces(1);
    });
    connect(&dm, &TDataModule1::comparisonRowChanged, m_lists, &TraceListPanels::showComparisonRow);
    connect(&dm, &TDataModule1::comparisonChanged, this, [this](int rows) { m_lists->comparisonGrid()->setEnabled(rows >= 1); });
    connect(&dm, &TDataModule1::comparisonExtended, this, [this] { RedrawTraces(0); });
    // Only raises the limit: with scaleMax at 64, a probed 128 makes it 128 and a probed 32
    // changes nothing.
    connect(&dm, &TDataModule1::rangeProbed, this, [this](qint64 scale) {
        if (scale > m_display.scaleMax)
            m_display.scaleMax = float(scale);
    });
    connect(&dm, &TDataModule1::warning, this, [](const QString &text) { Messages::warning(text); });
    connect(&dm, &TDataModule1::deletionUndoChanged, mnUndoDelete, &QAction::setEnabled);
}

// The device type is set up before the values are shown, since showTraceValues asks deviceType()
// whether the record's zoom counts. The redraw comes last, after the scale limits.
void TForm1::showOpenedDatabases(const QString &traceFolder)
{
    setDatabaseCaption(traceFolder);
    SetupDeviceType();
    const TDataModule1 &dm = *DataModule1;
    showTraceValues(dm.MasterCount >= 1 ? RowValuesOf(dm.t_master) : TraceRowValues());
    UpdateScaleLimits();
    RedrawTraces(3);
}

// Without a row the current list stays as it was, and the zoom is shown whatever the family.
void TForm1::showTraceValues(const TraceRowValues &values)
{
    Panel2->velocityFactorBox()->setText(values.speed);
    if (values.hasRow)
        m_display.currentList = 1;
    Panel2->shiftBox()->setText(values.shift);
    // The Kostra and Pelion families magnify on screen: their records carry no zoom.
    if (!values.hasRow || zoomFromRecord(deviceType()))
        showZoom(values.zoom);
}

// Any current list other than 2 means the database list. When the data module returns false, the
// shift box and the charts are left as they are.
void TForm1::SetTraceShift(int value, int upper, int lower)
{
    TDataModule1 &dm = *DataModule1;
    if (!dm.SetTraceShift(m_display.currentList == 2 ? dm.t_picture : dm.t_master, value, upper, lower))
        return;
    Panel2->shiftBox()->setText(NumberText::intToStr(value));
    RedrawTraces(1);
}

// The comparison list's cell colours, handled by the lists.

void TForm1::DBGridEh2DrawColumnCell(int row, bool selected, QColor &background, QColor &text)
{
    m_lists->DBGridEh2DrawColumnCell(row, selected, background, text);
}
