#include "Frm_comm.h"
#include "Application.h"
#include "ExchangeText.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramFiles.h"
#include "SerialPort.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QPushButton>
#include <QVBoxLayout>

TfrmComm *frmComm = nullptr;

TfrmComm::TfrmComm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmComm"));
    setWindowTitle(QStringLiteral("Идет обмен данными..."));
    lbFileNum = new QLabel(this);
    lbFileNum->setObjectName(QStringLiteral("lbFileNum"));
    lbFrameNum = new QLabel(this);
    lbFrameNum->setObjectName(QStringLiteral("lbFrameNum"));
    pbFile = new QProgressBar(this);
    pbFile->setObjectName(QStringLiteral("pbFile"));
    pbTotal = new QProgressBar(this);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    for (QProgressBar *bar : {pbFile, pbTotal}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    // The texts above the bars change with every step: the bars are named for what they measure.
    pbFile->setAccessibleName(QStringLiteral("Ход текущей команды"));
    pbTotal->setAccessibleName(QStringLiteral("Ход всего обмена"));
    btStop = new QPushButton(QStringLiteral("Стоп"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->setAutoDefault(false);
    exchange = new InstrumentExchange(this);
    CMD_Timer = exchange->commandTimer();
    ACK_Timer = exchange->ackTimer();
    ERR_Timer = exchange->idleTimer();
    port = exchange->port();

    // Errors are reported where they are raised: one that unwinds through Qt's own
    // frames (a button's click, the exchange's signal) leaves them half done.
    connect(btStop, &QPushButton::clicked, this, reporting([this] { btStopClick(); }));
    connect(exchange, &InstrumentExchange::linkOpened, this, &TfrmComm::portOpen);
    connect(exchange, &InstrumentExchange::linkClosed, this, &TfrmComm::portClose);
    connect(exchange, &InstrumentExchange::progressed, this, &TfrmComm::showProgress);
    connect(exchange, &InstrumentExchange::ackFailed, this, [](const QString &text) { Messages::exceptionBox(text); });
    connect(exchange, &InstrumentExchange::ended, this,
            reporting([this](InstrumentExchange::End end, const QString &text) { exchangeEnded(end, text); }));

    auto *stopRow = new QHBoxLayout;
    stopRow->addStretch();
    stopRow->addWidget(btStop);
    stopRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFileNum);
    layout->addWidget(pbFile);
    layout->addWidget(lbFrameNum);
    layout->addWidget(pbTotal);
    layout->addLayout(stopRow);
    setMinimumWidth(380);
    btStop->setEnabled(false);
}

// An exchange runs from the showing of the dialog to its closing. Activation alone
// does not start or stop one: a message box over the dialog, another program taking
// the focus or the window system hiding a minimised window leave the transfer going.
void TfrmComm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        reportingErrors([this] { FormActivate(); });
}

void TfrmComm::hideEvent(QHideEvent *event)
{
    // Ending the dialog with done() hides it, so this cleanup runs after a success, a timeout and
    // a cancel alike.
    if (!event->spontaneous())
        FormDeactivate();
    QDialog::hideEvent(event);
}

// A first command that cannot start is shown in the exception box, and the dialog
// waits to be closed or stopped.
void TfrmComm::FormActivate()
{
    const QString settings = TheProgramFiles->settingsFile();
    port->setSettingsFile(settings);
    port->setPortNumber(IniFile(settings).readInteger(QStringLiteral("COM"), QStringLiteral("PortNum"), 1));
    exchange->start(cmdList);
}

void TfrmComm::FormDeactivate()
{
    exchange->cancel();
}

void TfrmComm::btStopClick()
{
    exchange->stop();
}

void TfrmComm::portOpen()
{
    btStop->setEnabled(true);
    // The only control: Space stops the exchange without a mouse, Esc as well.
    btStop->setFocus();
}

void TfrmComm::portClose()
{
    btStop->setEnabled(false);
}

void TfrmComm::showProgress(const ExchangeProgress &progress)
{
    switch (progress.command) {
    case ExchangeProgress::Command::None:
        lbFileNum->clear();
        break;
    case ExchangeProgress::Command::Running:
        lbFileNum->setText(CommandText(progress.codeCmd, progress.codeObj, progress.bank));
        break;
    case ExchangeProgress::Command::Done:
        lbFileNum->setText(SuccessText(progress.codeCmd, progress.codeObj, progress.bank));
        break;
    }
    if (progress.shownPacket < 0)
        lbFrameNum->clear();
    else
        lbFrameNum->setText(PacketProgressText(progress.shownPacket, progress.shownPacketCount));
    pbFile->setMaximum(progress.packetCount);
    pbFile->setValue(progress.packetsDone);
    pbTotal->setMaximum(progress.commandCount);
    pbTotal->setValue(progress.commandsDone);
}

void TfrmComm::exchangeEnded(InstrumentExchange::End end, const QString &text)
{
    if (end == InstrumentExchange::End::Completed) {
        done(QDialog::Accepted);
        return;
    }
    Messages::warning(text);
    done(QDialog::Rejected);
}
