#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about box: the program's version and what it is for.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // Reads the version from "Velmar.dof" beside the program, once.
    void FormCreate();

    QLabel *ProgramIcon;
    QLabel *lbVer;
    QPlainTextEdit *Memo1;
    QPushButton *OKButton;
};

extern TfrmAbout *frmAbout;
