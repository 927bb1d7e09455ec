#include "Frm_comm.h"
#include "Application.h"
#include "CommandList.h"
#include "Detection.h"
#include "ExchangeText.h"
#include "FamilyTables.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramFiles.h"
#include "SerialPort.h"
#include "Wire.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

TfrmComm *frmComm = nullptr;

namespace {

QTimer *oneShot(QObject *parent, const char *name, int interval)
{
    auto *t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setSingleShot(true);
    t->setInterval(interval);
    // The protocol's waits are what the line time is measured against: no slack.
    t->setTimerType(Qt::PreciseTimer);
    return t;
}

void advance(QProgressBar *bar)
{
    bar->setValue(bar->value() + 1);
}

QString twoHex(int v)
{
    return QString::number(v, 16).rightJustified(2, u'0').toUpper();
}

CommandFields fieldsOf(const QString &command)
{
    const CommandFields f = ParseCommand(command);
    if (!f.valid)
        throw Wire::Error(QStringLiteral("неверная строка команды \"%1\"").arg(command));
    return f;
}

} // namespace

TfrmComm::TfrmComm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmComm"));
    setWindowTitle(QStringLiteral("Идет обмен данными..."));
    lbFileNum = new QLabel(this);
    lbFileNum->setObjectName(QStringLiteral("lbFileNum"));
    lbFrameNum = new QLabel(this);
    lbFrameNum->setObjectName(QStringLiteral("lbFrameNum"));
    pbFile = new QProgressBar(this);
    pbFile->setObjectName(QStringLiteral("pbFile"));
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    for (QProgressBar *bar : {pbFile, pbTotal}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    btStop = new QPushButton(QStringLiteral("Стоп"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->setAutoDefault(false);
    CMD_Timer = oneShot(this, "CMD_Timer", m_timings.command);
    ACK_Timer = oneShot(this, "ACK_Timer", m_timings.ack);
    ERR_Timer = oneShot(this, "ERR_Timer", m_timings.readIdle);
    port = new SerialPort(this);

    connect(btStop, &QPushButton::clicked, this, reporting([this] { btStopClick(); }));
    connect(CMD_Timer, &QTimer::timeout, this, reporting([this] { CMD_TimerTimer(); }));
    connect(ACK_Timer, &QTimer::timeout, this, reporting([this] { ACK_TimerTimer(); }));
    connect(ERR_Timer, &QTimer::timeout, this, reporting([this] { ERR_TimerTimer(); }));
    connect(port, &SerialPort::opened, this, &TfrmComm::portOpen);
    connect(port, &SerialPort::closed, this, &TfrmComm::portClose);
    // Errors are reported where they are raised: one that unwinds through Qt's own
    // frames (the serial port's reading, a button's click) leaves them half done.
    connect(port, &SerialPort::rxChar, this, reporting([this](int count) { portRxChar(count); }));
    connect(port, &SerialPort::failed, this, reporting([this](const QString &text) { abandon(LinkLostText(text)); }));

    auto *stopRow = new QHBoxLayout;
    stopRow->addStretch();
    stopRow->addWidget(btStop);
    stopRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFileNum);
    layout->addWidget(pbFile);
    layout->addWidget(lbFrameNum);
    layout->addWidget(pbTotal);
    layout->addLayout(stopRow);
    setMinimumWidth(380);
    btStop->setEnabled(false);
}

// An exchange runs from the showing of the dialog to its closing. Activation alone
// does not start or stop one: a message box over the dialog, another program taking
// the focus or the window system hiding a minimised window leave the transfer going.
void TfrmComm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        reportingErrors([this] { FormActivate(); });
}

void TfrmComm::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        FormDeactivate();
    QDialog::hideEvent(event);
}

void TfrmComm::FormActivate()
{
    replyPending = false;
    frameHeld = false;
    if (!cmdList || cmdList->isEmpty()) {
        // Nothing to carry out: every command (there is none) has completed.
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
        return;
    }
    const QString settings = TheProgramFiles->settingsFile();
    port->setSettingsFile(settings);
    port->setPortNumber(IniFile(settings).readInteger(QStringLiteral("COM"), QStringLiteral("PortNum"), 1));
    cmdIndex = 0;
    packetIndex = 0;
    const CommandFields first = fieldsOf((*cmdList)[0]);
    if (!port->isOpen()) {
        port->setBaudRate(Family::LinkModeOf(first.devType) == Family::LinkMode::Frames ? Detection::frameModeBaud : Detection::packetModeBaud);
        port->open();
    }
    lbFrameNum->clear();
    lbFileNum->clear();
    pbFile->setValue(0);
    pbTotal->setValue(0);
    pbTotal->setMaximum(cmdList->count());
    stopRequested = false;
    StartCommand();
}

