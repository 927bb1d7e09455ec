#pragma once
#include <QObject>
#include <functional>

class DbGrid;
class DbNavigator;
class QColor;
class QString;
class QWidget;
class TDataModule1;
class ToolButton;
struct DisplayState;
struct TraceRowValues;

// The main window's two trace lists, each a panel of its own: the comparison list
// ("Panel_picture", above the charts) and the database list ("Panel_master_table",
// below them), with their buttons and navigators. A click in a list makes it the
// current list of the display state; what that changes beyond the lists (the shift
// and zoom shown, the scale limits, a redraw) they ask of the window through the
// handlers they are given.
class TraceListPanels : public QObject
{
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(int mode)> redraw;             // RedrawTraces
        std::function<void()> updateScaleLimits;          // UpdateScaleLimits
        std::function<void(const QString &)> showShift;   // the shift box
        std::function<void(const QString &)> showZoom;    // showZoom
    };

    TraceListPanels(DisplayState &display, QObject *parent);
    void setHandlers(const Handlers &handlers) { m_handlers = handlers; }
    void setDataModule(TDataModule1 &data);

    QWidget *comparisonPanel() const { return Panel_picture; }
    QWidget *databasePanel() const { return Panel_master_table; }
    DbGrid *databaseGrid() const { return DBGridEh1; }
    DbGrid *comparisonGrid() const { return DBGridEh2; }

    // Whether the screen has room for the window's designed size.
    void fitScreen(bool roomy);
    // Whether a box stands above the database list, in its panel.
    void setBoxAboveList(bool shown);

    // The values of the comparison set's current row, as a click in it shows them.
    void showComparisonRow(const TraceRowValues &values);

    void DBGridEh1DblClick();
    void DBGridEh1KeyDown(int key);
    void DBGridEh1MouseDown();
    void DBGridEh1DrawColumnCell(int row, QColor &background, QColor &text);
    void DBGridEh2KeyDown(int key);
    void DBGridEh2MouseDown();
    void DBGridEh2DrawColumnCell(int row, bool selected, QColor &background, QColor &text);
    void SpeedButton_inc_ref_masterClick();
    void SpeedButton_del_ref_masterClick();
    void SpeedButton_del_ref_pictureClick();

private:
    void buildComparisonPanel();
    void buildMasterPanel();
    void keepListRows();

    DisplayState &m_display;
    Handlers m_handlers;
    TDataModule1 *m_data = nullptr;
    bool m_roomy = true;
    bool m_boxAboveList = false;

    // The controls, each with its member's name as its object name.
    QWidget *Panel_picture;
    DbGrid *DBGridEh2;
    DbNavigator *DBNavigator2;
    ToolButton *SpeedButton_del_ref_picture;
    QWidget *Panel_master_table;
    DbGrid *DBGridEh1;
    DbNavigator *DBNavigator1;
    ToolButton *SpeedButton_inc_ref_master;
    ToolButton *SpeedButton_del_ref_master;
};

// Only the Varnel instruments magnify themselves and store the factor with a trace.
bool zoomFromRecord(int deviceType);
