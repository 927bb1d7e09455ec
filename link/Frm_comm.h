#pragma once
#include <QDialog>

// The exchange dialog: carries out the job's command list with the instrument.
class TfrmComm : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmComm(QWidget *parent = nullptr);
};

extern TfrmComm *frmComm;
