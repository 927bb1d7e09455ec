// velmar-emulator: one instrument at the far end of a pseudo-terminal, for trying
// the link without an instrument and for the link tests.
#include "FamilyTables.h"
#include "Instrument.h"
#include "InstrumentMemory.h"
#include "IniFile.h"
#include "Line.h"
#include "PseudoTerminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono;

// Quiet time after which a half-received frame is dropped, and how long the
// instrument waits for the acknowledgement of its last packet.
constexpr milliseconds resyncAfter {50};
constexpr milliseconds finalAckWait {300};

// The default applies only when the option is absent. One that is given but does not parse as a
// decimal number throws, so a mistyped value ends the program through main's catch instead of
// running with the default.
int intOption(const QCommandLineParser &args, const QString &name, int defaultValue)
{
    if (!args.isSet(name))
        return defaultValue;
    bool ok = false;
    const int v = args.value(name).toInt(&ok);
    if (!ok)
        throw std::runtime_error("--" + name.toStdString() + " needs a whole number");
    return v;
}

// With --log: what came from the program and what went to it, by milliseconds since
// the start, as the bytes passed the pseudo-terminal.
class TrafficLog
{
public:
    // An empty path leaves the file closed, which turns note() into a no-op, so the caller can
    // create the log whether or not --log was given. Unbuffered writing puts each line in the file
    // at once, so it can be followed while the emulator runs.
    explicit TrafficLog(const QString &path) : m_file(path)
    {
        if (!path.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw std::runtime_error("cannot write " + path.toStdString());
        m_start.start();
    }
    void note(const char *direction, const QByteArray &bytes)
    {
        // Nanoseconds divided by 1e6 give milliseconds with three decimals: 1234567 ns and the
        // bytes 0A FF read from the program become "1.235 rx 0aff".
        if (m_file.isOpen())
            m_file.write(QByteArray::number(m_start.nsecsElapsed() / 1e6, 'f', 3) + ' ' + direction + ' ' + bytes.toHex() + '\n');
    }

private:
    QFile m_file;
    QElapsedTimer m_start;
};

// Maps port k of the program's settings file to the emulator for as long as it runs,
// and gives the key back its old value afterwards.
class PortMapping
{
public:
    PortMapping(const QString &settingsFile, int port, const QString &device)
        : m_file(settingsFile), m_key(QStringLiteral("Device%1").arg(port))
    {
        // The old value has to be read before the key is overwritten, or the destructor would put
        // back the emulator's own device.
        m_previous = m_file.readString(QStringLiteral("COM"), m_key, QString());
        m_file.writeString(QStringLiteral("COM"), m_key, device);
    }
    ~PortMapping()
    {
        // An exception leaving a destructor would terminate the process, so a failure to restore
        // the key is only reported.
        try {
            IniFile(m_file.path()).writeString(QStringLiteral("COM"), m_key, m_previous);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "velmar-emulator: %s\n", e.what());
        }
    }

private:
    IniFile m_file;
    QString m_key;
    QString m_previous;
};

// With --memory, what the program wrote is kept in the file: once the program has let
// go of the port, and on the way out.
void keepWrites(Instrument &instrument, const QString &memoryFile, int deviceType)
{
    // Without --memory the path is empty, and what the program wrote lasts only as long as the
    // emulator runs.
    if (instrument.takeMemoryChanged() && !memoryFile.isEmpty())
        UpdateMemory(memoryFile, deviceType, instrument.memory());
}

