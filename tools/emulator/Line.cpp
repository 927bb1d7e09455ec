/*
 * Turns byte counts into times at the line rate and releases bytes as the caller's clock passes
 * those times. Incoming bytes go from received() to arrived(), outgoing ones from send() to due(),
 * and each direction keeps its own queue and the moment its line falls free. Nothing here waits or
 * reads the clock: the caller passes `now` and asks nextEvent() how long it may sleep.
 */
#include "Line.h"

#include <algorithm>

Line::Line(int baudRate)
    : m_byteTime(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / baudRate)))
{
}

void Line::received(const QByteArray &bytes, Clock::time_point now)
{
    Clock::time_point t = std::max(now, m_rxFree);
    for (char c : bytes) {
        t += m_byteTime;
        m_rx.emplace_back(c, t);
    }
    m_rxFree = t;
}

QByteArray Line::arrived(Clock::time_point now)
{
    QByteArray out;
    while (!m_rx.empty() && m_rx.front().second <= now) {
        out.append(m_rx.front().first);
        m_rx.pop_front();
    }
    return out;
}

void Line::send(const QByteArray &bytes, std::chrono::milliseconds pause, Clock::time_point now)
{
    if (bytes.isEmpty())
        return;
    // With blocks still queued, the pause counts from the end of the last one, even if due() is
    // called late.
    const Clock::time_point after = m_tx.empty() ? std::max(now, m_txFree) : m_txFree;
    Block block {bytes, after + pause};
    m_txFree = block.start + m_byteTime * bytes.size();
    m_tx.push_back(block);
}

QByteArray Line::due(Clock::time_point now)
{
    QByteArray out;
    while (!m_tx.empty()) {
        Block &b = m_tx.front();
        if (now < b.start)
            break;
        // A byte is through once its stop bit is; the FIFO passes them on in groups.
        int ready = std::min(int(b.bytes.size()), int((now - b.start) / m_byteTime));
        // Of a 20-byte block, 13 bytes through give 8 and 16 give 16; at 20 the last 4 go without
        // filling a group.
        if (ready < b.bytes.size())
            ready = m_wholeBlocks ? 0 : ready - ready % fifoTrigger;
        if (ready > b.sent) {
            out += b.bytes.mid(b.sent, ready - b.sent);
            b.sent = ready;
        }
        if (b.sent < b.bytes.size())
            break;
        m_tx.pop_front();
    }
    return out;
}

Line::Clock::time_point Line::nextEvent() const
{
    Clock::time_point next = Clock::time_point::max();
    if (!m_rx.empty())
        next = m_rx.front().second;
    if (!m_tx.empty()) {
        const Block &b = m_tx.front();
        const int upTo = m_wholeBlocks ? int(b.bytes.size()) : std::min(int(b.bytes.size()), b.sent + fifoTrigger);
        next = std::min(next, b.start + m_byteTime * upTo);
    }
    return next;
}

void Line::clear()
{
    m_rx.clear();
    m_tx.clear();
}
