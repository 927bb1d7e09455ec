// The main window's trace lists: the traces of the selected type and the comparison
// set, with their buttons and navigators.

#include "TraceListPanels.h"
#include "Application.h"
#include "DbGrid.h"
#include "DbNavigator.h"
#include "DisplayState.h"
#include "Dmodule.h"
#include "FamilyTables.h"
#include "Frm_edtfld.h"
#include "ListBars.h"
#include "Messages.h"
#include "QuietWalk.h"
#include "ToolButton.h"
#include "Columns.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

using namespace Columns;

namespace {

// The trace lists show every column but the flags and the samples.
QVector<DbGrid::Column> traceColumns(const QStringList &captions, const QList<int> &widths)
{
    // The order here fixes what the callers' captions and widths mean, since the three lists are
    // joined by index: in the comparison list i = 3 gives Memo, the name caption and width 212.
    // There are twelve fields, so a list may pass at most twelve captions, and a width for each.
    const QStringList fields{Master::Picture, Master::RecId, Master::BankNum, Master::Memo,
                             Master::Scale,   Master::Dlit,  Master::Ampl,    Master::Nakopl,
                             Master::Soglas,  Master::Speed, Master::Date,    Master::Sdvig};
    QVector<DbGrid::Column> columns;
    for (int i = 0; i < captions.size(); ++i)
        columns.append({fields[i], captions[i], widths[i], true});
    for (const QString &hidden : {Master::ZoomL, Master::Points, Master::DeviceType})
        columns.append({hidden, QString(), 0, false});
    return columns;
}

// A trace list: its grid above a button bar that the caller fills.
struct ListPanel {
    QWidget *panel;
    DbGrid *grid;
    QWidget *bar;
};

// The panel is made without a parent and owns the grid and the bar. The grid takes all the spare
// height (stretch 1), the bar only its own.
ListPanel traceListPanel(const QString &panelName, const QString &gridName, const QString &hint,
                         const QStringList &captions, const QList<int> &widths)
{
    auto *panel = new QWidget;
    panel->setObjectName(panelName);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *grid = new DbGrid(panel);
    grid->setObjectName(gridName);
    grid->setHint(hint);
    grid->setColumns(traceColumns(captions, widths));
    layout->addWidget(grid, 1);
    QWidget *bar = buttonBar(panel);
    layout->addWidget(bar);
    return {panel, grid, bar};
}

} // namespace

// Only an instrument that magnifies itself stores the factor with a trace.
bool zoomFromRecord(int deviceType)
{
    // When this is false, the callers leave the zoom on screen as it is and take none from the
    // record.
    return Family::ZoomOf(deviceType) == Family::Zoom::Instrument;
}

// The control pointers have no value until these two calls have run, so nothing may use them
// earlier. The display state is kept by reference and must outlive this object.
TraceListPanels::TraceListPanels(DisplayState &display, QObject *parent) : QObject(parent), m_display(display)
{
    buildComparisonPanel();
    buildMasterPanel();
}

// Has to run before the lists are used: the click, key and colour methods go through m_data
// without testing it. Only the address is kept, so the data module must outlive the lists' use.
void TraceListPanels::setDataModule(TDataModule1 &data)
{
    m_data = &data;
    DBGridEh1->setDataSource(&data.ds_master);
    DBNavigator1->setDataSource(&data.ds_master);
    DBGridEh2->setDataSource(&data.ds_picture);
    DBNavigator2->setDataSource(&data.ds_picture);
}

void TraceListPanels::buildComparisonPanel()
{
    const ListPanel list = traceListPanel(QStringLiteral("Panel_picture"), QStringLiteral("DBGridEh2"),
                                          QStringLiteral("список рефлектограмм для сравнения"),
                                          {"  ", "  № ", " № рефл. ", "                 имя рефлектограммы", "  масш.",
                                           "  имп.", "  усил.", " осредн.", "  согл.", "   К.У.", "   дата записи",
                                           "  сдвиг"},
                                          {19, 36, 52, 212, 47, 40, 44, 46, 45, 37, 105, 58});
    Panel_picture = list.panel;
    Panel_picture->setFixedHeight(105);
    DBGridEh2 = list.grid;
    DBGridEh2->setRowSelect(false);
    SpeedButton_del_ref_picture = listButton(QStringLiteral("SpeedButton_del_ref_picture"),
                                             QStringLiteral("Удалить рефлектограмму из списка сравнения"),
                                             QStringLiteral("delete_trace.bmp"), 92, list.bar);
    DBNavigator2 = navigator(QStringLiteral("DBNavigator2"), QString(),
                             DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last,
                             {"Первая рефлектограмма", "Предыдущая рефлектограмма", "Следующая рефлектограмма",
                              "Последняя рефлектограмма"},
                             list.bar);
    // The cast relies on buttonBar giving the bar a horizontal layout. The stretch comes after the
    // buttons and navigator, so they stay together at the left.
    static_cast<QHBoxLayout *>(list.bar->layout())->addStretch();

    connect(DBGridEh2, &DbGrid::keyDown, this, [this](int key) { DBGridEh2KeyDown(key); });
    connect(DBGridEh2, &DbGrid::mouseDown, this, &TraceListPanels::DBGridEh2MouseDown);
    // The column name is dropped: a row's colour does not depend on the column.
    DBGridEh2->setCellColours([this](int row, const QString &, bool selected, QColor &background, QColor &text) {
        DBGridEh2DrawColumnCell(row, selected, background, text);
    });
    connect(SpeedButton_del_ref_picture, &QToolButton::clicked, this, reporting([this] { SpeedButton_del_ref_pictureClick(); }));
}

