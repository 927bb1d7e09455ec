#include "Frm_comm.h"

TfrmComm *frmComm = nullptr;

TfrmComm::TfrmComm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmComm"));
}
