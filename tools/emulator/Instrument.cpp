#include "Instrument.h"

#include <algorithm>

namespace {

// A packet is at most 1024 bytes: 4 of header, 3 of command, the data and 2 trailing, which leaves
// 1015.
constexpr int dataCapacity = 1015;
const QByteArray ackFrame("\x01\x01\x01\x00\xFF", 5);

quint8 u8(const QByteArray &b, int i)
{
    return quint8(b[i]);
}

quint8 checksum(const QByteArray &b, int from, int count)
{
    quint8 sum = 0;
    for (int i = from; i < from + count; ++i)
        sum = quint8(sum + u8(b, i));
    return sum;
}

// A packet as the instrument sends it: the content length least significant byte first.
QByteArray replyPacket(int count, int index, int code, int obj, int bank, const QByteArray &data)
{
    // The content length counts code, object and bank too: 1015 data bytes give 1018, sent as FA
    // 03.
    const int content = int(data.size()) + 3;
    QByteArray p;
    p.reserve(9 + data.size());
    p.append(char(count)).append(char(index)).append(char(content & 0xFF)).append(char(content >> 8));
    p.append(char(code)).append(char(obj)).append(char(bank)).append(data).append(2, '\0');
    return p;
}

// The length of the packet at the start of `b`, from its header.
qsizetype requestLength(const QByteArray &b)
{
    // Requests carry the length most significant byte first, the reverse of replyPacket(). The
    // caller must have 4 bytes ready.
    return 4 + (u8(b, 2) << 8 | u8(b, 3)) + 2;
}

} // namespace

Instrument::Instrument(int deviceType, InstrumentMemory memory, Faults faults)
    : m_type(deviceType), m_memory(std::move(memory)), m_faults(faults)
{
}

std::vector<Outgoing> Instrument::receive(const QByteArray &bytes)
{
    std::vector<Outgoing> out;
    // The trailing bytes of a read request already answered come first, also when
    // they arrive after the reply went out.
    QByteArray in = bytes;
    if (m_skip > 0) {
        const int skipped = std::min(m_skip, int(in.size()));
        m_skip -= skipped;
        in.remove(0, skipped);
    }
    if (m_finalAckPending) {
        m_held += in;
        // The acknowledgement may come before the next request or right after it.
        qsizetype at = -1;
        if (m_held.startsWith(ackFrame))
            at = 0;
        else if (m_held.size() >= 4 && m_held.mid(requestLength(m_held), 5) == ackFrame)
            at = requestLength(m_held);
        if (at < 0)
            return out;
        m_held.remove(at, 5);
        m_finalAckPending = false;
        const QByteArray rest = m_held;
        m_held.clear();
        return receive(rest);
    }
    if (m_faults.endlessByte >= 0) {
        m_streaming = m_streaming || !in.isEmpty();
        return out;
    }
    m_rx += in;
    if (Family::LinkModeOf(m_type) == Family::LinkMode::Frames)
        frameMode(out);
    else
        packetMode(out);
    if (m_faults.silent)
        out.clear();
    return out;
}

// Leaves the reply queue and the wait for the final acknowledgement alone, unlike disconnected().
void Instrument::resync()
{
    m_rx.clear();
    m_skip = 0;
}

void Instrument::disconnected()
{
    resync();
    m_replyPackets.clear();
    m_finalAckPending = false;
    m_held.clear();
    m_writeMessage.clear();
    m_streaming = false;
}

std::vector<Outgoing> Instrument::finalAckTimedOut()
{
    // The flag must drop before receive() runs, or the held bytes would just be held again.
    m_finalAckPending = false;
    const QByteArray held = m_held;
    m_held.clear();
    return held.isEmpty() ? std::vector<Outgoing>() : receive(held);
}

void Instrument::send(const QByteArray &reply, std::vector<Outgoing> &out) const
{
    QByteArray bytes = m_faults.cutAfter >= 0 ? reply.left(m_faults.cutAfter) : reply;
    if (m_faults.pieceSize <= 0) {
        out.push_back({bytes});
        return;
    }
    for (int at = 0; at < bytes.size(); at += m_faults.pieceSize)
        out.push_back({bytes.mid(at, m_faults.pieceSize), at == 0 ? std::chrono::milliseconds(0) : m_faults.pieceGap});
}

void Instrument::frameMode(std::vector<Outgoing> &out)
{
    const int n = Family::LayoutOf(m_type)->blockBytes;
    while (!m_rx.isEmpty()) {
        const quint8 code = u8(m_rx, 0);
        if (code == 0x55) {
            if (m_rx.size() < 2)
                return;
            const int slot = u8(m_rx, 1);
            m_rx.remove(0, 2);
            const auto it = m_memory.records.find(slot);
            send(it != m_memory.records.end() ? it->second : EmptyVarnelSlot(m_type), out);
        } else if (code == 0x56) {
            if (m_rx.size() < n + 3)
                return;
            const int slot = u8(m_rx, 1);
            const quint8 sum = checksum(m_rx, 2, n);
            m_memory.records[slot] = m_rx.mid(2, n) + char(sum);
            m_memoryChanged = true;
            m_rx.remove(0, n + 3);
            send(QByteArray(1, char(m_faults.badChecksum ? quint8(sum + 1) : sum)), out);
        } else {
            m_rx.remove(0, 1); // noise, or a frame of the other mode
        }
    }
}