void TraceListPanels::buildMasterPanel()
{
    const ListPanel list = traceListPanel(QStringLiteral("Panel_master_table"), QStringLiteral("DBGridEh1"),
                                          QStringLiteral("список рефлектограмм в БД"),
                                          {"  ", "  №", "  № рефл.", "                  имя рефлектограммы", "  масш. ",
                                           "  имп.", "   усил.", " осредн.", "   согл.", "   К.У.", "     дата записи",
                                           "  сдвиг"},
                                          {18, 35, 53, 212, 50, 43, 43, 49, 45, 37, 107, 49});
    Panel_master_table = list.panel;
    DBGridEh1 = list.grid;
    // keepListRows works on both the panel and the grid, so it comes after the two assignments
    // above.
    keepListRows();
    QPalette silver = DBGridEh1->palette(); // rows other than the selected one
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    DBGridEh1->setPalette(silver);
    SpeedButton_inc_ref_master = listButton(QStringLiteral("SpeedButton_inc_ref_master"),
                                            QStringLiteral("Добавить в сравнение"), QStringLiteral("add_compare.bmp"),
                                            92, list.bar);
    SpeedButton_del_ref_master = listButton(QStringLiteral("SpeedButton_del_ref_master"),
                                            QStringLiteral("Удалить рефлектограмму из БД"),
                                            QStringLiteral("delete_trace.bmp"), 92, list.bar);
    DBNavigator1 = navigator(QStringLiteral("DBNavigator1"), QStringLiteral("навигация по списку рефлектограмм в БД"),
                             DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last,
                             {"Первая рефлектограмма в БД", "Предыдущая рефлектограмма в БД",
                              "Следующая рефлектограмма в БД", "Последняя рефлектограмма в БД"},
                             list.bar);
    static_cast<QHBoxLayout *>(list.bar->layout())->addStretch();

    connect(DBGridEh1, &DbGrid::doubleClicked, this, &TraceListPanels::DBGridEh1DblClick);
    connect(DBGridEh1, &DbGrid::keyDown, this, [this](int key) { DBGridEh1KeyDown(key); });
    connect(DBGridEh1, &DbGrid::mouseDown, this, &TraceListPanels::DBGridEh1MouseDown);
    // The selected flag is dropped too: the green row is the one the dataset stands on, whatever
    // the grid has selected.
    DBGridEh1->setCellColours([this](int row, const QString &, bool, QColor &background, QColor &text) {
        DBGridEh1DrawColumnCell(row, background, text);
    });
    connect(SpeedButton_inc_ref_master, &QToolButton::clicked, this, reporting([this] { SpeedButton_inc_ref_masterClick(); }));
    connect(SpeedButton_del_ref_master, &QToolButton::clicked, this, reporting([this] { SpeedButton_del_ref_masterClick(); }));
}

// This and setBoxAboveList each store one flag and work out the sizes again from both, so they may
// be called in either order.
void TraceListPanels::fitScreen(bool roomy)
{
    m_roomy = roomy;
    keepListRows();
}

void TraceListPanels::setBoxAboveList(bool shown)
{
    m_boxAboveList = shown;
    keepListRows();
}

void TraceListPanels::keepListRows()
{
    // With room on the screen the panel keeps its height down to 85 pixels, as the
    // user drags it; on a smaller screen it shrinks with the window, but its list
    // keeps four rows, and so it does below a box that takes its panel's room.
    Panel_master_table->setMinimumSize(m_roomy ? QSize(790, 85) : QSize(0, 0));
    // With room and no box the list is held to 0 rows and the 85 pixels alone set the limit. With
    // room and a box both the 790 by 85 minimum and the four rows hold; without room, only the
    // four rows.
    DBGridEh1->keepRowsShown(m_roomy && !m_boxAboveList ? 0 : 4);
}

// Reached both by a click in the comparison list and by the data module's comparisonRowChanged.
// The current list is set before the redraw because plotVarnel takes its window from the current
// row of that list.
void TraceListPanels::showComparisonRow(const TraceRowValues &values)
{
    m_display.currentList = 2;
    m_handlers.showShift(values.shift);
    if (zoomFromRecord(m_display.deviceType)) {
        m_handlers.showZoom(values.zoom);
        m_handlers.redraw(1); // no scale update: the set of traces is the same
    }
}

