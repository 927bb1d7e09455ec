/*
 * Builds the two byte strings sent to an unidentified instrument, and turns the length of its
 * answer and one marker byte into a device type index.
 */
#include "Detection.h"
#include "Wire.h"

namespace Detection {

namespace {

constexpr int averagingByte = 239;
constexpr int packetCodeByte = 4;
constexpr quint8 nothingToSend = 0xFE;

bool onePowerOfTwo(quint8 v)
{
    // Clearing the lowest set bit leaves zero for a single bit: 8 & 7 is 0, but 6 & 5 is 4.
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

QByteArray FrameModeProbe()
{
    // The explicit length keeps the zero byte in the array.
    return QByteArray("\x55\x00", 2);
}

QByteArray PacketModeProbe()
{
    return QByteArray("\x01\x00\x00\x06\x02\x01\x01", 7);
}

std::optional<int> DeviceTypeOfReply(const QByteArray &reply, qint64 count)
{
    std::optional<int> type;
    if (count == Wire::varnelFrameLength && reply.size() > averagingByte)
        type = onePowerOfTwo(quint8(reply[averagingByte])) ? 1 : 0;
    else if (count == Wire::varnel2FrameLength)
        type = 2;
    // Type 3 never answers in a way told apart here: it is chosen by hand.
    if ((count > packetCodeByte && reply.size() > packetCodeByte && quint8(reply[packetCodeByte]) == nothingToSend)
        || count > Wire::varnel2FrameLength)
        type = 4;
    return type;
}

} // namespace Detection