// One thread does everything. Each pass hands bytes that have come through the line to the
// instrument, queues its replies, writes out what is due and then waits in pty.read(). Bytes read
// at the end of a pass only enter the line there; the instrument sees them on a later pass, once
// their time on the line is over.
void run(PseudoTerminal &pty, Instrument &instrument, TrafficLog &log, const QString &memoryFile, int deviceType,
         int lineRate)
{
    Line line(lineRate);
    line.setWholeBlocks(instrument.frameGroups());
    Line::Clock::time_point lastInput = Line::Clock::now();
    bool wasConnected = false;
    while (!TerminationRequested()) {
        // One reading of the clock serves all decisions of the pass, so the bytes taken, the
        // timeouts and the wake time agree with each other.
        const auto now = Line::Clock::now();
        const QByteArray in = line.arrived(now);
        // The quiet time is checked only in a pass that brought no bytes, and it counts from when
        // bytes came through the line, not from when they were read from the terminal. A long
        // frame sent at a low rate is therefore not dropped while its bytes are still arriving.
        if (!in.isEmpty()) {
            lastInput = now;
            for (const Outgoing &o : instrument.receive(in))
                line.send(o.bytes, o.pause, now);
        } else if (instrument.midFrame() && now - lastInput > resyncAfter) {
            instrument.resync();
        }
        // The wait starts when the last byte has left the line, not when the packet was queued. At
        // 9600 baud 400 bytes take about 417 ms, so counting from queueing would time out before
        // the program had the whole reply.
        if (instrument.awaitingFinalAck() && !line.sending() && now - line.lastTransmitted() > finalAckWait)
            for (const Outgoing &o : instrument.finalAckTimedOut())
                line.send(o.bytes, o.pause, now);
        const QByteArray out = line.due(now);
        if (!out.isEmpty()) {
            pty.write(out);
            log.note("tx", out);
        }
        // The stream is topped up only when the queue is empty, so it cannot grow faster than the
        // line carries it. Doing this after due() means a chunk that has just finished is followed
        // by the next in the same pass, and nextEvent() below already takes it into account.
        if (instrument.streaming() && !line.sending())
            line.send(instrument.streamChunk(), instrument.streamPause(), now);

        // nextEvent() gives time_point::max() when nothing waits; the 100 ms limit keeps the wait
        // finite so that the loop returns to its termination test.
        auto wake = std::min(line.nextEvent(), now + milliseconds(100));
        // Both timeout tests above use a strict comparison, so waking exactly at the limit would
        // find nothing to do. The extra millisecond puts the wake time past it.
        if (instrument.midFrame())
            wake = std::min(wake, lastInput + resyncAfter + milliseconds(1));
        if (instrument.awaitingFinalAck() && !line.sending())
            wake = std::min(wake, line.lastTransmitted() + finalAckWait + milliseconds(1));
        bool connected = true;
        const QByteArray bytes = pty.read(wake - now, &connected);
        if (!bytes.isEmpty()) {
            log.note("rx", bytes);
            // The clock is read again because pty.read() may have waited up to about 100 ms. Using
            // `now` would date the bytes before they came and let them through the line too early.
            line.received(bytes, Line::Clock::now());
        }
        // Acts only on the change from connected to disconnected, so waiting for a first program
        // does nothing here. Bytes still on the line are dropped first, so that the next program
        // to open the port does not receive the tail of an old reply.
        if (wasConnected && !connected) {
            line.clear();
            instrument.disconnected();
            keepWrites(instrument, memoryFile, deviceType);
        }
        wasConnected = connected;
    }
    // A termination request can end the loop while the program still holds the port, in which case
    // the branch above has not run for its latest writes.
    keepWrites(instrument, memoryFile, deviceType);
}

