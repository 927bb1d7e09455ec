#pragma once
#include "FamilyTables.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Finding out which instrument answers on a port: two probes, each followed by a
// wait, and the rule that names the type from the bytes of the answer.
namespace Detection {

// The probes go out at the line rate of each serial link mode.
constexpr int frameModeBaud = Family::LineRate(Family::LinkMode::Frames);
constexpr int packetModeBaud = Family::LineRate(Family::LinkMode::Packets);
// Room for the reply; later bytes are counted but not kept.
constexpr int replyCapacity = 1024;

// Frame-mode read of bank 0.
QByteArray FrameModeProbe();
// One packet, index 0, content 6 bytes, then read (2) of reflectogram (1) number 1,
// without the trailing bytes.
QByteArray PacketModeProbe();

// The device type index the answer names, or nothing when it names none (the
// selection stays as it is). `reply` holds the first bytes of the answer, `count`
// how many arrived in all. A Varnel record of 257 bytes tells ver.4 by its averaging
// byte, a power of two; 385 bytes are a Varnel-2 record; a Kostra-2 instrument
// answers a packet "nothing to send" (0xFE at byte 4) or a full packet.
std::optional<int> DeviceTypeOfReply(const QByteArray &reply, qint64 count);

} // namespace Detection
