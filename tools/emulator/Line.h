#pragma once
#include <QByteArray>

#include <chrono>
#include <deque>

// Both directions of a serial line at its baud rate, 10 bits a byte: a pty passes
// bytes at once, so what the program writes is handed on as it would have arrived,
// and what the instrument sends is released as fast as the line would carry it. The
// receiving UART hands bytes on as a 16550 does: a FIFO's trigger level at a time, and
// what is left once the line falls quiet.
class Line
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Line(int baudRate);

    // Bytes the program wrote, read from the pty at `now`.
    void received(const QByteArray &bytes, Clock::time_point now);
    // The received bytes that have come through the line by `now`.
    QByteArray arrived(Clock::time_point now);
    // Queues bytes to send after `pause` of silence following what is queued.
    void send(const QByteArray &bytes, std::chrono::milliseconds pause, Clock::time_point now);
    // The queued bytes whose time has come by `now`.
    QByteArray due(Clock::time_point now);
    bool sending() const { return !m_tx.empty(); }
    // When the next byte arrives or leaves; Clock::time_point::max() when nothing waits.
    Clock::time_point nextEvent() const;
    Clock::time_point lastTransmitted() const { return m_txFree; }
    void clear();
    // Each block is passed on whole once its last byte is through, not in FIFO groups.
    void setWholeBlocks(bool whole) { m_wholeBlocks = whole; }

private:
    struct Block
    {
        QByteArray bytes;
        Clock::time_point start; // when its first byte begins
        int sent = 0;
    };
    static constexpr int fifoTrigger = 8;
    Clock::duration m_byteTime;
    std::deque<std::pair<char, Clock::time_point>> m_rx; // byte and when its stop bit ends
    Clock::time_point m_rxFree {};
    std::deque<Block> m_tx;
    Clock::time_point m_txFree {};
    bool m_wholeBlocks = false;
};
