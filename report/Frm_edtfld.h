#pragma once
#include <QDialog>

// The name editor of a trace.
class TfrmEdtFld : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEdtFld(QWidget *parent = nullptr);
};

extern TfrmEdtFld *frmEdtFld;
