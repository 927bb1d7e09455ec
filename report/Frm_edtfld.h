#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The name editor: changes the name of the current trace of the database list.
class TfrmEdtFld : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEdtFld(QWidget *parent = nullptr);

    // Takes the current trace's name at every showing.
    void FormActivate();
    // Stores the name (its first 100 characters) and closes with OK.
    void BitBtn1Click();

    QLabel *Label1;
    QLineEdit *edName;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmEdtFld *frmEdtFld;
