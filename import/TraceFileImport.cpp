#include "TraceFileImport.h"
#include "Dmodule.h"
#include "NumberText.h"
#include "TraceFile.h"
#include "Columns.h"

using namespace Columns;


bool ImportTraceFile(const QString &folder, const FolderFiles::Entry &file, QString *problem)
{
    const std::optional<QByteArray> contents = FolderFiles::Read(folder, file, TraceFile::FileSize, problem);
    if (!contents)
        return false;
    const std::optional<TraceFile::Record> record = TraceFile::Decode(*contents, problem);
    if (!record)
        return false;
    const QDateTime created = file.created;
    DataModule1->appendTrace([&](Dataset &t) {
        t.setValue(Master::BankNum, t.value(Master::RecId));
        t.setValue(Master::Date, TraceFile::DateText(created.toLocalTime()));
        t.setValue(Master::Scale, record->scale);
        t.setValue(Master::Dlit, record->dlit);
        t.setValue(Master::Nakopl, record->nakopl);
        t.setValue(Master::Ampl, record->ampl);
        t.setAsString(Master::Speed, NumberText::formatFixed(record->speed, 4, 3));
        t.setValue(Master::Soglas, record->soglas);
        t.setValue(Master::ZoomL, 0.0);
        t.setValue(Master::Memo, TraceFile::NameOf(file.name));
        t.setValue(Master::Points, record->points);
        t.setValue(Master::DeviceType, QStringLiteral("Pelion ver.1"));
        t.setValue(Master::StartPlan, 0.0);
    });
    return true;
}
