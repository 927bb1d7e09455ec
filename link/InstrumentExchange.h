#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class CommandList;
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

// Where an exchange has got to, as the exchange dialog shows it.
struct ExchangeProgress
{
    // The line about the command: none yet, the command under way, or the command done.
    enum class Command { None, Running, Done };
    Command command = Command::None;
    int codeCmd = 0;
    int codeObj = 0;
    int bank = 0;
    // The frame or packet last taken, by its index and the count it was one of; -1
    // when none is shown (a command just done, or none yet).
    int shownPacket = -1;
    int shownPacketCount = 0;
    // The frames or packets of the current command taken so far, of packetCount.
    int packetsDone = 0;
    int packetCount = 1;
    // The commands carried out, of commandCount. A command the instrument had nothing
    // to send for counts only when it is the last.
    int commandsDone = 0;
    int commandCount = 0;
};

// The exchange with an instrument: carries out a command list over the serial port in
// the mode the family table gives the type (frames or packets), with the timers of
// `ExchangeTimings`, and leaves each reply attached to its command. It shows nothing:
// it reports where it has got to and how it ended, and the one who started it shows that.
class InstrumentExchange : public QObject
{
    Q_OBJECT
public:
    enum class End {
        Completed, // every command carried out
        Stopped,   // stop() was called
        Silent,    // the instrument sent nothing for the inactivity interval
        Failed,    // a reply was wrong, a later command could not start, the port failed
    };
    Q_ENUM(End)

    explicit InstrumentExchange(QObject *parent = nullptr);

    // The port the exchange opens at the type's line rate. Which device it is the caller
    // sets before start().
    SerialPort *port() const { return m_port; }
    QTimer *commandTimer() const { return m_cmdTimer; }
    QTimer *ackTimer() const { return m_ackTimer; }
    QTimer *idleTimer() const { return m_errTimer; }
    void setTimings(const ExchangeTimings &timings) { m_timings = timings; }

    // Carries out `list` (nullptr or an empty list: there is nothing to do, and the
    // exchange completes from the event loop). Throws when the first command cannot
    // start (a wrong command string, write data too short for its frame, a port that
    // cannot be opened or takes no bytes): nothing has been sent and no timer runs; a
    // port that opened stays open until stop() or cancel().
    void start(CommandList *list);
    // The user's stop: acts at once, whatever is arriving, and ends with Stopped.
    void stop();
    // Ends the exchange where it is without a report: the one who started it has
    // gone. The timers are stopped and the port closed.
    void cancel();

signals:
    void progressed(const ExchangeProgress &progress);
    // The port opened or closed: only an open exchange can be stopped.
    void linkOpened();
    void linkClosed();
    // The exchange is over: the timers are stopped and the port closed before this
    // comes, so nothing that arrives while the end is shown starts them again. `text`
    // says why, in the interface's language; empty when completed.
    void ended(InstrumentExchange::End end, const QString &text);
    // An acknowledgement could not be written: told, and the exchange goes on, to end
    // as the instrument's silence ends it.
    void ackFailed(const QString &text);

private:
    void portRxChar(int count);
    void CMD_TimerTimer();
    void ACK_TimerTimer();
    void ERR_TimerTimer();
    // After the first, every call runs within a handler (guarded): a command that
    // cannot start ends the exchange with what went wrong, once.
    void StartCommand();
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
    // Ends the exchange before its end, once.
    void abandon(End end, const QString &text);
    // The current command failed on its reply: `what` went wrong.
    void failCommand(const QString &what);
    bool moreCommands() const;
    // The last command completed.
    void finish();
    // The frame or packet `index` of the command's count was taken.
    void packetTaken(int index);
    // The current command is done: its line says so, and no packet is shown.
    void showDone();
    // One more command carried out.
    void countCommand();
    void report() { emit progressed(m_progress); }
    // Runs a handler of the port or a timer: an error raised in it ends the exchange.
    void guarded(const std::function<void()> &step);

    SerialPort *m_port;
    QTimer *m_cmdTimer;
    QTimer *m_ackTimer;
    QTimer *m_errTimer;
    ExchangeTimings m_timings;
    CommandList *m_list = nullptr;
    ExchangeProgress m_progress;
    // From start() to the end: an end is reported once.
    bool m_running = false;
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
    quint16 packetSize = 0;
    quint8 CODE_CMD = 0;
    quint8 CODE_OBJ = 0;
    quint8 BANK_NUM = 0;
    quint8 DEV_TYPE = 0;
};
