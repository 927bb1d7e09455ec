#include "Frm_edtfld.h"

TfrmEdtFld *frmEdtFld = nullptr;

TfrmEdtFld::TfrmEdtFld(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEdtFld"));
}
