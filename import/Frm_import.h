#pragma once
#include "OldSource.h"

#include <QDialog>
#include <QElapsedTimer>

class CommandList;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The import dialog for databases of the program's earlier versions: the user picks
// a file of the old database, converts its records into trace blocks on the
// transfer job's command list, and closes with OK to have the job store them.
class TfrmImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImport(QWidget *parent = nullptr);

    // Run at every showing: back to the state without a file.
    void FormActivate();
    void btFileClick();
    // Prepares the two tables for the chosen file and returns the version code.
    int DetectVersion(const QString &fileName);
    void btStartClick();
    void btSaveClick();

    QLabel *lbVer;
    QComboBox *cbSoftVer;
    QLabel *lbFile;
    QLineEdit *edDir;
    QPushButton *btFile;
    QLabel *lbProgress;
    QProgressBar *pbImport;
    QPushButton *btStart;
    QPushButton *btSave;
    QPushButton *BitBtn1;

    AccessConnection db;
    OldTableSource t_imaster;
    OldTableSource t_idetail;

    // The transfer job's command list, handed over before the dialog is shown.
    CommandList *cmdList = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Shows the progress of a conversion; repaints at most every few tens of
    // milliseconds, without letting other events in.
    void showProgress(int done, int total);
    QElapsedTimer m_paintClock;
};

extern TfrmImport *frmImport;
