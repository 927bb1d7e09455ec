/*
 * Starts the emulator with a log in a temporary folder, learns the terminal's path from its first
 * output line, and later rebuilds from the log what the program sent.
 */
#include "EmulatorProcess.h"

#include <QFile>

EmulatorProcess::EmulatorProcess(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELMAR_EMULATOR),
                    arguments + QStringList{QStringLiteral("--log"), m_dir.filePath(QStringLiteral("traffic.log"))});
    // Its first line names the terminal, once the terminal is there.
    while (m_process.waitForReadyRead(5000) || m_process.canReadLine()) {
        // Output may arrive in pieces, so the loop goes on until a whole line is there. Five
        // seconds without new output, or the process's end, leave the path empty and started()
        // false.
        if (m_process.canReadLine()) {
            m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
            break;
        }
    }
}

EmulatorProcess::~EmulatorProcess()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    // Also waits after a kill, so that the process is gone before its log folder is removed.
    m_process.waitForFinished(1000);
}

QByteArray EmulatorProcess::received() const
{
    QFile log(m_dir.filePath(QStringLiteral("traffic.log")));
    QByteArray bytes;
    if (!log.open(QIODevice::ReadOnly))
        return bytes;
    // Lines read "<ms> rx <hex>" for what came from the program.
    while (!log.atEnd()) {
        const QList<QByteArray> fields = log.readLine().trimmed().split(' ');
        if (fields.size() == 3 && fields[1] == "rx")
            bytes += QByteArray::fromHex(fields[2]);
    }
    return bytes;
}
