#pragma once
#include "TraceCsv.h"

class TForm1;

// The traces on the main chart as CSV: each shown trace's points, headed by its
// number and name, within the chart's window or over the whole range.
enum class ExportSpan { Window, WholeRange };
QVector<Plot::CsvTrace> shownTraces(const TForm1 &form, ExportSpan span);

// "Экспорт в CSV...": asks for the file, its span and number format, and writes it.
void exportTracesCsv(TForm1 &form);
// "Сохранить отчёт в PDF...": the report page straight into a PDF file.
void saveReportPdf(TForm1 &form);
