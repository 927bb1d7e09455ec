/*
 * Lets the user choose a serial port and a device type, or finds the type by probing the port.
 * Detection runs on events: btTypeClick sends the frame-mode probe, portRxChar collects the reply,
 * and CHKDEV_Timer ends the wait; after silence PORTOPEN_Timer starts a second round in packet
 * mode. The port's line rate tells the two rounds apart, and `probing` stays set across both. OK
 * stores the port and the tick in the settings file and hands the type to onDeviceTypeChosen. Each
 * showing rereads the settings and keeps the previous selections for Отмена to restore.
 */
#include "Frm_chkdev.h"
#include "Application.h"
#include "Detection.h"
#include "ExchangeText.h"
#include "FamilyTables.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramFiles.h"
#include "DisplayState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

TfrmChkDev *frmChkDev = nullptr;

namespace {

constexpr int portCount = 256;
// The type list holds the types read over the serial link, each with its index as the
// item's data, then the placeholder of a type not determined.
const int placeholder = int(Family::SerialLinkTypes().size());
// Milliseconds. Each probe waits this long even if the reply comes early, so a silent instrument
// is reported after about 2000 + 200 + 2000 = 4200 ms.
constexpr int answerWait = 2000;
constexpr int packetProbeDelay = 200;
const QString section = QStringLiteral("COM");
const QString detecting = QStringLiteral("определяется, пожалуйста подождите...");
const QString undetermined = QStringLiteral("!!!не определен!!!");
// Styles that open a list over its box show every entry at once (all 256 ports);
// this keeps the list below the box, to its number of visible entries.
const QString listBelowBox = QStringLiteral("QComboBox { combobox-popup: 0; }");

QString settingsFile()
{
    return TheProgramFiles ? TheProgramFiles->settingsFile() : QString();
}

QString portEntry(int portNumber, const QString &device)
{
    return QStringLiteral("COM%1 — %2").arg(portNumber).arg(device.isEmpty() ? QStringLiteral("нет устройства") : device);
}

} // namespace

// InUse and NoAccess open with the same sentence, and NoAccess adds the access hint for the
// device. Only Other leaves the switch, for the general form that quotes the platform's own text.
QString PortOpenMessage(SerialPortError::Kind kind, const QString &platformText, const QString &device)
{
    switch (kind) {
    case SerialPortError::Kind::InUse:
        return QStringLiteral("Порт уже используется");
    case SerialPortError::Kind::NoAccess:
        return QStringLiteral("Порт уже используется\n\n") + SerialAccessHint(device);
    case SerialPortError::Kind::NotFound:
        return QStringLiteral("Порт не найден");
    case SerialPortError::Kind::Other:
        break;
    }
    return SerialOpenSentence(kind, device) + QStringLiteral("\n\n") + platformText;
}

