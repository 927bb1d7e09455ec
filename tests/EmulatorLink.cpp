/*
 * Runs the emulator as a child process with a temporary folder for its log and memory file. The
 * constructor starts it and takes the first line it prints as the device, which settings() hands
 * to the program under test. Afterwards traffic() parses the log, and the timing helpers compute
 * from such a list how much of an exchange's duration the protocol and the line account for.
 */
#include "EmulatorLink.h"
#include "ChildProcess.h"
#include "FamilyTables.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QtTest>

EmulatorLink::EmulatorLink(int type, const QStringList &switches, const std::map<int, InstrumentMemory> &memories)
{
    QStringList args{QStringLiteral("--type"), QString::number(type), QStringLiteral("--log"),
                     m_dir.filePath(QStringLiteral("traffic.log"))};
    if (!memories.empty()) {
        m_memory = m_dir.filePath(QStringLiteral("memory.json"));
        SaveMemory(m_memory, memories);
        args << QStringLiteral("--memory") << m_memory;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithParent(m_process);
    m_process.start(QStringLiteral(VELMAR_EMULATOR), args + switches);
    if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
        QTest::qFail("the emulator did not start", __FILE__, __LINE__);
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

EmulatorLink::~EmulatorLink()
{
    quit();
}

// Asks the process to end and kills it if it has not done so within 3 seconds. A second call, as
// from the destructor after a test's own, returns at once when the process has ended.
void EmulatorLink::quit()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
}

QString EmulatorLink::settings() const
{
    return QStringLiteral("[COM]\nPortNum=1\nDevice1=%1\n").arg(m_device);
}

// Reads the log afresh on each call. A line has three fields, time, direction and hex bytes;
// others are skipped. The direction is the emulator's view, so "rx" is what the program sent. A
// log that cannot be opened gives an empty list.
QList<EmulatorLink::Traffic> EmulatorLink::traffic() const
{
    QList<Traffic> list;
    QFile f(m_dir.filePath(QStringLiteral("traffic.log")));
    if (!f.open(QIODevice::ReadOnly))
        return list;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() == 3)
            list.append({parts[0].toDouble(), parts[1] == "rx", QByteArray::fromHex(parts[2])});
    }
    return list;
}

QByteArray EmulatorLink::fromProgram() const
{
    QByteArray all;
    for (const Traffic &t : traffic())
        if (t.fromProgram)
            all += t.bytes;
    return all;
}

// Varnel types wait between commands, so the first is free: 5 commands give 0.2 s. For the others
// `commands` is not used; the acknowledgements found in the program's bytes count 0.1 s each.
double EmulatorLink::ProtocolWaits(int type, int commands, const QList<Traffic> &traffic)
{
    if (Family::FamilyOf(type) == Family::Kind::Varnel)
        return 0.050 * double(commands - 1);
    const QByteArray ack = Wire::AckFrame();
    int acks = 0;
    for (const Traffic &t : traffic)
        if (t.fromProgram)
            acks += int(t.bytes.count(ack));
    return 0.100 * acks;
}

double EmulatorLink::LineSeconds(int type, const QList<Traffic> &traffic)
{
    qint64 bytes = 0;
    for (const Traffic &t : traffic)
        bytes += t.bytes.size();
    // At 9600 baud 960 bytes take one second, at 56000 it takes 5600.
    return double(bytes) * 10.0 / (Family::FamilyOf(type) == Family::Kind::Varnel ? 9600 : 56000);
}
