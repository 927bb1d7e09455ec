#include "InstrumentExchange.h"
#include "CommandList.h"
#include "Detection.h"
#include "ExchangeText.h"
#include "FamilyTables.h"
#include "SerialPort.h"
#include "Wire.h"

#include <QTimer>

#include <cstring>
#include <exception>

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

void InstrumentExchange::guarded(const std::function<void()> &step)
{
    // Nothing above the exchange sees an error of its own handlers: it is how the
    // exchange ends.
    try {
        step();
    } catch (const std::exception &e) {
        abandon(End::Failed, QString::fromStdString(e.what()));
    }
}

InstrumentExchange::InstrumentExchange(QObject *parent) : QObject(parent)
{
    m_cmdTimer = oneShot(this, "CMD_Timer", m_timings.command);
    m_ackTimer = oneShot(this, "ACK_Timer", m_timings.ack);
    m_errTimer = oneShot(this, "ERR_Timer", m_timings.readIdle);
    m_port = new SerialPort(this);
    connect(m_cmdTimer, &QTimer::timeout, this, [this] { guarded([this] { CMD_TimerTimer(); }); });
    connect(m_ackTimer, &QTimer::timeout, this, [this] { guarded([this] { ACK_TimerTimer(); }); });
    connect(m_errTimer, &QTimer::timeout, this, [this] { guarded([this] { ERR_TimerTimer(); }); });
    connect(m_port, &SerialPort::opened, this, &InstrumentExchange::linkOpened);
    connect(m_port, &SerialPort::closed, this, &InstrumentExchange::linkClosed);
    connect(m_port, &SerialPort::rxChar, this, [this](int count) { guarded([this, count] { portRxChar(count); }); });
    connect(m_port, &SerialPort::failed, this, [this](const QString &text) { abandon(End::Failed, LinkLostText(text)); });
}

void InstrumentExchange::start(CommandList *list)
{
    m_list = list;
    replyPending = false;
    frameHeld = false;
    if (!list || list->isEmpty()) {
        // Nothing to carry out: every command (there is none) has completed.
        m_running = true;
        QTimer::singleShot(0, this, [this] {
            if (m_running) {
                m_running = false;
                emit ended(End::Completed, QString());
            }
        });
        return;
    }
    cmdIndex = 0;
    packetIndex = 0;
    const CommandFields first = fieldsOf((*list)[0]);
    if (!m_port->isOpen()) {
        m_port->setBaudRate(Family::LinkModeOf(first.devType) == Family::LinkMode::Frames ? Detection::frameModeBaud : Detection::packetModeBaud);
        m_port->open();
    }
    m_progress = ExchangeProgress();
    m_progress.commandCount = list->count();
    report();
    m_running = true;
    StartCommand();
}

void InstrumentExchange::cancel()
{
    m_running = false;
    replyPending = false;
    frameHeld = false;
    m_cmdTimer->stop();
    m_ackTimer->stop();
    m_errTimer->stop();
    if (m_port->isOpen())
        m_port->close();
}

void InstrumentExchange::stop()
{
    abandon(End::Stopped, StoppedText);
}

void InstrumentExchange::abandon(End end, const QString &text)
{
    if (!m_running)
        return; // the exchange has ended already
    cancel();
    emit ended(end, text);
}

void InstrumentExchange::failCommand(const QString &what)
{
    const CommandFields c = fieldsOf((*m_list)[cmdIndex]);
    abandon(End::Failed, CommandFailedText(c.codeCmd, c.codeObj, c.bankNum, what));
}

bool InstrumentExchange::moreCommands() const
{
    return cmdIndex + 1 < m_list->count();
}

void InstrumentExchange::packetTaken(int index)
{
    m_progress.shownPacket = index;
    m_progress.shownPacketCount = m_progress.packetCount;
    // A packet past the count the reply gave fills nothing more.
    if (m_progress.packetsDone < m_progress.packetCount)
        ++m_progress.packetsDone;
    report();
}

