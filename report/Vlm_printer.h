#pragma once
#include <QWidget>

// The report window. It is never shown as such: its charts hold the same traces
// as the main window's and are painted onto the report page.
class Tform_print : public QWidget
{
    Q_OBJECT
public:
    explicit Tform_print(QWidget *parent = nullptr);
};

extern Tform_print *form_print;
