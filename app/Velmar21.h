#pragma once
#include <QMainWindow>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QWidget;
class ToolButton;

// The main window: tool bar, menus, the work panel with the lists and the charts,
// and the shared state that the engine, the navigation controls and the data
// module read and write.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // Creation handler, run once at start-up before any database is open.
    void FormCreate();
    void LoadSettings();
    void SaveSettings();
    void EnableWorkArea(bool flag);
    // Window caption "Velmar 4.0   [<folder> ]".
    void setDatabaseCaption(const QString &folder);

    // The selected device type index, -1 when none is selected.
    int deviceType() const;

    // Commands.
    void btOpenClick();
    void OpenDialogForm1FolderChange(const QString &pathText);
    void bConnectClick();
    void mnOptionsClick();
    void mnAboutClick();
    void ComboBox_typeChange();
    void btScreenClick();
    void btAproksClick();

    // Engine operations.
    void SetupDeviceType();
    void RedrawTraces(int mode);
    void UpdateScaleLimits();

    // Shared state.
    float zoomCenter = 0;
    float scaleMax = 60;
    int zoomMax = 1;
    int zoomMin = 1;
    qint8 currentList = 1;
    int posK1 = 0;
    int posK2 = 0;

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
    QAction *mnPrint;
    QAction *mnImport;
    QAction *mnExit;
    QAction *mnAproks;
    QAction *mnScreen;
    QAction *mnConnect;
    QAction *mnOptions;
    QAction *mnAbout;

    // Work panel.
    QWidget *Panel_main;
    QLabel *Image1;
    QWidget *Panel_picture;
    QWidget *DBGridEh2;
    QWidget *Panel2;
    QWidget *Panel_up_chart;
    QWidget *DBChart1;
    QWidget *TDBChart1;
    QSplitter *Splitter_charts;
    QSplitter *Splitter_table;
    QWidget *Panel_master_table;
    QWidget *DBGridEh1;
    QWidget *DBGridEh3;
    QLabel *StatusPanel0;
    QLabel *StatusPanel1;

    // Value boxes of the left column.
    QLineEdit *Edit_k1;
    QLineEdit *Edit_k2;
    QLineEdit *Edit_l;
    QLineEdit *Edit_ku;
    QLineEdit *Edit_sdvig;
    QPushButton *Button_zoom;

    // Height of the bottom panel with the database list.
    int tableHeight() const;
    void setTableHeight(int height);

signals:
    // Every redraw and every recomputation of the scale limits, for what follows them.
    void tracesRedrawn(int mode);
    void scaleLimitsUpdated();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void buildMenus();
    void buildWorkPanel();
    void loadPicture(ToolButton *button, const QString &file);

    // Approximation state read from the settings, applied once the report window exists.
    bool m_storedAproks = true;
    bool m_hasStoredAproks = false;
    int m_pendingTableHeight = 110;
    bool m_tableHeightApplied = false;

public:
    // Applies the stored approximation state at the end of start-up.
    void restoreApproximation();
};

extern TForm1 *Form1;
