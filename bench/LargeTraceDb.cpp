/*
 * Fills the master table of a trace database with synthetic rows for benchmarks. For each record
 * number from 1 up, a device type and range are derived, a sample block of the matching size is
 * built, and both go into one prepared insert.
 */
#include "LargeTraceDb.h"
#include "FamilyTables.h"

#include <QByteArray>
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

// Needs a type that FamilyOf knows, as its result is dereferenced directly.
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

TraceShape shapeOf(int recId, int selectedType)
{
    if (recId % SelectedEvery == 0)
        return {selectedType, rangeCount(selectedType) - 1};
    constexpr int otherTypes = Family::DeviceTypeCount - 1;
    // Zero-based position among the records not of the selected type, without gaps: record 9 gives
    // 8, record 10 is selected, record 11 gives 9.
    const int other = recId - recId / SelectedEvery - 1;
    int type = other % otherTypes;
    // Steps over the selected type: with 3 selected, 2 stays 2 and 3 becomes 4.
    if (type >= selectedType)
        ++type;
    // The range index moves on after each full pass through the other types.
    return {type, (other / otherTypes) % rangeCount(type)};
}

// Kostra records carry their header in front of the samples; the sample values
// only need to be of a trace's size.
QByteArray pointsOf(const TraceShape &shape)
{
    const int header = Family::FamilyOf(shape.type) == Family::Kind::Kostra ? kKostraHeaderBytes : 0;
    QByteArray points(header + Family::StoredSamples(shape.type, shape.scaleIndex), '\0');
    // The remainder keeps the values within 0 to 96, so they fit a signed char.
    for (int i = header; i < points.size(); ++i)
        points[i] = char(i * 37 % 97);
    return points;
}

} // namespace

// One prepared statement in one transaction: a connection per row would make the
// fixture take longer than everything it measures.
void write(const QString &dbFile, int selectedType, int count)
{
    const QString name = QStringLiteral("large-trace-db");
    {
        // The enclosing block destroys the connection and query objects before removeDatabase,
        // which needs the name out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        if (!db.open() || !db.transaction())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, BANK_NUM, MEMO, SCALE, DLIT, AMPL, NAKOPL, SOGLAS, "
                                 "SPEED, DATE, SDVIG, ZOOM_L, POINTS, DEVICE_TYPE, START_PLAN) "
                                 "VALUES (?, 0, ?, ?, ?, 3, 2, 4, 40, 1.5, '1.2.2026 3:04:05', 0, 0, ?, ?, 0)"));
        for (int recId = 1; recId <= count; ++recId) {
            const TraceShape shape = shapeOf(recId, selectedType);
            // Values are bound in placeholder order; the record number fills both REC_ID and
            // BANK_NUM.
            q.addBindValue(recId);
            q.addBindValue(recId);
            q.addBindValue(QStringLiteral("line %1, pair %2").arg(recId / 100).arg(recId % 100));
            q.addBindValue(Family::Scale(shape.type, shape.scaleIndex));
            q.addBindValue(pointsOf(shape));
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