void TraceListPanels::DBGridEh1DblClick()
{
    // Modal: the call returns once the editor is closed.
    frmEdtFld->exec();
}

void TraceListPanels::DBGridEh1KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        m_data->deleteCurrentRow(m_data->t_master);
    else if (key == Qt::Key_F2) // the name editor, as a double click opens it
        DBGridEh1DblClick();
}

// An empty database list still becomes the current one, but the shift and zoom on show stay, as
// there is no row to take them from. Otherwise the shift is shown for every family, the zoom and
// the redraw only where the record holds the factor.
void TraceListPanels::DBGridEh1MouseDown()
{
    m_display.currentList = 1;
    TDataModule1 &dm = *m_data;
    if (dm.MasterCount <= 0)
        return;
    const TraceRowValues values = RowValuesOf(dm.t_master);
    m_handlers.showShift(values.shift);
    if (!zoomFromRecord(m_display.deviceType))
        return;
    m_handlers.showZoom(values.zoom);
    m_handlers.redraw(1);
}

void TraceListPanels::DBGridEh1DrawColumnCell(int row, QColor &background, QColor &text)
{
    if (row == m_data->t_master.recNo()) {
        background = QColor(0, 255, 0);
        text = Qt::black;
    }
}

// Deleting the second of three rows leaves positions 1 and 3, which the renumbering makes 1 and 2
// with shifts 0 and 5. It comes before the redraw so that the charts draw the new shifts. An
// emptied set has nothing to renumber.
void TraceListPanels::DBGridEh2KeyDown(int key)
{
    TDataModule1 &dm = *m_data;
    if (key == Qt::Key_Delete)
        dm.deleteCurrentRow(dm.t_picture);
    // Any key renumbers: positions 1, 2, 3 and shifts 0, 5, 10 in row order.
    if (!dm.t_picture.isEmpty())
        dm.RenumberComparison(dm.t_picture);
    // Done for an emptied set as well: the redraw is what hides the chart groups that no longer
    // have a row.
    m_handlers.updateScaleLimits();
    m_handlers.redraw(1);
}

// The list becomes current even when it is empty; showComparisonRow sets the same value again
// because it also runs without a click.
void TraceListPanels::DBGridEh2MouseDown()
{
    m_display.currentList = 2;
    const Dataset &picture = m_data->t_picture;
    if (!picture.isEmpty())
        showComparisonRow(RowValuesOf(picture));
}

// The position is read by row index, so painting does not move the dataset's current row.
void TraceListPanels::DBGridEh2DrawColumnCell(int row, bool selected, QColor &background, QColor &text)
{
    if (selected)
        return; // the highlight colours stay
    // The colour of a row is that of its position's series on the charts.
    const QVariant position = m_data->t_picture.valueAt(row, 0);
    // A position that is null or not a number converts to 0 and, like one above 3, leaves the
    // grid's own colours.
    switch (position.toInt()) {
    case 1: background = QColor(0, 255, 255); text = Qt::black; break;
    case 2: background = QColor(255, 0, 255); text = Qt::white; break;
    case 3: background = QColor(255, 128, 0); text = Qt::white; break;
    default: break;
    }
}

// Adds the marked rows of the database list to the comparison set. It asks for no redraw itself;
// attachDataModule ties one to the data module's comparisonExtended signal.
void TraceListPanels::SpeedButton_inc_ref_masterClick()
{
    TDataModule1 &dm = *m_data;
    Dataset &traces = dm.t_master;
    QString refusal;
    try {
        // ComparisonFull leaves the walk at the first marked row that does not fit, so the marked
        // rows after it are not tried. It is caught outside the walk, and the text is kept until
        // the list is restored.
        WalkQuietly(traces, dm.MasterCount, [&dm](Dataset &row) {
            if (row.asBoolean(Master::Picture))
                dm.AddToComparison(row, dm.t_picture);
        });
    } catch (const ComparisonFull &full) {
        refusal = QString::fromStdString(full.what());
    }
    // Shown once the list is back on its row and shows its rows again: a suspended
    // list would stand blank behind the message.
    if (!refusal.isEmpty())
        Messages::information(refusal);
}

// Works on the marked rows, while the Delete key takes the current row. No handler is called here,
// unlike in the comparison list's deletion.
void TraceListPanels::SpeedButton_del_ref_masterClick()
{
    m_data->DeleteMarked(m_data->t_master);
}

// The same steps as after a key in the comparison list, in the same order, but for the marked rows
// instead of the current one.
void TraceListPanels::SpeedButton_del_ref_pictureClick()
{
    TDataModule1 &dm = *m_data;
    dm.DeleteMarked(dm.t_picture);
    if (!dm.t_picture.isEmpty())
        dm.RenumberComparison(dm.t_picture);
    m_handlers.updateScaleLimits();
    m_handlers.redraw(1);
}
