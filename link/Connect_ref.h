#pragma once
#include "ExecutionCom.h"

#include <QDialog>
#include <functional>

class DbGrid;
class DbNavigator;
class QComboBox;
class QLabel;
class QSplitter;
class ToolButton;
struct DisplayState;

// The device link window: the velocity factors and reflectograms of the trace
// database above, what the instrument holds below, and the buttons between them that
// queue a transfer on the job, run the exchange dialog and store what came back.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    // `display` is what the main window shows: the device type the window opens on.
    explicit TForm2(const DisplayState &display, QWidget *parent = nullptr);
    ~TForm2() override;

    // The single transfer job of the program.
    TExecutionCom job;

    // Top bar.
    ToolButton *SpeedButton1;
    ToolButton *SpeedButtonCom;
    QLabel *Label1;
    QComboBox *ComboBox_type2;
    ToolButton *SpeedButton3;

    // "БАЗА ДАННЫХ": the database's velocity factors and reflectograms.
    QWidget *Panel_up;
    QWidget *Panel_up_ku;
    DbNavigator *DBNavigator3;
    DbGrid *DBGridEh1;
    DbNavigator *DBNavigator2;
    DbGrid *DBGridEhConnect;
    QSplitter *Splitter1;

    // The button bar between the halves.
    QWidget *Panel_connect;
    QWidget *Panel_connect_ku;
    ToolButton *SpeedButton9;
    ToolButton *SpeedButton5;
    ToolButton *SpeedButton2;

    // "ПРИБОР": the instrument's velocity factors and reflectograms.
    QWidget *Panel_down;
    QWidget *Panel_down_ku;
    DbNavigator *DBNavigator4;
    DbGrid *DBGridEh2;
    DbNavigator *DBNavigator1;
    DbGrid *DBGridEhList;

    void FormCreate();
    void FormDestroy();
    // Reads the instrument's lists; also the "Обновить" button.
    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton9Click();
    void ComboBox_type2Change();
    void DBGridEhConnectDblClick();
    void OpenDialog1FolderChange(const QString &pathText);

    void ClearDeviceKuList();
    void ClearDeviceTraceList();
    void ClearCommands();

    // The main window follows: a type chosen here, a trace database opened here, and
    // every folder the open dialog enters. Each is called in place, so that an error
    // of the main window's work ends the handler that called it.
    std::function<void(int type)> onDeviceTypeChosen;
    std::function<void(const QString &file)> onTraceDatabaseChosen;
    std::function<void(const QString &pathText)> onOpenFolderChanged;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildDatabaseHalf();
    QWidget *buildButtonBar();
    QWidget *buildInstrumentHalf();
    // The type pair of every command: the selection of ComboBox_type2.
    int selectedType() const;
    // Velocity-factor panels for the Kostra family only.
    void showKuPanels(bool kostra);
    // Hands the job's list to the exchange dialog and stores the replies after OK;
    // `traceDone` is told each trace read whose trace was stored and each trace
    // write the instrument took.
    void exchangeAndStore(const std::function<void(int position)> &traceDone = {});

    const DisplayState &m_display;
};

extern TForm2 *Form2;