void TfrmComm::FormDeactivate()
{
    stopRequested = true;
    replyPending = false;
    frameHeld = false;
    CMD_Timer->stop();
    ACK_Timer->stop();
    ERR_Timer->stop();
    if (port->isOpen())
        port->close();
}

// The stop acts at once, whatever is arriving: a reply that never completes cannot hold it off.
void TfrmComm::btStopClick()
{
    abandon(StoppedText);
}

void TfrmComm::abandon(const QString &text)
{
    if (stopRequested)
        return; // the exchange has ended already
    FormDeactivate();
    Messages::warning(text);
    done(QDialog::Rejected);
}

void TfrmComm::failCommand(const QString &what)
{
    const CommandFields c = fieldsOf((*cmdList)[cmdIndex]);
    abandon(CommandFailedText(c.codeCmd, c.codeObj, c.bankNum, what));
}

void TfrmComm::portOpen()
{
    btStop->setEnabled(true);
}

void TfrmComm::portClose()
{
    btStop->setEnabled(false);
}

bool TfrmComm::moreCommands() const
{
    return cmdIndex + 1 < cmdList->count();
}

void TfrmComm::StartCommand()
{
    const CommandFields c = fieldsOf((*cmdList)[cmdIndex]);
    CODE_CMD = quint8(c.codeCmd);
    CODE_OBJ = quint8(c.codeObj);
    BANK_NUM = quint8(c.bankNum);
    DEV_TYPE = quint8(c.devType);
    if (packetIndex == 0) {
        pbFile->setValue(0);
        // Packets kept from the command before must not stand in for this reply's.
        rxPackets.clear();
        if (CODE_CMD == 2) {
            cmdList->setObject(cmdIndex, std::make_unique<dynamicArr>());
            payload.clear();
            ERR_Timer->setInterval(m_timings.readIdle);
        } else if (CODE_CMD == 3) {
            const dynamicArr *data = cmdList->object(cmdIndex);
            payload = data ? data->bytes : QByteArray();
            ERR_Timer->setInterval(m_timings.writeIdle);
        } else {
            throw Wire::Error(QStringLiteral("неизвестный код команды CODE_CMD==%1").arg(CODE_CMD));
        }
        lbFileNum->setText(CommandText(CODE_CMD, CODE_OBJ, BANK_NUM));
    }
    const std::optional<Family::LinkMode> mode = Family::LinkModeOf(DEV_TYPE);
    const bool frameMode = mode == Family::LinkMode::Frames;
    if (frameMode) {
        expectedLength = Family::FrameLength(DEV_TYPE);
    } else if (mode == Family::LinkMode::Packets) {
        packetSize = Wire::packetSize;
        packetHeaderLength = Wire::packetHeaderLength;
        messageHeaderLength = Wire::messageHeaderLength;
        packetDataCapacity = Wire::packetDataCapacity;
    } else {
        throw Wire::Error(QStringLiteral("неизвестный тип прибора DEV_TYPE==%1").arg(twoHex(DEV_TYPE)));
    }
    if (frameMode) {
        packetCount = 1;
        messageHeaderLength = 2;
        BuildFrame();
        rxBuffer = QByteArray(expectedLength, '\0');
        pbFile->setMaximum(1);
    } else {
        BuildMessage();
        SplitPackets();
        packetCount = quint8(txPackets.size());
        pbFile->setMaximum(packetCount);
        txFrame = txPackets.at(packetIndex);
        rxBuffer = QByteArray(packetSize, '\0');
    }
    receivedCount = 0;
    port->write(txFrame);
    // Timed from a request that went out: a write that failed leaves nothing to wait for.
    replyPending = true;
    ERR_Timer->start();
}

void TfrmComm::BuildFrame()
{
    const int dataLength = expectedLength - 1;
    txFrame = Wire::FrameRequest(CODE_CMD, BANK_NUM, payload, dataLength);
    if (CODE_CMD == 3)
        writeChecksum = Wire::Checksum(payload, dataLength);
}

void TfrmComm::BuildMessage()
{
    message = Wire::PacketMessage(CODE_CMD, CODE_OBJ, BANK_NUM, CODE_CMD == 3 ? payload : QByteArray());
}

void TfrmComm::SplitPackets()
{
    txPackets = Wire::MessagePackets(message);
}

void TfrmComm::SendAck()
{
    port->write(Wire::AckFrame());
}

