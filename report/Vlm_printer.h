#pragma once
#include <QWidget>

class Chart;

// The report window. It is never shown as such: its charts hold the same traces
// as the main window's and are painted onto the report page.
class Tform_print : public QWidget
{
    Q_OBJECT
public:
    explicit Tform_print(QWidget *parent = nullptr);

    Chart *QRChart1; // the overview, as on the main window
    Chart *QRChart2; // the main chart
};

extern Tform_print *form_print;
