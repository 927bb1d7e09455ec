#pragma once
#include <QByteArray>
#include <QDialog>

#include <vector>

class CommandList;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class SerialPort;

// The intervals of the exchange timers, in milliseconds.
struct ExchangeTimings
{
    int command = 50;      // CMD_Timer: from a completed read to the next request
    int ack = 100;         // ACK_Timer: from a received packet to its acknowledgement
    int readIdle = 2000;   // ERR_Timer while a read runs
    int writeIdle = 30000; // ERR_Timer while a write runs
};

// The exchange dialog: carries out the job's command list with the instrument over
// the serial port and leaves each reply attached to its command. Closes with OK when
// every command completed, with Cancel when the instrument fell silent or the user
// closed it.
class TfrmComm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmComm(QWidget *parent = nullptr);

    // The job's list, set by the caller before it shows the dialog.
    CommandList *cmdList = nullptr;
    void setTimings(const ExchangeTimings &timings) { m_timings = timings; }

    QLabel *lbFrameNum;
    QLabel *lbFileNum;
    QProgressBar *pbFile;
    QProgressBar *pbTotal;
    QPushButton *btStop;
    QTimer *CMD_Timer;
    QTimer *ACK_Timer;
    QTimer *ERR_Timer;
    SerialPort *port;

    void FormActivate();
    void FormDeactivate();
    void btStopClick();
    void portOpen();
    void portClose();
    void portRxChar(int count);
    void CMD_TimerTimer();
    void ACK_TimerTimer();
    void ERR_TimerTimer();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void StartCommand();
    // StartCommand after the first: a command that cannot start (a wrong command string,
    // a port that takes no bytes) ends the exchange with what went wrong, once.
    void startNext();
    void BuildFrame();
    void BuildMessage();
    void SplitPackets();
    void SendAck();
    void FrameReadReply(int count);
    void FrameWriteReply(int count);
    void PacketReadReply(int count);
    void PacketWriteReply(int count);
    void writeCompleted();
    // The held frame becomes the command's bytes; false when that was the last command
    // and the exchange has ended.
    bool takeHeldFrame();
    // Reads the waiting bytes into rxBuffer at receivedCount; what does not fit is
    // dropped, and then false.
    bool receive(int count);
    // Ends the exchange before its end with a message. The timers are stopped and
    // the port closed first: nothing that arrives while the message is on screen
    // restarts them.
    void abandon(const QString &text);
    // The current command failed on its reply: `what` went wrong.
    void failCommand(const QString &what);
    bool moreCommands() const;
    // The last command completed: the port is closed and the dialog ends with OK.
    void finish();

    ExchangeTimings m_timings;
    // A reply is expected: bytes that come when none is (after a reply was taken, or
    // refused) are read and dropped, so a stray byte never completes a reply twice.
    bool replyPending = false;
    // A whole frame-mode read reply waits for the next request before it is taken.
    bool frameHeld = false;

    QByteArray txFrame;
    QByteArray rxBuffer;
    QByteArray message;
    QByteArray payload;
    std::vector<QByteArray> txPackets;
    std::vector<QByteArray> rxPackets;

    qint32 cmdIndex = 0;
    quint8 packetCount = 0;
    quint8 packetIndex = 0;
    qint32 contentLength = 0;
    qint32 expectedLength = 0;
    qint32 receivedCount = 0;
    quint8 replyPacketCount = 0; // the count the first packet of the reply gave
    quint8 writeChecksum = 0;
    bool stopRequested = false;
    quint16 packetSize = 0;
    quint8 packetHeaderLength = 0;
    quint8 messageHeaderLength = 0;
    qint32 packetDataCapacity = 0;
    quint8 CODE_CMD = 0;
    quint8 CODE_OBJ = 0;
    quint8 BANK_NUM = 0;
    quint8 DEV_TYPE = 0;
};

extern TfrmComm *frmComm;
