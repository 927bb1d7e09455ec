#pragma once
#include "EventTable.h"
#include "TraceCsv.h"

class TForm1;

// The traces on the main chart as CSV, each headed by which trace it is and its
// name: within the chart's window, the points the main chart draws there; over the
// whole range, every sample each trace recorded, at its own step.
enum class ExportSpan { Window, WholeRange };
QVector<Plot::CsvTrace> shownTraces(const TForm1 &form, ExportSpan span);

// "Экспорт в CSV...": asks for the file, its span and number format, and writes it;
// the events table, when one is shown, follows the traces as a section of its own.
void exportTracesCsv(TForm1 &form, const Events::ShownTable *events = nullptr);
// "Сохранить отчёт в PDF...": the report page straight into a PDF file.
void saveReportPdf(TForm1 &form);
