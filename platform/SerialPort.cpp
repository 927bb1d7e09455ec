/*
 * Finds the serial devices, maps port numbers to them, and runs one port through QSerialPort. A
 * number becomes a path through the settings file or the sorted list of present devices, at the
 * moment device() is asked. Failures while opening or queuing bytes are thrown as SerialPortError,
 * with a sentence for the user and the platform's text. Failures of an open port come later
 * through errorOccurred, which closes the port and emits failed().
 */
#include "SerialPort.h"
#include "IniFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>
#include <optional>

namespace {

// Rank of a device in the port count and its number within its class.
std::pair<int, int> portOrder(const QString &name)
{
    // ttyUSB1 gives {0, 1}, ttyACM0 gives {1, 0} and ttyS4 gives {2, 4}. Names of other forms get
    // rank 3, which PresentSerialDevices leaves out.
    static const QRegularExpression pattern(QStringLiteral("^tty(USB|ACM|S)(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return {3, 0};
    const QString cls = m.captured(1);
    const int rank = cls == QLatin1String("USB") ? 0 : cls == QLatin1String("ACM") ? 1 : 2;
    return {rank, m.captured(2).toInt()};
}

// Narrows Qt's error to the cases that have their own sentence for the user; the rest become
// Other.
SerialPortError::Kind kindOf(QSerialPort::SerialPortError error, const QString &device)
{
    switch (error) {
    case QSerialPort::PermissionError: {
        // A lock held by another program refuses a device we could open otherwise.
        const QFileInfo info(device);
        return info.isReadable() && info.isWritable() ? SerialPortError::Kind::InUse : SerialPortError::Kind::NoAccess;
    }
    case QSerialPort::DeviceNotFoundError:
        return SerialPortError::Kind::NotFound;
    default:
        return SerialPortError::Kind::Other;
    }
}

} // namespace

QStringList PresentSerialDevices()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        if (portOrder(info.portName()).first < 3)
            names << info.portName();
    // Pairs compare by rank and then by number, so ttyUSB2 comes before ttyUSB10, which a plain
    // text sort would reverse.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return portOrder(a) < portOrder(b); });
    // The prefix is added last because portOrder matches bare names only.
    for (QString &name : names)
        name.prepend(QStringLiteral("/dev/"));
    return names;
}

QString SerialDeviceFor(int portNumber, const QString &settingsFile)
{
    // The check also keeps constLast() from being called on an empty list.
    return portNumber >= 1 ? SerialDevicesForPorts(portNumber, settingsFile).constLast() : QString();
}

QStringList SerialDevicesForPorts(int count, const QString &settingsFile)
{
    const std::optional<IniFile> settings = settingsFile.isEmpty() ? std::nullopt : std::optional<IniFile>(settingsFile);
    const QStringList present = PresentSerialDevices();
    QStringList devices;
    for (int k = 1; k <= count; ++k) {
        const QString mapped = settings ? settings->readString(QStringLiteral("COM"), QStringLiteral("Device%1").arg(k), QString())
                                        : QString();
        // A mapped port still uses up its position in the list. With ttyUSB0 and ttyUSB1 present
        // and only Device1 set, port 2 is ttyUSB1, not ttyUSB0. Numbers past the end of the list
        // give an empty string, so the result has one entry for each port number.
        devices << (!mapped.isEmpty() ? mapped : k <= present.size() ? present.at(k - 1) : QString());
    }
    return devices;
}

QString SerialAccessHint(const QString &device)
{
    // The serial devices belong to a group (dialout on Debian) whose members may open them.
    const QString group = QFileInfo(device).group();
    // The group is empty when the device does not exist, and joining root is no advice to give, so
    // both cases name the usual group.
    const QString name = group.isEmpty() || group == QLatin1String("root") ? QStringLiteral("dialout") : group;
    return QStringLiteral("Нет прав на открытие %1. Чтобы получить доступ, добавьте пользователя в группу %2 "
                          "(sudo usermod -a -G %2 $USER) и войдите в систему заново.")
        .arg(device, name);
}

QString SerialOpenSentence(SerialPortError::Kind kind, const QString &device)
{
    switch (kind) {
    case SerialPortError::Kind::InUse:
        return QStringLiteral("Порт %1 занят другой программой. Закройте её и повторите.").arg(device);
    case SerialPortError::Kind::NoAccess:
        return SerialAccessHint(device);
    case SerialPortError::Kind::NotFound:
        return QStringLiteral("Порт %1 не найден. Подключите прибор или выберите другой порт в настройках связи.").arg(device);
    case SerialPortError::Kind::Other:
        break;
    }
    return QStringLiteral("Не удалось открыть порт %1. Проверьте подключение прибора и повторите.").arg(device);
}

SerialPort::SerialPort(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] { emit rxChar(bytesWaiting()); });
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // Open errors are thrown by open(); these come while the port is in use. A
        // device that went away fails every read again at once: the first failure
        // is reported, once the port's own handling has returned, and closes the port.
        if (m_failing || !(error == QSerialPort::ReadError || error == QSerialPort::WriteError
                           || error == QSerialPort::ResourceError))
            return;
        // Stays set until the next successful open(), so the errors that follow the first one are
        // ignored.
        m_failing = true;
        // The text is taken now, because closing the port resets its error. m_openedDevice is used
        // since device() may name another port by this time.
        const QString text = m_openedDevice + QStringLiteral(": ") + m_port->errorString();
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                // Closing first means that listeners get closed() before failed(), and find the
                // port closed when they hear of the failure.
                close();
                emit failed(text);
            },
            Qt::QueuedConnection);
    });
}