bool TfrmComm::receive(int count)
{
    const QByteArray bytes = port->read(count);
    const int fits = std::min(int(bytes.size()), int(rxBuffer.size()) - receivedCount);
    if (fits > 0) {
        std::memcpy(rxBuffer.data() + receivedCount, bytes.constData(), size_t(fits));
        receivedCount += fits;
    }
    return fits == bytes.size();
}

void TfrmComm::portRxChar(int count)
{
    // Only bytes of an awaited reply count as an answer: a stream that goes on after
    // its reply was taken or refused cannot keep the exchange alive.
    if (frameHeld) {
        // Bytes after a whole frame, before the next request: the reply was longer.
        port->read(std::max(count, port->bytesWaiting()));
        failCommand(QStringLiteral("ответ прибора длиннее %1 байт").arg(expectedLength));
        return;
    }
    if (!replyPending) {
        port->read(count);
        return;
    }
    const std::optional<Family::LinkMode> mode = Family::LinkModeOf(DEV_TYPE);
    const bool frameMode = mode == Family::LinkMode::Frames;
    const bool packetMode = mode == Family::LinkMode::Packets;
    const int waiting = std::max(count, port->bytesWaiting());
    if (CODE_CMD == 2 && frameMode)
        FrameReadReply(waiting);
    else if (CODE_CMD == 2 && packetMode)
        PacketReadReply(waiting);
    else if (CODE_CMD == 3 && frameMode)
        FrameWriteReply(waiting);
    else if (CODE_CMD == 3 && packetMode)
        PacketWriteReply(waiting);
    // The silence is counted from here, once the bytes are handled: a program held up
    // in the handling (a repaint that waits for a busy display) is not a silent
    // instrument, also when it was held up past the interval as a command completed.
    if (!stopRequested)
        ERR_Timer->start();
}

void TfrmComm::finish()
{
    replyPending = false;
    port->close();
    advance(pbTotal);
    done(QDialog::Accepted);
}

void TfrmComm::FrameReadReply(int count)
{
    // A frame is all a reply can be: more bytes with it are not the instrument's frame.
    if (!receive(count)) {
        failCommand(QStringLiteral("ответ прибора длиннее %1 байт").arg(expectedLength));
        return;
    }
    if (receivedCount < expectedLength)
        return;
    // The frame carries nothing to check it by, and where a read of the port ends says
    // nothing of where the reply does: it is taken only when the line stays quiet up
    // to the next request.
    replyPending = false;
    frameHeld = true;
    lbFrameNum->setText(PacketProgressText(0, 1));
    advance(pbFile);
    CMD_Timer->start(m_timings.command);
}

bool TfrmComm::takeHeldFrame()
{
    frameHeld = false;
    lbFileNum->setText(SuccessText(2, CODE_OBJ, BANK_NUM));
    cmdList->object(cmdIndex)->bytes = rxBuffer.left(expectedLength);
    if (!moreCommands()) {
        finish();
        return false;
    }
    lbFrameNum->clear();
    advance(pbTotal);
    ++cmdIndex;
    return true;
}

