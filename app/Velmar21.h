#pragma once
#include "PelionPlot.h"
#include "DisplayState.h"
#include "Plotting.h"
#include "TraceRedraw.h"
#include "TracePoints.h"

#include <QMainWindow>
#include <QVector>

#include <functional>

class Chart;
class ChartsPanel;
class NavigationColumn;
class QAction;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QScrollArea;
class QSplitter;
class QWidget;
class TDataModule1;
struct TraceRowValues;
class ToolButton;
class TraceListPanels;

// The main window: tool bar, menus, the work panel with the lists, the left column
// and the charts, each a panel of its own, and the display state they write and the
// redraw reads. It wires the panels to each other, listens to the data module and
// shows what that announces.
class TForm1 : public QMainWindow
{
    Q_OBJECT
    DisplayState m_display; // first: the redraw refers into it
    TraceRedraw m_redraw{m_display};

public:
    TForm1();
    ~TForm1() override;

    // Creation handler, run once at start-up before any database is open.
    void FormCreate();
    void LoadSettings();
    void SaveSettings();
    // A key of the window's settings section that something attached to the window
    // keeps: `load` gets its stored text (or the default) when the settings are
    // loaded, and `save` gives the text saved in the same save as the window's keys.
    struct KeptSetting {
        QString key;
        QString defaultValue;
        std::function<void(const QString &)> load;
        std::function<QString()> save;
    };
    void keepSetting(const KeptSetting &setting) { m_keptSettings.append(setting); }
    // Saves the settings where nobody may be there to answer a message (a logout, a
    // request to end): a failure goes to the error output.
    void saveSettingsUnattended();
    // Ends the program as closing the window does, without the exit question: the
    // system or the desktop asked for it.
    void endOnRequest();
    void EnableWorkArea(bool flag);
    // Window caption "Velmar 4.0   [<folder> ]".
    void setDatabaseCaption(const QString &folder);

    // The selected device type index, -1 when none is selected.
    int deviceType() const;

    // Commands.
    void btOpenClick();
    // "Архив на сервере...": the trace database on a PostgreSQL server.
    void mnOpenServerClick();
    // Has the data module open the chosen file as the trace database (its folder goes
    // into the caption) and redraws: the end of both open-database commands.
    void OpenTraceDatabase(const QString &file);
    // Fills the report from what the window shows and opens its preview.
    void btPrintClick();
    // Fills the report page from what the window shows, for the preview or a PDF file.
    void fillReport();
    void OpenDialogForm1FolderChange(const QString &pathText);
    void bConnectClick();
    // The old-version import: the import dialog on the transfer job's command list,
    // whose records the job stores when the dialog closes with OK.
    void btImportClick();
    void mnImportClick();
    void mnOptionsClick();
    void mnAboutClick();
    // Puts back the traces of the last deletion from the database list.
    void mnUndoDeleteClick();
    void ComboBox_typeChange();
    void btScreenClick();
    void btAproksClick();

    // The lists: the database list, the comparison list and the velocity-factor list.
    void attachDataModule(TDataModule1 &dm);
    void DBGridEh2DrawColumnCell(int row, bool selected, QColor &background, QColor &text);
    // Stores the shift of the current row of the active list, within [lower, upper],
    // shows it and redraws.
    void SetTraceShift(int value, int upper, int lower);

    // Engine operations.
    void SetupDeviceType();
    // Selects a device type in the type box, as the link windows do, and sets it up.
    void chooseDeviceType(int type);
    void RedrawTraces(int mode);
    void UpdateScaleLimits();
    void ProbeScaleMax();
    Plot::PlotGeometry PlotVarnel();
    Plot::PlotGeometry PlotKostra();
    Plot::PlotGeometry PlotPelion();
    // The report's charts join the redraw's chart set once the report window exists.
    void attachReportCharts(Chart *main, Chart *overview);
    const TraceRedraw &traceRedraw() const { return m_redraw; }
    TraceRedraw &traceRedraw() { return m_redraw; }
    // The two charts, for what attaches to them: the main chart and the overview above it.
    Chart *mainChart() const;
    Chart *overviewChart() const;