void InstrumentExchange::showDone()
{
    m_progress.command = ExchangeProgress::Command::Done;
    m_progress.shownPacket = -1;
}

void InstrumentExchange::countCommand()
{
    if (m_progress.commandsDone < m_progress.commandCount)
        ++m_progress.commandsDone;
    report();
}

void InstrumentExchange::StartCommand()
{
    const CommandFields c = fieldsOf((*m_list)[cmdIndex]);
    CODE_CMD = quint8(c.codeCmd);
    CODE_OBJ = quint8(c.codeObj);
    BANK_NUM = quint8(c.bankNum);
    DEV_TYPE = quint8(c.devType);
    if (packetIndex == 0) {
        m_progress.packetsDone = 0;
        report();
        // Packets kept from the command before must not stand in for this reply's.
        rxPackets.clear();
        if (CODE_CMD == 2) {
            m_list->setObject(cmdIndex, std::make_unique<dynamicArr>());
            payload.clear();
            m_errTimer->setInterval(m_timings.readIdle);
        } else if (CODE_CMD == 3) {
            const dynamicArr *data = m_list->object(cmdIndex);
            payload = data ? data->bytes : QByteArray();
            m_errTimer->setInterval(m_timings.writeIdle);
        } else {
            throw Wire::Error(QStringLiteral("неизвестный код команды CODE_CMD==%1").arg(CODE_CMD));
        }
        m_progress.command = ExchangeProgress::Command::Running;
        m_progress.codeCmd = CODE_CMD;
        m_progress.codeObj = CODE_OBJ;
        m_progress.bank = BANK_NUM;
        report();
    }
    const std::optional<Family::LinkMode> mode = Family::LinkModeOf(DEV_TYPE);
    const bool frameMode = mode == Family::LinkMode::Frames;
    if (frameMode)
        expectedLength = Family::FrameLength(DEV_TYPE);
    else if (mode == Family::LinkMode::Packets)
        packetSize = Wire::packetSize;
    else
        throw Wire::Error(QStringLiteral("неизвестный тип прибора DEV_TYPE==%1").arg(twoHex(DEV_TYPE)));
    if (frameMode) {
        packetCount = 1;
        BuildFrame();
        rxBuffer = QByteArray(expectedLength, '\0');
    } else {
        BuildMessage();
        SplitPackets();
        packetCount = quint8(txPackets.size());
        txFrame = txPackets.at(packetIndex);
        rxBuffer = QByteArray(packetSize, '\0');
    }
    m_progress.packetCount = packetCount;
    report();
    receivedCount = 0;
    m_port->write(txFrame);
    // Timed from a request that went out: a write that failed leaves nothing to wait for.
    replyPending = true;
    m_errTimer->start();
}

void InstrumentExchange::BuildFrame()
{
    const int dataLength = expectedLength - 1;
    txFrame = Wire::FrameRequest(CODE_CMD, BANK_NUM, payload, dataLength);
    if (CODE_CMD == 3)
        writeChecksum = Wire::Checksum(payload, dataLength);
}

void InstrumentExchange::BuildMessage()
{
    message = Wire::PacketMessage(CODE_CMD, CODE_OBJ, BANK_NUM, CODE_CMD == 3 ? payload : QByteArray());
}

void InstrumentExchange::SplitPackets()
{
    txPackets = Wire::MessagePackets(message);
}

void InstrumentExchange::SendAck()
{
    m_port->write(Wire::AckFrame());
}

bool InstrumentExchange::receive(int count)
{
    const QByteArray bytes = m_port->read(count);
    const int fits = std::min(int(bytes.size()), int(rxBuffer.size()) - receivedCount);
    if (fits > 0) {
        std::memcpy(rxBuffer.data() + receivedCount, bytes.constData(), size_t(fits));
        receivedCount += fits;
    }
    return fits == bytes.size();
}

