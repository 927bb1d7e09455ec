#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

// The bytes of the exchange with an instrument, as the program sends and reads them.
// Frame mode (Varnel): one short request, one reply of fixed length. Packet mode
// (Kostra): messages cut into numbered packets of at most 1024 bytes.
namespace Wire {

constexpr int packetSize = 1024;
constexpr int packetHeaderLength = 6;  // 4 header bytes and 2 trailing bytes
constexpr int messageHeaderLength = 3; // CODE_CMD, CODE_OBJ, BANK_NUM
constexpr int packetDataCapacity = packetSize - packetHeaderLength - messageHeaderLength;
constexpr int maxPackets = 255;        // the count travels in one byte

// A message the wire cannot carry, or write data too short for its frame.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Sum of the first `count` bytes modulo 256.
quint8 Checksum(const QByteArray &bytes, int count);

// Frame-mode request: a read is 0x55 and the bank; a write is 0x56, the bank, the
// first `dataLength` bytes of `data` and their checksum. Throws Error when `data`
// is shorter than `dataLength` or the code is neither read (2) nor write (3).
QByteArray FrameRequest(int codeCmd, int bank, const QByteArray &data, int dataLength);

// Packet mode: the message is CODE_CMD, CODE_OBJ, BANK_NUM and the data.
QByteArray PacketMessage(int codeCmd, int codeObj, int bank, const QByteArray &data);
// The packets of a message: the data in parts of at most packetDataCapacity bytes,
// at least one packet, each with the three command bytes and two trailing zeros; the
// content length goes most significant byte first. Throws Error for a message
// shorter than its command bytes or one that needs more than maxPackets packets.
std::vector<QByteArray> MessagePackets(const QByteArray &message);
// What the program sends after each packet it receives.
QByteArray AckFrame();

// The header of a packet received from the instrument, read from what has arrived
// so far; fields whose bytes have not arrived are 0.
struct ReceivedHeader
{
    bool complete = false; // the first packetHeaderLength bytes are in
    int packetCount = 0;
    int packetIndex = 0;
    int contentLength = 0; // least significant byte first on this side
    int code = 0;          // 2 data of a read, 0xFE nothing to send, 0xFF acknowledgement
    int codeObj = 0;
    int bank = 0;
    int totalLength() const { return packetHeaderLength + contentLength; }
};
ReceivedHeader ReadReceivedHeader(const QByteArray &received);

} // namespace Wire