SerialPort::~SerialPort()
{
    // No closed() from a port being destroyed: its listeners may be gone already.
    m_port->blockSignals(true);
    m_port->close();
}

void SerialPort::setPortNumber(int portNumber)
{
    // The path has priority in device(), so it must be cleared for the new number to count. A port
    // already open stays on its old device until it is opened again.
    m_portNumber = portNumber;
    m_devicePath.clear();
}

QString SerialPort::device() const
{
    return m_devicePath.isEmpty() ? SerialDeviceFor(m_portNumber, m_settingsFile) : m_devicePath;
}

void SerialPort::setBaudRate(int baud)
{
    m_baud = baud;
    if (m_port->isOpen())
        m_port->setBaudRate(baud);
}

// Resolves the device, sets the line parameters, opens the port and drops DTR and RTS. opened() is
// emitted only after all of this has succeeded; a failure on the way throws with the port closed.
void SerialPort::open()
{
    const QString name = device();
    if (name.isEmpty())
        throw SerialPortError(SerialPortError::Kind::NotFound,
                              SerialOpenSentence(SerialPortError::Kind::NotFound, QStringLiteral("COM%1").arg(m_portNumber)),
                              QStringLiteral("COM%1: нет последовательного устройства с этим номером").arg(m_portNumber));
    m_port->setPortName(name);
    m_port->setBaudRate(m_baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        // The kind and the text are both read before clearError() wipes them.
        const SerialPortError::Kind kind = kindOf(m_port->error(), name);
        const SerialPortError error(kind, SerialOpenSentence(kind, name), name + QStringLiteral(": ") + m_port->errorString());
        m_port->clearError();
        throw error;
    }
    // A pseudo-terminal has no modem lines: the refusal leaves them as inactive as asked.
    for (bool (QSerialPort::*holdInactive)(bool) : {&QSerialPort::setDataTerminalReady, &QSerialPort::setRequestToSend}) {
        // The loop calls the two setters through a member pointer, each with false. Only an error
        // other than an unsupported operation counts as a failure.
        if (!(m_port->*holdInactive)(false) && m_port->error() != QSerialPort::UnsupportedOperationError) {
            // The platform's text is taken before the port is closed, which clears it.
            const SerialPortError error(SerialPortError::Kind::Other,
                                        QStringLiteral("Не удалось настроить порт %1. Проверьте подключение прибора и повторите.").arg(name),
                                        name + QStringLiteral(": ") + m_port->errorString());
            m_port->close();
            m_port->clearError();
            throw error;
        }
        // Clears a tolerated refusal, so that the check for the next line does not see the error
        // of this one.
        m_port->clearError();
    }
    m_openedDevice = name;
    m_failing = false;
    emit opened();
}

void SerialPort::close()
{
    // Closing a closed port emits nothing, so closed() comes once for each time the port was open.
    if (!m_port->isOpen())
        return;
    m_port->close();
    emit closed();
}

bool SerialPort::isOpen() const
{
    return m_port->isOpen();
}

void SerialPort::write(const QByteArray &bytes)
{
    // QSerialPort buffers the bytes, so a full count means queued, not sent. A failure during the
    // sending itself is reported through failed().
    if (!m_port->isOpen() || m_port->write(bytes) != bytes.size())
        throw SerialPortError(SerialPortError::Kind::Other,
                              QStringLiteral("Не удалось передать данные в порт %1. Проверьте подключение прибора и "
                                             "повторите обмен.")
                                  .arg(device()),
                              device() + QStringLiteral(": ")
                                  + (m_port->isOpen() ? m_port->errorString() : QStringLiteral("порт не открыт")));
}

QByteArray SerialPort::read(int count)
{
    return m_port->read(count);
}

int SerialPort::bytesWaiting() const
{
    return int(m_port->bytesAvailable());
}

void SerialPort::discardBuffers()
{
    // QSerialPort sets an error when it is asked to clear a port that is not open.
    if (m_port->isOpen())
        m_port->clear(QSerialPort::AllDirections);
}
