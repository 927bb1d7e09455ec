#pragma once
#include "InstrumentMemory.h"

#include "FamilyTables.h"

#include <QByteArray>

#include <chrono>
#include <utility>
#include <vector>

// Ways to misbehave, for tests of the program's failure handling.
struct Faults
{
    bool silent = false;   // never answers
    int cutAfter = -1;     // every reply stops after this many bytes
    int pieceSize = 0;     // replies go out in pieces of this many bytes ...
    std::chrono::milliseconds pieceGap {40}; // ... with this pause between them
    bool badChecksum = false; // frame-mode writes are answered with a wrong sum
    bool noAck = false;       // packet-mode writes are answered with 0x00, not 0xFF
    int emptyBank = -1;       // packet-mode reads of this bank are answered 0xFE
    bool badIndex = false;    // the first packet of a reply carries an index equal to its count
    int dropPacket = -1;      // packet-mode replies of more packets than this lose this one (from 0) ...
    int dropBank = -1;        // ... only those to reads of this bank, when set
    int endlessByte = -1;     // the first request is answered with this byte, endlessly
    int headerOffset = -1;    // the last packet of each read reply carries headerValue at this offset (4 to 6)
    int headerValue = 0;
    bool frameGroups = false; // replies and the endless stream reach the port in whole frames, --gap apart
    bool wholeAck = false;    // packet-mode writes are acknowledged with a whole 9-byte packet, split after its fifth byte
};

// Bytes for the line, sent after a pause once what was queued before has gone.
struct Outgoing
{
    QByteArray bytes;
    std::chrono::milliseconds pause {0};
};

// One instrument of a type read over the serial link at its end of the line: frame mode
// or packet mode with acknowledgements, as the family table gives its link mode. It sees the
// bytes in the order they arrive and answers with what it would send.
class Instrument
{
public:
    Instrument(int deviceType, InstrumentMemory memory, Faults faults);

    int baudRate() const { return Family::LineRateOf(m_type); }
    std::vector<Outgoing> receive(const QByteArray &bytes);
    // The line went quiet in the middle of a frame, or the program closed its port:
    // what was half received is forgotten.
    void resync();
    // The program closed its port: a reply in progress is abandoned too.
    void disconnected();
    // After the last packet of a reply the instrument waits for its acknowledgement
    // before it takes the next request; a request that comes first is held.
    bool awaitingFinalAck() const { return m_finalAckPending; }
    std::vector<Outgoing> finalAckTimedOut();
    bool midFrame() const { return !m_rx.isEmpty() || m_skip > 0; }
    // With the endless-stream fault, once a request came: what to queue whenever the line is free.
    bool streaming() const { return m_streaming; }
    QByteArray streamChunk() const
    {
        return QByteArray(m_faults.frameGroups ? Family::FrameLength(m_type) : 64, char(m_faults.endlessByte));
    }
    std::chrono::milliseconds streamPause() const
    {
        return m_faults.frameGroups ? m_faults.pieceGap : std::chrono::milliseconds(0);
    }
    bool frameGroups() const { return m_faults.frameGroups; }

    const InstrumentMemory &memory() const { return m_memory; }
    // Whether a write changed the memory since the last call.
    bool takeMemoryChanged() { return std::exchange(m_memoryChanged, false); }

private:
    void frameMode(std::vector<Outgoing> &out);
    void packetMode(std::vector<Outgoing> &out);
    void readRequest(int obj, int bank, std::vector<Outgoing> &out);
    void writePacket(int count, int index, int obj, int bank, const QByteArray &data, std::vector<Outgoing> &out);
    void ackReceived(std::vector<Outgoing> &out);
    void send(const QByteArray &reply, std::vector<Outgoing> &out) const;
    QByteArray listReply() const;

    int m_type;
    InstrumentMemory m_memory;
    Faults m_faults;
    QByteArray m_rx;
    int m_skip = 0;                 // trailing bytes of a read request still to come
    std::vector<QByteArray> m_replyPackets; // of the reply being sent
    size_t m_nextPacket = 0;
    bool m_finalAckPending = false;
    QByteArray m_held;              // bytes received while the final acknowledgement is awaited
    QByteArray m_writeMessage;      // packets of a write received so far
    bool m_memoryChanged = false;
    bool m_streaming = false;
};
