/*
 * Turns the raw bytes of a Pelion trace file into a database record and supplies the texts for its
 * date and name. Decode checks the length first, then the three table indices, and only then fills
 * the record, so a refused file yields no partial one.
 */
#include "TraceFile.h"
#include "FamilyTables.h"
#include "NumberText.h"

#include <QtEndian>

namespace TraceFile {

namespace {

qint32 headerValue(const QByteArray &contents, qsizetype offset)
{
    // The offset is not checked here: offset plus 4 must lie within the contents, which Decode's
    // length check ensures.
    return qFromLittleEndian<qint32>(contents.constData() + offset);
}

} // namespace

std::optional<TraceRecord> Decode(const QByteArray &contents, QString *problem)
{
    auto refuse = [problem](const QString &why) -> std::optional<TraceRecord> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (contents.size() < FileSize)
        return refuse(QStringLiteral("файл короче %1 байт").arg(FileSize));
    const qint32 dlit = headerValue(contents, 4);
    const qint32 scale = headerValue(contents, 8);
    const qint32 nakopl = headerValue(contents, 12);
    // The look-ups below index the tables with these numbers, so a negative one or one equal to
    // the count is refused.
    if (scale < 0 || scale >= Family::PelionScaleCount || dlit < 0 || dlit >= Family::PulseWidthCount || nakopl < 0
        || nakopl >= Family::AveragingCodeCount)
        return refuse(QStringLiteral("неизвестные параметры в заголовке"));
    TraceRecord r;
    r.scale = Family::PelionScale(scale);
    r.dlit = Family::PulseWidth(dlit);
    r.nakopl = Family::AveragingCount(nakopl);
    r.ampl = headerValue(contents, 16);
    r.soglas = headerValue(contents, 20);
    r.speed = NumberText::formatFixed(SpeedOf(headerValue(contents, 24)), 4, 3);
    r.zoomL = 0.0;
    r.points = contents.left(FileSize);
    r.deviceType = Family::TypeName(Family::TraceFileType);
    r.startPlan = 0.0;
    return r;
}

double SpeedOf(qint32 stored)
{
    return stored <= 300 ? stored * 0.01 : stored * 0.001;
}

QString NameOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot is kept whole; a.b.tdr gives a.b.
    return dot < 0 ? fileName : fileName.left(dot);
}

QString DateText(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

} // namespace TraceFile
