/*
 * Builds the requests for both modes of the exchange and reads the header of what comes back; it
 * sends nothing and keeps no state. FrameRequest alone makes a complete frame. A packet message
 * takes two steps: PacketMessage joins the command bytes and the data, then MessagePackets cuts
 * the result and repeats those bytes in each packet.
 */
#include "Wire.h"

#include <algorithm>

namespace Wire {

namespace {

quint8 byteAt(const QByteArray &b, int i)
{
    return i < b.size() ? quint8(b[i]) : 0;
}

} // namespace

quint8 Checksum(const QByteArray &bytes, int count)
{
    quint8 sum = 0;
    for (int i = 0; i < count && i < bytes.size(); ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

QByteArray FrameRequest(int codeCmd, int bank, const QByteArray &data, int dataLength)
{
    QByteArray frame;
    frame.append(char(codeCmd + 0x53)).append(char(bank));
    if (codeCmd == 2)
        return frame;
    if (codeCmd != 3)
        throw Error(QStringLiteral("неизвестный код команды CODE_CMD==%1").arg(codeCmd));
    if (data.size() < dataLength)
        throw Error(QStringLiteral("данных для записи %1 байт, а нужно %2").arg(data.size()).arg(dataLength));
    // The checksum covers the data only, not the command byte or the bank.
    frame.append(data.left(dataLength)).append(char(Checksum(data, dataLength)));
    return frame;
}

QByteArray PacketMessage(int codeCmd, int codeObj, int bank, const QByteArray &data)
{
    QByteArray message;
    message.reserve(messageHeaderLength + data.size());
    message.append(char(codeCmd)).append(char(codeObj)).append(char(bank)).append(data);
    return message;
}

std::vector<QByteArray> MessagePackets(const QByteArray &message)
{
    if (message.size() < messageHeaderLength)
        throw Error(QStringLiteral("сообщение короче заголовка: %1 байт").arg(message.size()));
    const QByteArray head = message.left(messageHeaderLength);
    const QByteArray data = message.mid(messageHeaderLength);
    // Rounded up at 1015 data bytes per packet: 1015 make one packet, 1016 make two, and a message
    // without data still makes one.
    const int count = std::max<int>(1, int((data.size() + packetDataCapacity - 1) / packetDataCapacity));
    if (count > maxPackets)
        throw Error(QStringLiteral("сообщение из %1 байт не помещается в %2 пакетов").arg(data.size()).arg(maxPackets));
    std::vector<QByteArray> packets;
    packets.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QByteArray part = data.mid(qsizetype(i) * packetDataCapacity, packetDataCapacity);
        // Counts the command bytes but not the four header and two trailing bytes: a full packet
        // has 1015 + 3 = 1018, sent as 03 FA.
        const int content = int(part.size()) + messageHeaderLength;
        QByteArray p;
        p.reserve(9 + part.size());
        p.append(char(count)).append(char(i)).append(char(content >> 8)).append(char(content & 0xFF));
        p.append(head).append(part).append(2, '\0');
        packets.push_back(p);
    }
    return packets;
}

QByteArray AckFrame()
{
    // The length is given because the frame holds a zero byte, at which a plain C string would end
    // after three bytes.
    return QByteArray("\x01\x01\x01\x00\xFF", 5);
}

ReceivedHeader ReadReceivedHeader(const QByteArray &received)
{
    ReceivedHeader h;
    h.complete = received.size() >= packetHeaderLength;
    h.packetCount = byteAt(received, 0);
    h.packetIndex = byteAt(received, 1);
    h.contentLength = byteAt(received, 2) | byteAt(received, 3) << 8;
    h.code = byteAt(received, 4);
    h.codeObj = byteAt(received, 5);
    h.bank = byteAt(received, 6);
    return h;
}

} // namespace Wire
