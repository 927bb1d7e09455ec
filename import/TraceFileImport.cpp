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
    const QDateTime created = file.created;
    DataModule1->appendTrace([&](Dataset &t) {
        t.setValue(QStringLiteral("BANK_NUM"), t.value(QStringLiteral("REC_ID")));
        t.setValue(QStringLiteral("DATE"), TraceFile::DateText(created.toLocalTime()));
        t.setValue(QStringLiteral("SCALE"), record->scale);
        t.setValue(QStringLiteral("DLIT"), record->dlit);
        t.setValue(QStringLiteral("NAKOPL"), record->nakopl);
        t.setValue(QStringLiteral("AMPL"), record->ampl);
        t.setAsString(QStringLiteral("SPEED"), NumberText::formatFixed(record->speed, 4, 3));
        t.setValue(QStringLiteral("SOGLAS"), record->soglas);
        t.setValue(QStringLiteral("ZOOM_L"), 0.0);
        t.setValue(QStringLiteral("MEMO"), TraceFile::NameOf(file.name));
        t.setValue(QStringLiteral("POINTS"), record->points);
        t.setValue(QStringLiteral("DEVICE_TYPE"), QStringLiteral("Pelion ver.1"));
        t.setValue(QStringLiteral("START_PLAN"), 0.0);
    });
    return true;
}
