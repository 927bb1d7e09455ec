#pragma once
#include "InstrumentMemory.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

// The instrument emulator started for one test, at the far end of its own
// pseudo-terminal, with its traffic logged.
class EmulatorLink
{
public:
    struct Traffic
    {
        double ms;       // since the emulator started
        bool fromProgram;
        QByteArray bytes;
    };

    // Plays `memories[type]` (the built-in sample when empty) with the given switches.
    EmulatorLink(int type, const QStringList &switches = {}, const std::map<int, InstrumentMemory> &memories = {});
    ~EmulatorLink();

    QString device() const { return m_device; }
    // The memory file played (empty for the built-in sample); once the emulator has
    // quit it holds what the program wrote.
    QString memoryFile() const { return m_memory; }
    // Ends the emulator, as an instrument that is switched off or unplugged.
    void quit();
    // Settings that point the program's COM1 at the emulator.
    QString settings() const;
    QList<Traffic> traffic() const;
    // All bytes the program sent, in order.
    QByteArray fromProgram() const;
    // The seconds the protocol itself makes an exchange of `commands` commands wait,
    // from what went over the line: the 50 ms before each next frame-mode request,
    // the 100 ms before each packet-mode acknowledgement.
    // The seconds the bytes of `traffic`, both ways, take on the line at the type's
    // baud rate, 10 bits a byte.
    static double LineSeconds(int type, const QList<Traffic> &traffic);
    static double ProtocolWaits(int type, int commands, const QList<Traffic> &traffic);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_device;
    QString m_memory;
};
