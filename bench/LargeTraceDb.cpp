/*
 * Fills an existing trace database with generated rows. For each record number `shapeOf` picks a
 * device type and range, `pointsOf` builds the samples of that shape, and `write` binds both into
 * one insert statement. The same arguments give the same rows, since nothing here is random.
 */
#include "LargeTraceDb.h"
#include "FamilyTables.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace LargeTraceDb {
namespace {

constexpr int kKostraHeaderBytes = 512;

struct TraceShape {
    int type;
    int scaleIndex;
};

int rangeCount(int type)
{
    switch (*Family::FamilyOf(type)) {
    case Family::Kind::Varnel:
        return Family::VarnelScaleCount;
    case Family::Kind::Kostra:
        return Family::KostraScaleCount;
    case Family::Kind::Pelion:
        return Family::PelionScaleCount;
    }
    return 1;
}

// Records at multiples of `selectedEvery` get the selected type. The rest are numbered from 0
// without gaps: with 10, record 9 gives `other` 8 and record 11 gives 9. That number walks the
// types, and each full round of them moves on to the next range.
TraceShape shapeOf(int recId, int selectedType, int selectedEvery, Ranges ranges)
{
    const bool walked = ranges == Ranges::Walked;
    if (recId % selectedEvery == 0)
        return {selectedType, walked ? rangeCount(selectedType) - 1 : 0};
    constexpr int otherTypes = Family::DeviceTypeCount - 1;
    const int other = recId - recId / selectedEvery - 1;
    int type = other % otherTypes;
    // Steps over the selected type: with type 2 selected, 0 and 1 stay and 2 becomes 3.
    if (type >= selectedType)
        ++type;
    return {type, walked ? (other / otherTypes) % rangeCount(type) : 0};
}

// Kostra records carry their header in front of the samples; the sample values
// only need to be of a trace's size.
QByteArray pointsOf(const TraceShape &shape)
{
    const int header = Family::FamilyOf(shape.type) == Family::Kind::Kostra ? kKostraHeaderBytes : 0;
    QByteArray points(header + Family::StoredSamples(shape.type, shape.scaleIndex), '\0');
    // The remainder stays within 0 to 96, so it fits a char whether signed or not.
    for (int i = header; i < points.size(); ++i)
        points[i] = char(i * 37 % 97);
    return points;
}

} // namespace

// One prepared statement in one transaction, and the samples of each shape made
// once: a million rows are written in seconds.
void write(const QString &dbFile, int selectedType, int count, int selectedEvery, Ranges ranges)
{
    const QString name = QStringLiteral("large-trace-db");
    {
        // The enclosing block ends the query and this handle before removeDatabase, which needs
        // the connection out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        if (!db.open() || !db.transaction())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, BANK_NUM, MEMO, SCALE, DLIT, AMPL, NAKOPL, SOGLAS, "
                                 "SPEED, DATE, SDVIG, ZOOM_L, POINTS, DEVICE_TYPE, START_PLAN) "
                                 "VALUES (?, 0, ?, ?, ?, 3, 2, 4, 40, 1.5, '1.2.2026 3:04:05', 0, 0, ?, ?, 0)"));
        QHash<int, QByteArray> samples; // by type and range
        for (int recId = 1; recId <= count; ++recId) {
            const TraceShape shape = shapeOf(recId, selectedType, selectedEvery, ranges);
            // Unique while a type has at most 100 ranges: type 3 with range 4 gives 304.
            const int shapeKey = shape.type * 100 + shape.scaleIndex;
            auto points = samples.find(shapeKey);
            if (points == samples.end())
                points = samples.insert(shapeKey, pointsOf(shape));
            // Values bind by position, so these calls must keep the order of the question marks;
            // the first two are REC_ID and BANK_NUM.
            q.addBindValue(recId);
            q.addBindValue(recId);
            q.addBindValue(QStringLiteral("line %1, pair %2").arg(recId / 100).arg(recId % 100));
            q.addBindValue(Family::Scale(shape.type, shape.scaleIndex));
            q.addBindValue(*points);
            q.addBindValue(Family::TypeName(shape.type));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        if (!db.commit())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace LargeTraceDb