    // Cursors.
    void PositionsFromReadings(const Plot::PlotGeometry &geometry);
    void ReadingsFromPositions(const Plot::PlotGeometry &geometry);
    void MoveCursor(float range, int zoom, float centre, int &position, int series, int type, QLineEdit *box);
    void TDBChart1MouseMove(const QPoint &position);
    // Puts a cursor at a position as a button step does: clamped, line and readings redrawn.
    void placeCursor(bool k2, int position);

    // What the window shows, written through the left column's boxes and showZoom.
    // Its members are the shared fields (posK1, scaleMax, currentList, ...); tests
    // and benchmarks set and read them here.
    const DisplayState &displayState() const { return m_display; }
    DisplayState &displayState() { return m_display; }
    // Shows a magnification on Button_zoom, and holds it.
    void showZoom(const QString &text);

    // Makes K2 the active cursor, as a click on its label does.
    void Label_k2Click();
    // Whether K1 is the active cursor, as the display state holds it; the bold label
    // only shows it.
    bool K1Active() const;

    // Height of the bottom panel with the database list.
    int tableHeight() const;
    void setTableHeight(int height);

signals:
    // Every redraw and every recomputation of the scale limits, for what follows them.
    void tracesRedrawn(int mode);
    void scaleLimitsUpdated();
    // The report page's texts are filled, for what adds its own to the page.
    void reportFilled();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The additions put their commands into the window's menus and their search box
    // into the database list's panel (m_lists).
    friend void installAdditions(TForm1 &form);

    // The controls. Each carries its member's name as its object name, by which
    // whatever lies outside the window finds it.

    // Tool bar and menus.
    QWidget *Panel_znachki;
    ToolButton *btOpen;
    ToolButton *btPrint;
    ToolButton *btImport;
    ToolButton *btConnect;
    ToolButton *btAproks;
    ToolButton *btScreen;
    QLabel *Label_type;
    QComboBox *ComboBox_type;
    QAction *mnOpen;
    QAction *mnOpenServer;
    QAction *mnPrint;
    QAction *mnImport;
    QAction *mnExit;
    QAction *mnAproks;
    QAction *mnScreen;
    QAction *mnConnect;
    QAction *mnOptions;
    QAction *mnAbout;
    QAction *mnKeys;
    QAction *mnUndoDelete;

    // Work panel.
    QWidget *Panel_main;
    QLabel *Image1;
    // The comparison list above the charts and the database list below them.
    TraceListPanels *m_lists;
    // The left column, with the velocity-factor list.
    NavigationColumn *Panel2;
    QScrollArea *m_column; // Panel2, scrolling on a short screen
    // The overview above the main chart.
    ChartsPanel *Splitter_charts;
    QSplitter *Splitter_table;
    QLabel *StatusPanel0;
    QLabel *StatusPanel1;

    // What the data module announces: the first traces once the databases are
    // open, and the values of the row the user moved to.
    void showOpenedDatabases(const QString &traceFolder);
    void showTraceValues(const TraceRowValues &values);
    void buildToolBar();
    void buildMenus();
    void buildWorkPanel();
    void loadPicture(ToolButton *button, const QString &file);
    // The database list takes the keyboard focus now, or as soon as it is on screen.
    void focusDatabaseList();
    void takeListFocus();
    bool m_listWantsFocus = false;
    // Over the background picture while the list has no trace: how traces get into it.
    QLabel *m_emptyListHint = nullptr;
    QString emptyListHint() const;

    // Approximation state read from the settings, applied once the report window exists.
    QVector<KeptSetting> m_keptSettings;
    bool m_storedAproks = true;
    bool m_hasStoredAproks = false;
    int m_pendingTableHeight = 110;
    bool m_tableHeightApplied = false;

public:
    // Applies the stored approximation state at the end of start-up.
    void restoreApproximation();
};

extern TForm1 *Form1;

// The menu an action sits in; none for an action of no menu.
QMenu *menuOf(const QAction *action);
