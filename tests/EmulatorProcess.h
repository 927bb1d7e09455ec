#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The instrument emulator, run for one test on a pseudo-terminal of its own; it
// notes every byte the program sends it.
class EmulatorProcess
{
public:
    // `arguments` as on the emulator's command line (--type, --memory, faults).
    explicit EmulatorProcess(const QStringList &arguments);
    ~EmulatorProcess();

    bool started() const { return !m_path.isEmpty(); }
    // The device the program opens.
    QString path() const { return m_path; }
    // Everything the program sent so far, in order.
    QByteArray received() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_path;
};
