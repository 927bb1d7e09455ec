#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>

// The master end of a pseudo-terminal: what a serial instrument would be at the far
// end of a cable. The slave end is a device path a serial port can open.
class PseudoTerminal
{
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    QString slavePath() const { return m_slavePath; }
    // Makes `path` a symbolic link to the slave, replacing a link left there before;
    // the link is removed with the terminal. Throws std::runtime_error on failure.
    void linkTo(const QString &path);

    // Waits up to `timeout` for bytes from the slave end and returns what has arrived;
    // empty after the time-out. `connected` tells whether a program has the slave open
    // (while none has, the wait lasts the whole time-out, a few milliseconds at most
    // being polled, so the caller does not spin).
    QByteArray read(std::chrono::nanoseconds timeout, bool *connected);
    // Writes everything; false when the slave end is closed (the bytes are dropped).
    bool write(const QByteArray &bytes);

private:
    int m_master = -1;
    QString m_slavePath;
    QString m_link;
};

// SIGINT and SIGTERM end the caller's loop instead of the process, so that it can
// remove what it made (the link) on the way out.
void CatchTerminationSignals();
bool TerminationRequested();