void Instrument::packetMode(std::vector<Outgoing> &out)
{
    while (m_rx.size() >= 2) {
        // A reply's last packet may have gone out earlier in this loop; what follows it then waits
        // in m_held.
        if (m_finalAckPending) {
            m_held += m_rx;
            m_rx.clear();
            return;
        }
        const int count = u8(m_rx, 0), index = u8(m_rx, 1);
        // In a packet the index is below the count, so 01 01 cannot start one.
        if (count == 1 && index == 1) { // acknowledgement frame
            if (m_rx.size() < 5)
                return;
            if (m_rx.startsWith(ackFrame)) {
                m_rx.remove(0, 5);
                ackReceived(out);
            } else {
                m_rx.remove(0, 1);
            }
            continue;
        }
        if (m_rx.size() < 7)
            return;
        const int content = u8(m_rx, 2) << 8 | u8(m_rx, 3); // most significant byte first
        const int total = 4 + content + 2;
        const int code = u8(m_rx, 4), obj = u8(m_rx, 5), bank = u8(m_rx, 6);
        // A header that cannot be right costs one byte, so the search moves on until a plausible
        // one lines up.
        if (count == 0 || index >= count || content < 3 || total > 1024 || (code != 2 && code != 3)) {
            m_rx.remove(0, 1);
            continue;
        }
        if (code == 2) {
            // A read is answered once its command bytes are in; the detection probe
            // sends no trailing bytes at all.
            const int have = std::min(int(m_rx.size()), total);
            // Of a 9-byte request with 7 bytes in, 2 remain for receive() to skip.
            m_skip = total - have;
            m_rx.remove(0, have);
            m_writeMessage.clear();
            readRequest(obj, bank, out);
            continue;
        }
        if (m_rx.size() < total)
            return;
        const QByteArray data = m_rx.mid(7, content - 3);
        m_rx.remove(0, total);
        writePacket(count, index, obj, bank, data, out);
    }
}

void Instrument::readRequest(int obj, int bank, std::vector<Outgoing> &out)
{
    QByteArray data;
    if (obj == 1 && bank != m_faults.emptyBank) {
        const auto it = m_memory.records.find(bank);
        if (it != m_memory.records.end())
            data = it->second;
    } else if (obj == 2) {
        data = m_memory.kuTable;
    } else if (obj == 4) {
        data = listReply();
    }
    m_replyPackets.clear();
    m_nextPacket = 0;
    if (data.isEmpty()) {
        m_replyPackets.push_back(replyPacket(1, 0, 0xFE, obj, bank, {}));
    } else {
        const int n = int((data.size() + dataCapacity - 1) / dataCapacity);
        for (int i = 0; i < n; ++i)
            m_replyPackets.push_back(replyPacket(n, m_faults.badIndex && i == 0 ? n : i, 2, obj, bank,
                                                 data.mid(i * dataCapacity, dataCapacity)));
        if (m_faults.headerOffset >= 0)
            m_replyPackets.back()[m_faults.headerOffset] = char(m_faults.headerValue);
        if (m_faults.dropPacket >= 0 && m_faults.dropPacket < n && n > 1
            && (m_faults.dropBank < 0 || bank == m_faults.dropBank))
            m_replyPackets.erase(m_replyPackets.begin() + m_faults.dropPacket);
    }
    ackReceived(out); // sends the first packet
}

void Instrument::ackReceived(std::vector<Outgoing> &out)
{
    if (m_nextPacket >= m_replyPackets.size())
        return; // the acknowledgement of a last packet that was not waited for
    send(m_replyPackets[m_nextPacket++], out);
    if (m_nextPacket == m_replyPackets.size()) {
        m_replyPackets.clear();
        m_nextPacket = 0;
        m_finalAckPending = true;
    }
}

void Instrument::writePacket(int count, int index, int obj, int bank, const QByteArray &data, std::vector<Outgoing> &out)
{
    if (index == 0)
        m_writeMessage.clear();
    m_writeMessage += data;
    if (index == count - 1) {
        if (obj == 1)
            m_memory.records[bank] = m_writeMessage;
        else if (obj == 2)
            m_memory.kuTable = m_writeMessage;
        m_memoryChanged = m_memoryChanged || obj == 1 || obj == 2;
        m_writeMessage.clear();
    }
    if (m_faults.wholeAck) {
        // The acknowledgement as a packet of its own, its trailing bytes late: a
        // receiver that stops at the fifth byte takes the other four for the next reply.
        const QByteArray p = replyPacket(1, 0, 0xFF, obj, bank, {});
        out.push_back({p.left(5)});
        out.push_back({p.mid(5), std::chrono::milliseconds(60)});
        return;
    }
    QByteArray ack = ackFrame;
    if (m_faults.noAck)
        ack[4] = 0;
    send(ack, out);
}

QByteArray Instrument::listReply() const
{
    // Each entry repeats the fields of its record, cut to the entry's field where that is
    // shorter; the bank is the slot the record lies in.
    const Family::RecordLayout &recordLayout = *Family::LayoutOf(m_type);
    const Family::RecordLayout &entryLayout = Family::ListEntryLayout();
    QByteArray list;
    for (const auto &[bank, record] : m_memory.records) {
        if (record.size() < recordLayout.readBytes())
            continue;
        QByteArray entry(entryLayout.blockBytes, '\0');
        for (const Family::RecordField &to : entryLayout) {
            if (to.field == Family::Field::Bank) {
                Family::PutRaw(entry, to, quint32(bank));
                continue;
            }
            const Family::RecordField &from = recordLayout.at(to.field);
            const int size = std::min(from.size, to.size);
            entry.replace(to.offset, size, record.mid(from.offset, size));
        }
        list += entry;
    }
    return list;
}