void TfrmComm::PacketReadReply(int count)
{
    receive(count);
    if (receivedCount < Wire::packetHeaderLength)
        return;
    const Wire::ReceivedHeader h = Wire::ReadReceivedHeader(rxBuffer.left(receivedCount));
    packetCount = quint8(h.packetCount);
    pbFile->setMaximum(packetCount);
    packetIndex = quint8(h.packetIndex);
    contentLength = h.contentLength;
    expectedLength = h.totalLength();
    // A packet names the object and bank it answers when its content holds them. The
    // request's fields stay the command's, whatever a damaged header says.
    const bool namesObject = contentLength >= Wire::messageHeaderLength;
    const auto answersAnother = [&] { return namesObject && (h.codeObj != CODE_OBJ || h.bank != BANK_NUM); };
    const QString anotherObject = QStringLiteral("ответ относится к другому объекту (объект %1, номер %2)");
    // "Nothing to send" stands in for the whole reply, never for a packet after the first.
    if (h.code == 0xFE && rxPackets.empty()) {
        if (namesObject && receivedCount < Wire::packetHeaderLength + 1)
            return;
        if (answersAnother()) {
            failCommand(anotherObject.arg(h.codeObj).arg(h.bank));
            return;
        }
        // Nothing to send for this command: it keeps its empty bytes.
        replyPending = false;
        if (moreCommands()) {
            ++cmdIndex;
            receivedCount = 0;
            CMD_Timer->start(m_timings.command);
        } else {
            finish();
        }
        return;
    }
    if (expectedLength > packetSize) {
        failCommand(QStringLiteral("пакет ответа длиннее %1 байт").arg(packetSize));
        return;
    }
    if (receivedCount < expectedLength)
        return;
    lbFrameNum->setText(PacketProgressText(packetIndex, packetCount));
    advance(pbFile);
    if (packetIndex >= packetCount) {
        failCommand(QStringLiteral("неверный пакет ответа, номер %1 при %2 пакетах").arg(packetIndex).arg(packetCount));
        return;
    }
    if (h.code != CODE_CMD) {
        failCommand(QStringLiteral("неверный код ответа %1").arg(twoHex(h.code)));
        return;
    }
    if (answersAnother()) {
        failCommand(anotherObject.arg(h.codeObj).arg(h.bank));
        return;
    }
    // The instrument sends each packet after the acknowledgement of the one before:
    // one out of turn means one was lost, and the reply can never be whole.
    if (rxPackets.empty())
        replyPacketCount = packetCount;
    if (packetIndex != rxPackets.size() || packetCount != replyPacketCount) {
        failCommand(QStringLiteral("ответ прибора неполон, нет пакета %1 из %2").arg(rxPackets.size() + 1).arg(replyPacketCount));
        return;
    }
    rxPackets.push_back(rxBuffer.mid(4, contentLength));
    receivedCount = 0;
    ACK_Timer->start(m_timings.ack);
    if (packetIndex == packetCount - 1) {
        replyPending = false;
        lbFrameNum->clear();
        lbFileNum->setText(SuccessText(CODE_CMD, CODE_OBJ, BANK_NUM));
        payload.clear();
        for (const QByteArray &content : rxPackets)
            payload += content.mid(Wire::messageHeaderLength);
        cmdList->object(cmdIndex)->bytes = payload;
        if (moreCommands()) {
            advance(pbTotal);
            ++cmdIndex;
            CMD_Timer->start(m_timings.command);
        } else {
            finish();
        }
    }
}

// After the last packet of a write: the next command, or the end of the exchange.
void TfrmComm::writeCompleted()
{
    if (!moreCommands()) {
        finish();
        return;
    }
    lbFrameNum->clear();
    lbFileNum->setText(SuccessText(3, CODE_OBJ, BANK_NUM));
    advance(pbTotal);
    packetIndex = 0;
    ++cmdIndex;
    startNext();
}

void TfrmComm::FrameWriteReply(int count)
{
    receive(count);
    if (receivedCount < 1)
        return;
    replyPending = false;
    if (quint8(rxBuffer[0]) != writeChecksum) {
        failCommand(QStringLiteral("прибор не принял данные, контрольная сумма не совпала"));
        return;
    }
    lbFrameNum->setText(PacketProgressText(0, 1));
    advance(pbFile);
    writeCompleted();
}

void TfrmComm::PacketWriteReply(int count)
{
    receive(count);
    if (receivedCount < 5)
        return;
    // The acknowledgement is the 5 bytes up to its code, or a whole packet when its
    // content holds the command bytes too: then it is taken with its trailing bytes,
    // which would otherwise start the next reply.
    const Wire::ReceivedHeader h = Wire::ReadReceivedHeader(rxBuffer.left(receivedCount));
    if (h.contentLength >= Wire::messageHeaderLength) {
        if (h.totalLength() > packetSize) {
            failCommand(QStringLiteral("неверный ответ прибора на пакет %1 из %2").arg(packetIndex + 1).arg(packetCount));
            return;
        }
        if (receivedCount < h.totalLength())
            return;
    }
    replyPending = false;
    if (h.code != 0xFF) {
        failCommand(QStringLiteral("прибор не подтвердил приём пакета %1 из %2").arg(packetIndex + 1).arg(packetCount));
        return;
    }
    lbFrameNum->setText(PacketProgressText(packetIndex, packetCount));
    advance(pbFile);
    if (packetIndex < packetCount - 1) {
        ++packetIndex;
        startNext();
    } else {
        writeCompleted();
    }
}

void TfrmComm::CMD_TimerTimer()
{
    packetIndex = 0;
    CMD_Timer->stop();
    if (frameHeld && !takeHeldFrame())
        return; // that was the last command
    port->discardBuffers();
    startNext();
}

void TfrmComm::startNext()
{
    try {
        StartCommand();
    } catch (const std::exception &e) {
        abandon(QString::fromStdString(e.what()));
    }
}

void TfrmComm::ACK_TimerTimer()
{
    ACK_Timer->stop();
    // A port that failed has closed itself before the dialog hears of it: nothing to
    // acknowledge on it.
    if (!port->isOpen())
        return;
    port->discardBuffers();
    SendAck();
}

void TfrmComm::ERR_TimerTimer()
{
    abandon(NoAnswerText);
}
