#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The link settings dialog. The main window shows exactly one of btOK (settings
// only) and btConnect (settings, then the link); either closes with OK.
class TfrmChkDev : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChkDev(QWidget *parent = nullptr);

    QPushButton *btOK;
    QPushButton *btConnect;
    QPushButton *BitBtn1;
    QCheckBox *chbShow;
};

extern TfrmChkDev *frmChkDev;
