#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QSerialPort;

// A port that cannot be opened, or a failure while reading or writing. `kind` lets a
// caller tell a port held by another program from a missing one without reading the
// platform's text, which is kept for the message. NoAccess is a device the user may
// not open at all, whoever else holds it. The message is `sentence`, in the
// interface's language (what happened, what to do), and the platform's text after it.
class SerialPortError : public std::runtime_error
{
public:
    enum class Kind { InUse, NoAccess, NotFound, Other };
    SerialPortError(Kind kind, const QString &sentence, const QString &platformText)
        : std::runtime_error((sentence + QStringLiteral("\n\n") + platformText).toStdString()), m_kind(kind),
          m_text(platformText)
    {
    }
    Kind kind() const { return m_kind; }
    QString platformText() const { return m_text; }

private:
    Kind m_kind;
    QString m_text;
};

// The serial devices present, in the order port numbers count them: USB adapters,
// then ACM modems, then the built-in ports, each by its number.
QStringList PresentSerialDevices();
// The device port number k (from 1) stands for: `Device<k>` of section COM of the
// settings file when set, else the k-th present device; empty when there is none.
QString SerialDeviceFor(int portNumber, const QString &settingsFile);
// The devices of port numbers 1 to `count` by the same rule, looked up once.
QStringList SerialDevicesForPorts(int count, const QString &settingsFile);
// How the user gets the right to open `device`, in the interface's language.
QString SerialAccessHint(const QString &device);
// What an open of `device` that failed this way means and what the user can do.
QString SerialOpenSentence(SerialPortError::Kind kind, const QString &device);

// A numbered serial port: 8 data bits, no parity, 1 stop bit, no flow control, DTR and
// RTS held inactive. Every signal arrives on the thread that owns the port.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    // Where `Device<k>` is looked up when the port opens.
    void setSettingsFile(const QString &path) { m_settingsFile = path; }
    void setPortNumber(int portNumber);
    int portNumber() const { return m_portNumber; }
    // Names the device itself (a pseudo-terminal has no number); until the next
    // setPortNumber.
    void setDevicePath(const QString &path) { m_devicePath = path; }
    // The device that open() uses.
    QString device() const;

    void setBaudRate(int baud);
    int baudRate() const { return m_baud; }

    // Throws SerialPortError when the port cannot be opened; emits opened().
    void open();
    // Emits closed() when the port was open.
    void close();
    bool isOpen() const;
    // Throws SerialPortError when the bytes cannot be queued for sending.
    void write(const QByteArray &bytes);
    // Up to `count` of the bytes waiting.
    QByteArray read(int count);
    int bytesWaiting() const;
    // Drops what was received and not read, and what is queued and not yet sent.
    void discardBuffers();

signals:
    void opened();
    void closed();
    void rxChar(int count);
    // A read or write failed after the port was opened; the port has been closed.
    void failed(const QString &platformText);

private:
    QSerialPort *m_port;
    QString m_settingsFile;
    QString m_devicePath;
    QString m_openedDevice; // named in the errors of an open port
    bool m_failing = false; // a failure of the open port is being reported
    int m_portNumber = 1;
    int m_baud = 9600;
};
