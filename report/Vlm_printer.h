#pragma once
#include "ReportPage.h"

#include <QWidget>

class Chart;
class QPainter;
class QPrinter;

// The report window. It is never shown as such: it holds what the print command
// put on the report page, and its charts hold the same traces as the main
// window's, so the page always shows what the screen shows.
class Tform_print : public QWidget
{
    Q_OBJECT
public:
    explicit Tform_print(QWidget *parent = nullptr);

    Chart *QRChart1; // the overview, as on the main window
    Chart *QRChart2; // the main chart

    // What the print command put on the page.
    ReportContent content;

    // A4 portrait with 10 mm margins, at the layout's resolution.
    static void setUpPage(QPrinter &printer);
    // Paints the page: the preview, the paper and a PDF file all come from here.
    void print(QPrinter &printer);
    // The preview, from which the user prints the page or saves it as PDF.
    void preview(QWidget *over);
};

extern Tform_print *form_print;