// The types the emulator plays, as the family table names them: "0 Varnel ver.3 (frames), ...".
QString serialTypes()
{
    QStringList types;
    // The text is used both in the help for --type and in the error for a wrong type, so both
    // follow the family table.
    for (const int type : Family::SerialLinkTypes()) {
        const bool frames = Family::LinkModeOf(type) == Family::LinkMode::Frames;
        types << QStringLiteral("%1 %2 (%3)").arg(type).arg(Family::TypeName(type),
                                                        frames ? QStringLiteral("frames") : QStringLiteral("packets"));
    }
    return types.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmar-emulator"));
    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral(
        "Plays one serial instrument on a pseudo-terminal and prints the terminal's path."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("type"), QStringLiteral("Device type: %1.").arg(serialTypes()),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("memory"),
         QStringLiteral("Memory file to play (default: the built-in sample); what the program writes is kept in it."),
         QStringLiteral("file")},
        {QStringLiteral("link"), QStringLiteral("Also make this path a symbolic link to the terminal."), QStringLiteral("path")},
        {QStringLiteral("settings"),
         QStringLiteral("Point the program's port (see --port) at the terminal in this settings file (Velmar.v40) "
                        "while the emulator runs."),
         QStringLiteral("file")},
        {QStringLiteral("port"), QStringLiteral("The port number --settings maps (default 1)."), QStringLiteral("k")},
        {QStringLiteral("log"), QStringLiteral("Write the bytes passing each way, with their times, to this file."),
         QStringLiteral("file")},
        {QStringLiteral("make-sample"), QStringLiteral("Write a memory file with sample records of every type and exit."),
         QStringLiteral("file")},
        {QStringLiteral("unpaced"),
         QStringLiteral("Pass bytes at a megabyte a second, not at the line rate (for tests that do not measure time).")},
        {QStringLiteral("silent"), QStringLiteral("Fault: never answer.")},
        {QStringLiteral("cut"), QStringLiteral("Fault: stop every reply after n bytes."), QStringLiteral("n")},
        {QStringLiteral("pieces"), QStringLiteral("Send replies in pieces of n bytes."), QStringLiteral("n")},
        {QStringLiteral("gap"), QStringLiteral("Pause between pieces, in ms (default 40)."), QStringLiteral("ms")},
        {QStringLiteral("bad-checksum"), QStringLiteral("Fault: answer frame-mode writes with a wrong checksum.")},
        {QStringLiteral("no-ack"), QStringLiteral("Fault: answer packet-mode writes without the 0xFF acknowledgement.")},
        {QStringLiteral("empty-bank"), QStringLiteral("Fault: answer packet-mode reads of bank n with 0xFE."), QStringLiteral("n")},
        {QStringLiteral("bad-index"), QStringLiteral("Fault: the first packet of a reply carries an index not below its count.")},
        {QStringLiteral("drop-packet"),
         QStringLiteral("Fault: packet-mode replies of more than k packets lose packet k (from 0)."), QStringLiteral("k")},
        {QStringLiteral("drop-bank"), QStringLiteral("With --drop-packet: only the replies to reads of bank n."),
         QStringLiteral("n")},
        {QStringLiteral("endless"),
         QStringLiteral("Fault: answer the first request with an endless stream of this byte (hexadecimal, e.g. ff or 00)."),
         QStringLiteral("byte")},
        {QStringLiteral("header-byte"),
         QStringLiteral("Fault: the last packet of each packet-mode read reply carries this byte at this offset of its "
                        "header (4 code, 5 object, 6 bank), e.g. 4=03."),
         QStringLiteral("offset=byte")},
        {QStringLiteral("frame-groups"),
         QStringLiteral("Pass each reply to the port whole once it is through; with --endless, the stream goes in "
                        "frame-length writes, --gap apart.")},
        {QStringLiteral("whole-ack"),
         QStringLiteral("Fault: acknowledge each written packet with a whole 9-byte packet, its last 4 bytes 60 ms late.")},
    });
    // process() itself prints a message and exits for --help and for unknown options, so the code
    // below sees only options from the list above.
    args.process(app);

    // Whatever throws in this block, the objects already created in it are destroyed before the
    // handler runs, so a settings file that was already mapped gets its old value back. The exit
    // code is then 1.
    try {
        // Comes before the check of --type, because the sample file holds every type and needs
        // none chosen.
        if (args.isSet(QStringLiteral("make-sample"))) {
            SaveMemory(args.value(QStringLiteral("make-sample")), SampleMemories());
            return 0;
        }
        const int type = intOption(args, QStringLiteral("type"), 0);
        if (!Family::HasSerialLink(type))
            throw std::runtime_error(QStringLiteral("--type must be one of %1").arg(serialTypes()).toStdString());
        Faults faults;
        faults.silent = args.isSet(QStringLiteral("silent"));
        faults.cutAfter = intOption(args, QStringLiteral("cut"), -1);
        faults.pieceSize = intOption(args, QStringLiteral("pieces"), 0);
        faults.pieceGap = milliseconds(intOption(args, QStringLiteral("gap"), 40));
        faults.badChecksum = args.isSet(QStringLiteral("bad-checksum"));
        faults.noAck = args.isSet(QStringLiteral("no-ack"));
        faults.emptyBank = intOption(args, QStringLiteral("empty-bank"), -1);
        faults.badIndex = args.isSet(QStringLiteral("bad-index"));
        // Packets are counted from 0, so "not given" has to be -1; 0 would name the first packet.
        faults.dropPacket = intOption(args, QStringLiteral("drop-packet"), -1);
        faults.dropBank = intOption(args, QStringLiteral("drop-bank"), -1);
        faults.wholeAck = args.isSet(QStringLiteral("whole-ack"));
        faults.frameGroups = args.isSet(QStringLiteral("frame-groups"));
        // "4=03" splits into a decimal offset 4 and a hexadecimal value 3. With no "=" or more
        // than one, the parts are not two, both flags stay false and the option is refused like a
        // value out of range.
        if (args.isSet(QStringLiteral("header-byte"))) {
            const QStringList parts = args.value(QStringLiteral("header-byte")).split(u'=');
            bool okOffset = false, okValue = false;
            if (parts.size() == 2) {
                faults.headerOffset = parts[0].toInt(&okOffset);
                faults.headerValue = parts[1].toInt(&okValue, 16);
            }
            if (!okOffset || !okValue || faults.headerOffset < 4 || faults.headerOffset > 6 || faults.headerValue < 0
                || faults.headerValue > 255)
                throw std::runtime_error("--header-byte needs an offset 4 to 6 and a byte in hexadecimal, e.g. 4=03");
        }
        // Read as hexadecimal: "ff" gives 255, while "100" gives 256 and is refused.
        if (args.isSet(QStringLiteral("endless"))) {
            bool ok = false;
            faults.endlessByte = args.value(QStringLiteral("endless")).toInt(&ok, 16);
            if (!ok || faults.endlessByte < 0 || faults.endlessByte > 255)
                throw std::runtime_error("--endless needs a byte in hexadecimal, 00 to ff");
        }
        // The sample map is a temporary, so the chosen entry is copied out before the map goes at
        // the end of the statement. Loading before the terminal exists means that an unreadable
        // file ends the program before any path is printed or setting changed.
        InstrumentMemory memory = args.isSet(QStringLiteral("memory"))
            ? LoadMemory(args.value(QStringLiteral("memory")), type)
            : SampleMemories()[type];

        // Comes before the link and the settings file are touched, so that from then on a
        // termination request ends run() through its loop test and the destructors below still do
        // their work.
        CatchTerminationSignals();
        PseudoTerminal pty;
        if (args.isSet(QStringLiteral("link")))
            pty.linkTo(args.value(QStringLiteral("link")));
        const QString device = args.isSet(QStringLiteral("link")) ? args.value(QStringLiteral("link")) : pty.slavePath();
        // Declared after the terminal and therefore destroyed before it: the settings stop naming
        // the device while it still exists. Without --settings it stays empty and --port is not
        // even parsed.
        std::optional<PortMapping> mapping;
        if (args.isSet(QStringLiteral("settings")))
            mapping.emplace(args.value(QStringLiteral("settings")), intOption(args, QStringLiteral("port"), 1), device);
        // The first line is the terminal's path, for whoever started us.
        std::printf("%s\n", qPrintable(pty.slavePath()));
        // Standard output to a pipe is buffered in full, and run() does not return until
        // termination, so without the flush the starter would wait for the path in vain. As the
        // mapping is already done, it can use the settings file once it has read the line.
        std::fflush(stdout);
        // The memory is moved into the instrument, which from here on holds the only current
        // contents; keepWrites() asks it for them.
        Instrument instrument(type, std::move(memory), faults);
        TrafficLog log(args.value(QStringLiteral("log")));
        // At 10 bits a byte, 10'000'000 baud makes a byte last 1 µs. Unpaced runs thus still go
        // through Line, with the same order and the same pauses between blocks.
        run(pty, instrument, log, args.value(QStringLiteral("memory")), type,
            args.isSet(QStringLiteral("unpaced")) ? 10'000'000 : instrument.baudRate());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velmar-emulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
