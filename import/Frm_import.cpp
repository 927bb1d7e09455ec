#include "Frm_import.h"

TfrmImport *frmImport = nullptr;

TfrmImport::TfrmImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImport"));
}
