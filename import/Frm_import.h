#pragma once
#include <QDialog>

// The import dialog for databases of the program's earlier versions.
class TfrmImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImport(QWidget *parent = nullptr);
};

extern TfrmImport *frmImport;