TfrmChkDev::TfrmChkDev(const DisplayState &display, QWidget *parent) : QDialog(parent), m_display(display)
{
    setObjectName(QStringLiteral("frmChkDev"));
    setWindowTitle(QStringLiteral("Настройка параметров связи"));
    cb_PortNum = new QComboBox(this);
    cb_PortNum->setObjectName(QStringLiteral("cb_PortNum"));
    cb_PortNum->setStyleSheet(listBelowBox);
    cbDevType = new QComboBox(this);
    cbDevType->setObjectName(QStringLiteral("cbDevType"));
    for (const int type : Family::SerialLinkTypes())
        cbDevType->addItem(Family::TypeName(type), type);
    // Added after the types, so its row number equals `placeholder`. It carries no data, so
    // currentData() is invalid on it and findData() never returns it.
    cbDevType->addItem(undetermined);
    cbDevType->setCurrentIndex(-1);
    cbDevType->setMaxVisibleItems(5);
    cbDevType->setStyleSheet(listBelowBox);
    cbDevType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Reserves room for the longest text the placeholder takes, so that it is not cut off while
    // detection runs.
    cbDevType->setMinimumContentsLength(int(detecting.size()));
    btType = new QPushButton(QStringLiteral("Определить тип"), this);
    btType->setObjectName(QStringLiteral("btType"));
    // Buttons of a dialog are auto-default: without this, Enter pressed while the focus is here
    // would start a detection instead of pressing the default button.
    btType->setAutoDefault(false);
    chbShow = new QCheckBox(QStringLiteral("показывать это окно перед сеансом связи"), this);
    chbShow->setObjectName(QStringLiteral("chbShow"));
    chbShow->setChecked(true);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btConnect = new QPushButton(QStringLiteral("Связь"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    port = new SerialPort(this);
    port->setObjectName(QStringLiteral("port"));
    port->setBaudRate(Detection::frameModeBaud);
    CHKDEV_Timer = new QTimer(this);
    CHKDEV_Timer->setObjectName(QStringLiteral("CHKDEV_Timer"));
    PORTOPEN_Timer = new QTimer(this);
    PORTOPEN_Timer->setObjectName(QStringLiteral("PORTOPEN_Timer"));
    PORTOPEN_Timer->setInterval(packetProbeDelay);

    // `activated` comes only from the user's choice. With currentIndexChanged, every SelectPort
    // call would also open the port to try it.
    connect(cb_PortNum, qOverload<int>(&QComboBox::activated), this, reporting([this] { cb_PortNumChange(); }));
    connect(cbDevType, qOverload<int>(&QComboBox::activated), this, reporting([this] { cbDevTypeChange(); }));
    connect(btType, &QPushButton::clicked, this, reporting([this] { btTypeClick(); }));
    // A grayed state comes only from the settings file; a click leaves ticked or clear.
    connect(chbShow, &QCheckBox::clicked, chbShow, [this] { chbShow->setTristate(false); });
    connect(btOK, &QPushButton::clicked, this, reporting([this] { btOKClick(); }));
    connect(btConnect, &QPushButton::clicked, this, reporting([this] { btConnectClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, reporting([this] { BitBtn1Click(); }));
    connect(port, &SerialPort::rxChar, this, reporting([this](int count) { portRxChar(count); }));
    connect(CHKDEV_Timer, &QTimer::timeout, this, reporting([this] { CHKDEV_TimerTimer(); }));
    connect(PORTOPEN_Timer, &QTimer::timeout, this, reporting([this] { PORTOPEN_TimerTimer(); }));

    auto *fields = new QGridLayout;
    auto *portLabel = new QLabel(QStringLiteral("Порт:"), this);
    portLabel->setBuddy(cb_PortNum);
    auto *typeLabel = new QLabel(QStringLiteral("Тип прибора:"), this);
    typeLabel->setBuddy(cbDevType);
    fields->addWidget(portLabel, 0, 0);
    fields->addWidget(cb_PortNum, 0, 1);
    fields->addWidget(typeLabel, 1, 0);
    fields->addWidget(cbDevType, 1, 1);
    fields->addWidget(btType, 1, 2);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btConnect);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(chbShow);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    // Comes last because it fills the port list and sets the port number and the tick, so these
    // objects must exist by now.
    FormCreate();
}

void TfrmChkDev::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmChkDev::FormCreate()
{
    port->setSettingsFile(settingsFile());
    for (int k = 1; k <= portCount; ++k)
        cb_PortNum->addItem(QStringLiteral("COM%1").arg(k));
    ReadSettings();
}

// Missing entries read as port 1 and a ticked box. A stored port of 300 lies outside 1..256 and
// also becomes COM1.
void TfrmChkDev::ReadSettings()
{
    const QString file = settingsFile();
    const IniFile ini(file);
    const int portNumber = ini.readInteger(section, QStringLiteral("PortNum"), 1);
    // A number outside the list would leave no entry selected and be stored as 0.
    SelectPort(portNumber >= 1 && portNumber <= portCount ? portNumber : 1);
    SetShowState(ini.readInteger(section, QStringLiteral("Show"), 1));
}

// Rewrites only the texts of the rows, so the selection and the rule that row k - 1 is COMk both
// hold.
void TfrmChkDev::ShowPortDevices()
{
    const QStringList devices = SerialDevicesForPorts(portCount, settingsFile());
    for (int k = 1; k <= portCount; ++k)
        cb_PortNum->setItemText(k - 1, portEntry(k, devices.at(k - 1)));
}

// Keeps the port object and the list in step: port 5 is row 4. The port is not opened here.
void TfrmChkDev::SelectPort(int portNumber)
{
    port->setPortNumber(portNumber);
    cb_PortNum->setCurrentIndex(portNumber - 1);
}

// The inverse of SetShowState. The grayed state is kept as 2, so a setting of 2 survives an OK
// when the box was not clicked.
int TfrmChkDev::ShowState() const
{
    switch (chbShow->checkState()) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    }
    return 1;
}

// A value other than 0 and 2 shows as ticked. Three-state mode is on for 2 alone, so that clicks
// otherwise switch between ticked and clear.
void TfrmChkDev::SetShowState(int state)
{
    chbShow->setTristate(state == 2);
    chbShow->setCheckState(state == 0 ? Qt::Unchecked : state == 2 ? Qt::PartiallyChecked : Qt::Checked);
}

void TfrmChkDev::FormActivate()
{
    // The three saved values are taken before ReadSettings and the type selection overwrite them;
    // BitBtn1Click puts them back.
    savedShow = ShowState();
    savedPortNum = port->portNumber();
    savedDevType = cbDevType->currentIndex();
    ReadSettings();
    // Looked for at each showing, not at start-up: devices come and go meanwhile.
    ShowPortDevices();
    // A detection left running by a cancelled showing goes on: the dialog shows it
    // detecting, with the type list and OK out of reach, until it completes.
    cbDevType->setCurrentIndex(probing ? placeholder : indexOfType(m_display.deviceType));
    if (probing)
        return;
    cbDevTypeChange();
}

int TfrmChkDev::indexOfType(int type) const
{
    // A type read from files shows the placeholder.
    const int index = cbDevType->findData(type);
    // A type that has a family but no row gives the placeholder. A type without a family keeps the
    // -1 of findData, which leaves the list with nothing selected.
    return index >= 0 || !Family::FamilyOf(type) ? index : placeholder;
}

// Also called after selections made in code, which send no `activated`, so that the buttons follow
// the list. The choice itself is passed on only by btOKClick.
void TfrmChkDev::cbDevTypeChange()
{
    // Only a device type is a choice: not the placeholder, not an empty selection.
    const int type = cbDevType->currentIndex();
    btOK->setEnabled(type >= 0 && type < placeholder);
    btConnect->setEnabled(btOK->isEnabled());
}

// Tries the chosen port by opening and closing it at once. If that fails, the list and the port
// object return to the previous number, so a port that cannot be opened does not stay selected.
void TfrmChkDev::cb_PortNumChange()
{
    const int previous = port->portNumber();
    port->setPortNumber(cb_PortNum->currentIndex() + 1);
    try {
        port->open();
        port->close();
    } catch (const SerialPortError &e) {
        // Shown before SelectPort goes back, while the port object still stands for the port that
        // failed.
        Messages::warning(PortOpenMessage(e.kind(), e.platformText(), port->device()));
        port->close();
        SelectPort(previous);
    }
}

// Starts the first round. The type list and both accepting buttons stay disabled until
// CHKDEV_TimerTimer finishes the detection, since no type is chosen meanwhile.
void TfrmChkDev::btTypeClick()
{
    cbDevType->setItemText(placeholder, detecting);
    cbDevType->setCurrentIndex(placeholder);
    btOK->setEnabled(false);
    btConnect->setEnabled(false);
    cbDevType->setEnabled(false);
    SendProbe(Detection::frameModeBaud, Detection::FrameModeProbe());
}

// One round of detection: sets the rate, locks the controls, opens the port, starts the wait and
// sends the probe. Nothing is sent and no wait starts when the port fails to open.
void TfrmChkDev::SendProbe(int baud, const QByteArray &probe)
{
    port->setBaudRate(baud);
    SetProbing(true);
    try {
        port->open();
    } catch (...) {
        // The detecting state stays until a later detection completes.
        SetProbing(false);
        // The error still reaches the caller; the port list and the detect button are already
        // usable again, so another port can be tried.
        throw;
    }
    // One buffer serves both directions: it holds the probe until it is written, then is replaced
    // by zeroed room for the reply.
    probeBuffer = probe;
    CHKDEV_Timer->setInterval(answerWait);
    CHKDEV_Timer->start();
    // Reset before the write, so that bytes of an earlier round are not counted as an answer to
    // this probe.
    probeCount = 0;
    port->write(probeBuffer);
    probeBuffer = QByteArray(Detection::replyCapacity, '\0');
}

// Keeps the port number fixed and a second detection from starting. The flag is not cleared in the
// pause between the two rounds.
void TfrmChkDev::SetProbing(bool on)
{
    probing = on;
    btType->setEnabled(!on);
    cb_PortNum->setEnabled(!on);
}

void TfrmChkDev::portRxChar(int count)
{
    const QByteArray bytes = port->read(count);
    // The free room, limited to 0 and to what arrived: with 1000 bytes held and 50 arriving, 24
    // are kept and the count becomes 1050. The next call finds 1024 - 1050 = -26, keeps nothing
    // and only counts, because DeviceTypeOfReply judges by the full length.
    const int kept = std::clamp(int(probeBuffer.size()) - probeCount, 0, int(bytes.size()));
    if (kept > 0)
        std::memcpy(probeBuffer.data() + probeCount, bytes.constData(), size_t(kept));
    probeCount += qint32(bytes.size());
}

// Ends a round. Silence in frame mode leads to the packet round, silence in packet mode to the
// warning, and any bytes at all to DeviceTypeOfReply, without a second round.
void TfrmChkDev::CHKDEV_TimerTimer()
{
    port->close();
    // A QTimer repeats, so left running it would end the next round early or finish the detection
    // twice.
    CHKDEV_Timer->stop();
    // The rate set by SendProbe tells which probe has just been waited for.
    if (probeCount == 0 && port->baudRate() != Detection::packetModeBaud) {
        PORTOPEN_Timer->start();
        return;
    }
    if (probeCount == 0) {
        Messages::warning(NoAnswerText);
        cbDevType->setItemText(placeholder, undetermined);
        cbDevType->setCurrentIndex(placeholder);
    } else if (const std::optional<int> type = Detection::DeviceTypeOfReply(probeBuffer, probeCount)) {
        // The reply names a type index, which need not be the row number. For example, 257 bytes
        // with an averaging byte of 4, a power of two, select the row of VarnelV4.
        cbDevType->setCurrentIndex(indexOfType(*type));
    }
    // Enables OK and Связь again if a type is now selected.
    cbDevTypeChange();
    cbDevType->setEnabled(true);
    SetProbing(false);
}

void TfrmChkDev::PORTOPEN_TimerTimer()
{
    // Stopped first: a port that fails to open must not be tried again every 200 ms.
    PORTOPEN_Timer->stop();
    // The second and last round: at the packet rate CHKDEV_TimerTimer finishes whether or not
    // anything answered.
    SendProbe(Detection::packetModeBaud, Detection::PacketModeProbe());
}

// The settings are written first, then the type is handed over, then the dialog closes. An
// exception from onDeviceTypeChosen leaves the dialog open, because accept() is not reached.
void TfrmChkDev::btOKClick()
{
    IniFile ini(settingsFile());
    ini.writeInteger(section, QStringLiteral("PortNum"), cb_PortNum->currentIndex() + 1);
    ini.writeInteger(section, QStringLiteral("Show"), ShowState());
    CHKDEV_Timer->stop();
    // OK is enabled only on a type, never on the placeholder.
    if (const QVariant chosen = cbDevType->currentData(); onDeviceTypeChosen && chosen.isValid())
        onDeviceTypeChosen(chosen.toInt());
    accept();
}

void TfrmChkDev::btConnectClick()
{
    btOKClick();
}

void TfrmChkDev::BitBtn1Click()
{
    SetShowState(savedShow);
    SelectPort(savedPortNum);
    cbDevType->setCurrentIndex(savedDevType);
    // Names the base class on purpose: the overridden reject() calls this method, so a plain
    // reject() would recurse without end.
    QDialog::reject();
}

// Qt sends Escape and the window's close button here, so they restore the saved selections just as
// Отмена does.
void TfrmChkDev::reject()
{
    BitBtn1Click();
}
