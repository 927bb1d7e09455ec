#pragma once
#include <QDialog>

// The device link window: the instrument's lists beside the database.
class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

extern TForm2 *Form2;
