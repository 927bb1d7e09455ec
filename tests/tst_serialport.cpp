/*
 * Checks how a port number or a path turns into a device, what a failed open reports, and that
 * bytes, signals and buffer counts agree in both directions. The far end of the line is a
 * PseudoTerminal in the same process, so no hardware is needed. Because the port sends from the
 * event loop, readMaster keeps that loop turning while it polls the master end.
 */
#include "PseudoTerminal.h"
#include "SerialPort.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The serial port layer, on a pseudo-terminal whose master end the test holds.
class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void deviceForNumber();
    void openErrors_data();
    void openErrors();
    void bytesBothWays();
};

namespace {

// Stops once size bytes have come or after 100 rounds, and returns what it has, so lost bytes show
// up as a mismatch in the caller's comparison and not as a hang.
QByteArray readMaster(PseudoTerminal &pty, int size)
{
    QByteArray got;
    // The port sends from the event loop.
    for (int i = 0; i < 100 && got.size() < size; ++i) {
        QCoreApplication::processEvents();
        bool connected = false;
        got += pty.read(std::chrono::milliseconds(10), &connected);
    }
    return got;
}

} // namespace

void TestSerialPort::deviceForNumber()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Velmar.v40"));
    QFile f(settings);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[COM]\nPortNum=3\nDevice3=/dev/ttyUSB7\n");
    f.close();
    // The file's Device3 line decides here; the test does nothing to make that device exist.
    QCOMPARE(SerialDeviceFor(3, settings), QStringLiteral("/dev/ttyUSB7"));
    // Without a mapping: the k-th present device, or none past the last.
    const QStringList present = PresentSerialDevices();
    // value() gives an empty string past the end of the list, so these checks hold on a machine
    // with any number of devices, none included.
    QCOMPARE(SerialDeviceFor(1, settings), present.value(0));
    QCOMPARE(SerialDeviceFor(256, settings), present.value(255));
    for (const QString &device : present)
        QVERIFY(device.startsWith(QLatin1String("/dev/tty")));

    SerialPort port;
    port.setSettingsFile(settings);
    port.setPortNumber(3);
    QCOMPARE(port.device(), QStringLiteral("/dev/ttyUSB7"));
    // A path set directly overrides the number, and setting the number again, even to the same 3,
    // drops the path.
    port.setDevicePath(QStringLiteral("/dev/pts/9"));
    QCOMPARE(port.device(), QStringLiteral("/dev/pts/9"));
    port.setPortNumber(3);
    QCOMPARE(port.device(), QStringLiteral("/dev/ttyUSB7"));
}

void TestSerialPort::openErrors_data()
{
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("kind");
    QTest::newRow("missing device") << 0 << int(SerialPortError::Kind::NotFound);
    QTest::newRow("held by another port") << 1 << int(SerialPortError::Kind::InUse);
    QTest::newRow("no device for the number") << 2 << int(SerialPortError::Kind::NotFound);
}

void TestSerialPort::openErrors()
{
    QFETCH(int, situation);
    PseudoTerminal pty;
    SerialPort holder;
    holder.setDevicePath(pty.slavePath());
    // The slave end is held open for each row, but only the row that asks for the same path meets
    // the conflict.
    holder.open();
    SerialPort port;
    QSignalSpy opened(&port, &SerialPort::opened);
    // The last case takes the number just past the present devices: with two devices it is 3, with
    // none it is 1.
    if (situation == 0)
        port.setDevicePath(QStringLiteral("/dev/velmar-no-such-port"));
    else if (situation == 1)
        port.setDevicePath(pty.slavePath());
    else
        port.setPortNumber(PresentSerialDevices().size() + 1);
    try {
        port.open();
        QFAIL("the port opened");
    } catch (const SerialPortError &e) {
        QTEST(int(e.kind()), "kind");
        QVERIFY(!e.platformText().isEmpty());
        // A sentence in the interface's language comes first, the platform's text after it.
        const QString message = QString::fromStdString(e.what());
        QVERIFY2(message.at(0).script() == QChar::Script_Cyrillic, qPrintable(message));
        QVERIFY(message.endsWith(QStringLiteral("\n\n") + e.platformText()));
    }
    QVERIFY(!port.isOpen());
    QCOMPARE(opened.count(), 0);
}

void TestSerialPort::bytesBothWays()
{
    PseudoTerminal pty;
    SerialPort port;
    QSignalSpy opened(&port, &SerialPort::opened);
    QSignalSpy closed(&port, &SerialPort::closed);
    QSignalSpy rx(&port, &SerialPort::rxChar);
    port.setDevicePath(pty.slavePath());
    // 56000 has no termios speed constant of its own, yet the port must accept it and report it
    // unchanged.
    port.setBaudRate(56000);
    port.open();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(port.baudRate(), 56000);

    port.write(QByteArray::fromHex("0100000302040000"));
    QVERIFY(rx.isEmpty());
    // Byte arrays compare by length, so the zero bytes at the end must arrive too.
    QCOMPARE(readMaster(pty, 8), QByteArray::fromHex("0100000302040000"));

    QVERIFY(pty.write("abcde"));
    QVERIFY(rx.wait(2000));
    // The five bytes may come in several pieces, so the first rxChar does not mean that all are
    // there; the count is polled.
    QTRY_COMPARE(port.bytesWaiting(), 5);
    QVERIFY(rx.last().at(0).toInt() > 0);
    QCOMPARE(port.read(3), QByteArray("abc"));
    QCOMPARE(port.bytesWaiting(), 2);
    port.discardBuffers();
    QCOMPARE(port.bytesWaiting(), 0);
    // With "de" discarded, a read gives an empty array at once.
    QCOMPARE(port.read(10), QByteArray());

    port.close();
    // Closing a closed port does nothing, so the signal comes once for the two calls.
    port.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY_THROWS_EXCEPTION(SerialPortError, port.write("x"));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
