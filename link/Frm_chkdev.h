#pragma once
#include "SerialPort.h"

#include <QByteArray>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimer;

// The link settings dialog: the serial port and the device type, and the detection
// of the type of the instrument on the port. The main window shows exactly one of
// btOK (settings only) and btConnect (settings, then the link); either closes with
// OK after the chosen type became the main window's.
struct DisplayState;

class TfrmChkDev : public QDialog
{
    Q_OBJECT
public:
    // `display` is what the main window shows: the device type the dialog opens on.
    explicit TfrmChkDev(const DisplayState &display, QWidget *parent = nullptr);

    QComboBox *cb_PortNum;
    QComboBox *cbDevType;
    QPushButton *btType;
    QCheckBox *chbShow;
    QPushButton *btOK;
    QPushButton *btConnect;
    QPushButton *BitBtn1;
    SerialPort *port;
    QTimer *CHKDEV_Timer;
    QTimer *PORTOPEN_Timer;

    void FormCreate();
    void FormActivate();
    void cb_PortNumChange();
    void cbDevTypeChange();
    void btTypeClick();
    void portRxChar(int count);
    void CHKDEV_TimerTimer();
    void PORTOPEN_TimerTimer();
    void btOKClick();
    void btConnectClick();
    void BitBtn1Click();

    // Esc and the window's close button cancel as BitBtn1 does.
    void reject() override;

    // The type confirmed with OK, for the main window to set up. Called in place, so
    // that an error of the set-up keeps the dialog open.
    std::function<void(int type)> onDeviceTypeChosen;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The type list's row of a device type: the placeholder for a type not read over the link.
    int indexOfType(int type) const;
    void ReadSettings();
    // Shows beside each port number the device it stands for.
    void ShowPortDevices();
    void SelectPort(int portNumber);
    // Opens the port at `baud`, starts the answer's wait and sends `probe`.
    void SendProbe(int baud, const QByteArray &probe);
    // While a probe is under way the port and a second detection are out of reach:
    // either would act on the open port.
    void SetProbing(bool probing);
    int ShowState() const;
    void SetShowState(int state);

    QByteArray probeBuffer;
    qint32 probeCount = 0;
    bool probing = false;
    int savedShow = 1;
    int savedPortNum = 1;
    int savedDevType = -1;
    const DisplayState &m_display;
};

// The message of an open test that failed: the port is in use, the user may not
// open it (and how to get the right), the port is missing, or what failed and the
// platform's text after it.
QString PortOpenMessage(SerialPortError::Kind kind, const QString &platformText, const QString &device);

extern TfrmChkDev *frmChkDev;