void InstrumentExchange::portRxChar(int count)
{
    // Only bytes of an awaited reply count as an answer: a stream that goes on after
    // its reply was taken or refused cannot keep the exchange alive.
    if (frameHeld) {
        // Bytes after a whole frame, before the next request: the reply was longer.
        m_port->read(std::max(count, m_port->bytesWaiting()));
        failCommand(QStringLiteral("ответ прибора длиннее %1 байт").arg(expectedLength));
        return;
    }
    if (!replyPending) {
        m_port->read(count);
        return;
    }
    const std::optional<Family::LinkMode> mode = Family::LinkModeOf(DEV_TYPE);
    const bool frameMode = mode == Family::LinkMode::Frames;
    const bool packetMode = mode == Family::LinkMode::Packets;
    const int waiting = std::max(count, m_port->bytesWaiting());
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
    if (m_running)
        m_errTimer->start();
}

void InstrumentExchange::finish()
{
    cancel();
    countCommand();
    emit ended(End::Completed, QString());
}

void InstrumentExchange::FrameReadReply(int count)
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
    packetTaken(0);
    m_cmdTimer->start(m_timings.command);
}

bool InstrumentExchange::takeHeldFrame()
{
    frameHeld = false;
    m_progress.command = ExchangeProgress::Command::Done;
    report();
    m_list->object(cmdIndex)->bytes = rxBuffer.left(expectedLength);
    if (!moreCommands()) {
        finish();
        return false;
    }
    m_progress.shownPacket = -1;
    countCommand();
    ++cmdIndex;
    return true;
}

void InstrumentExchange::PacketReadReply(int count)
{
    receive(count);
    if (receivedCount < Wire::packetHeaderLength)
        return;
    const Wire::ReceivedHeader h = Wire::ReadReceivedHeader(rxBuffer.left(receivedCount));
    packetCount = quint8(h.packetCount);
    if (m_progress.packetCount != packetCount) {
        m_progress.packetCount = packetCount;
        report();
    }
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
            m_cmdTimer->start(m_timings.command);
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
    packetTaken(packetIndex);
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
    m_ackTimer->start(m_timings.ack);
    if (packetIndex == packetCount - 1) {
        replyPending = false;
        showDone();
        payload.clear();
        for (const QByteArray &content : rxPackets)
            payload += content.mid(Wire::messageHeaderLength);
        m_list->object(cmdIndex)->bytes = payload;
        if (moreCommands()) {
            countCommand();
            ++cmdIndex;
            m_cmdTimer->start(m_timings.command);
        } else {
            finish();
        }
    }
}

// After the last packet of a write: the next command, or the end of the exchange.
void InstrumentExchange::writeCompleted()
{
    if (!moreCommands()) {
        finish();
        return;
    }
    showDone();
    countCommand();
    packetIndex = 0;
    ++cmdIndex;
    StartCommand();
}

void InstrumentExchange::FrameWriteReply(int count)
{
    receive(count);
    if (receivedCount < 1)
        return;
    replyPending = false;
    if (quint8(rxBuffer[0]) != writeChecksum) {
        failCommand(QStringLiteral("прибор не принял данные, контрольная сумма не совпала"));
        return;
    }
    packetTaken(0);
    writeCompleted();
}

void InstrumentExchange::PacketWriteReply(int count)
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
    packetTaken(packetIndex);
    if (packetIndex < packetCount - 1) {
        ++packetIndex;
        StartCommand();
    } else {
        writeCompleted();
    }
}

void InstrumentExchange::CMD_TimerTimer()
{
    packetIndex = 0;
    m_cmdTimer->stop();
    if (frameHeld && !takeHeldFrame())
        return; // that was the last command
    m_port->discardBuffers();
    StartCommand();
}

void InstrumentExchange::ACK_TimerTimer()
{
    m_ackTimer->stop();
    // A port that failed has closed itself before the exchange hears of it: nothing to
    // acknowledge on it.
    if (!m_port->isOpen())
        return;
    m_port->discardBuffers();
    try {
        SendAck();
    } catch (const std::exception &e) {
        emit ackFailed(QString::fromStdString(e.what()));
    }
}

void InstrumentExchange::ERR_TimerTimer()
{
    abandon(End::Silent, NoAnswerText);
}
