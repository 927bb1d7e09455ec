#include "Frm_chkdev.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChkDev *frmChkDev = nullptr;

TfrmChkDev::TfrmChkDev(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChkDev"));
    chbShow = new QCheckBox(QStringLiteral("показывать это окно перед сеансом связи"), this);
    chbShow->setObjectName(QStringLiteral("chbShow"));
    chbShow->setChecked(true);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btConnect = new QPushButton(QStringLiteral("Связь"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btConnect, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btConnect);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(chbShow);
    layout->addLayout(buttons);
}
