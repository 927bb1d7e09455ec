#pragma once
#include "ExecutionCom.h"

#include <QDialog>

// The device link window: the instrument's lists beside the database.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    // The single transfer job of the program.
    TExecutionCom job;
};

extern TForm2 *Form2;
