#pragma once
#include "Vlm_printer.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

// The report page as printed into a PDF file, read back as text; empty when it
// cannot be read.
inline QString PrintedReportText()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    Tform_print::setUpPage(printer);
    form_print->print(printer);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!pdftotext.waitForFinished() || pdftotext.exitCode() != 0)
        return QString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}
