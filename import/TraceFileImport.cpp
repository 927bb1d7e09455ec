/*
 * Reads one file, decodes it and appends the result to the database as a trace. Each of the first
 * two steps fills in `problem` and ends the import on failure, so the append is reached only with
 * a complete record.
 */
#include "TraceFileImport.h"
#include "Dmodule.h"
#include "NumberText.h"
#include "TraceFile.h"

bool ImportTraceFile(const QString &folder, const FolderFiles::Entry &file, QString *problem)
{
    const std::optional<QByteArray> contents = FolderFiles::Read(folder, file, TraceFile::FileSize, problem);
    if (!contents)
        return false;
    const std::optional<TraceFile::Record> record = TraceFile::Decode(*contents, problem);
    if (!record)
        return false;
    // BANK_NUM stays empty in the record: the trace's number is its new REC_ID.
    TraceRecord trace;
    // DateText() prints the fields it is given without converting them, so the change to local
    // time happens here.
    trace.date = TraceFile::DateText(file.created.toLocalTime());
    trace.scale = record->scale;
    trace.dlit = record->dlit;
    trace.nakopl = record->nakopl;
    trace.ampl = record->ampl;
    trace.speed = NumberText::formatFixed(record->speed, 4, 3);
    trace.soglas = record->soglas;
    trace.zoomL = 0.0;
    trace.memo = TraceFile::NameOf(file.name);
    trace.points = record->points;
    trace.deviceType = QStringLiteral("Pelion ver.1");
    trace.startPlan = 0.0;
    DataModule1->appendTrace(trace);
    return true;
}
