#pragma once
#include "InstrumentExchange.h"

#include <QDialog>

class CommandList;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SerialPort;

// The exchange dialog: shows the exchange with the instrument (`InstrumentExchange`)
// that carries out the job's command list while it is on screen. Closes with OK when
// every command completed, with Cancel when the exchange ended otherwise (the message
// says why) or the user closed it.
class TfrmComm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmComm(QWidget *parent = nullptr);

    // The job's list, set by the caller before it shows the dialog.
    CommandList *cmdList = nullptr;
    void setTimings(const ExchangeTimings &timings) { exchange->setTimings(timings); }

    QLabel *lbFrameNum;
    QLabel *lbFileNum;
    QProgressBar *pbFile;
    QProgressBar *pbTotal;
    QPushButton *btStop;
    // The exchange's own timers and port.
    QTimer *CMD_Timer;
    QTimer *ACK_Timer;
    QTimer *ERR_Timer;
    SerialPort *port;

    void FormActivate();
    void FormDeactivate();
    void btStopClick();
    void portOpen();
    void portClose();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showProgress(const ExchangeProgress &progress);
    // The exchange is over: what ended it other than completion is shown, then the
    // dialog closes.
    void exchangeEnded(InstrumentExchange::End end, const QString &text);

    InstrumentExchange *exchange;
};

extern TfrmComm *frmComm;
