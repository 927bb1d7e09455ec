#include "Detection.h"
#include "FamilyTables.h"

namespace Detection {

namespace {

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
    using namespace Family;
    // Varnel ver.3 and ver.4 send frames of one length; ver.3 leaves its averaging byte 0.
    const int averagingByte = LayoutOf(VarnelV4)->at(Field::Averaging).offset;
    std::optional<int> type;
    if (count == FrameLength(VarnelV4) && reply.size() > averagingByte)
        type = onePowerOfTwo(quint8(reply[averagingByte])) ? VarnelV4 : VarnelV3;
    else if (count == FrameLength(Varnel2V5))
        type = Varnel2V5;
    // Kostra ver.1 never answers in a way told apart here: it is chosen by hand.
    if ((count > packetCodeByte && reply.size() > packetCodeByte && quint8(reply[packetCodeByte]) == nothingToSend)
        || count > FrameLength(Varnel2V5))
        type = Kostra2V2;
    return type;
}

} // namespace Detection
