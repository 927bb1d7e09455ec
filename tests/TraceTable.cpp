/*
 * Gives data layer tests a real database file to work on and a compact way to drive the dataset.
 * openTraceTable() builds registry, connection, dataset and data source in that order, each on top
 * of the earlier ones, and has to succeed before rows are added or a script runs. Rows go in
 * through the connection's own database handle, while runScript() acts through the dataset and
 * returns what the test's handlers wrote to m_log.
 */
#include "TraceTable.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

bool TraceTable::openTraceTable()
{
    const QString file = m_dir.filePath(QStringLiteral("data.mdb"));
    // QFile::copy refuses to overwrite, so the file of the previous test has to go first.
    QFile::remove(file);
    if (!QFile::copy(QStringLiteral(VELMAR_PRISTINE_DIR "/vlm40_data.mdb"), file))
        return false;
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    m_registry = std::make_unique<DataSourceRegistry>(m_dir.filePath(QStringLiteral("odbc.ini")));
    m_connection = std::make_unique<Connection>(QStringLiteral("vlm40_data"), *m_registry, file,
                                                QStringList{QStringLiteral("master")});
    m_connection->connect();
    m_table = std::make_unique<Dataset>(*m_connection, QStringLiteral("t_master"));
    m_table->setTableName(QStringLiteral("master"));
    m_source = std::make_unique<DataSource>(QStringLiteral("ds_master"), m_table.get());
    // Cleared last, so nothing logged during the set-up reaches the test.
    m_log.clear();
    return true;
}

void TraceTable::closeTraceTable()
{
    // Reverse order of creation, as each object was given a pointer or reference to one released
    // after it.
    m_source.reset();
    m_table.reset();
    m_connection.reset();
    m_registry.reset();
}

void TraceTable::addTrace(int recId, const QString &type, int shift)
{
    insertTraces(recId, recId, type, shift);
}

void TraceTable::addTraces(int count)
{
    insertTraces(1, count, QStringLiteral("Kostra ver.1"), 0);
}

QString TraceTable::runScript(const QString &script)
{
    Dataset &t = *m_table;
    // The dataset and the log carry over between calls, so a second script continues where the
    // first ended and returns the earlier entries too unless it uses "|". In "open,|,next" only
    // the entries caused by next are returned. Names are matched exactly, without trimming, and an
    // unknown one aborts the test program.
    for (const QString &op : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (op == QLatin1String("open")) t.open();
        else if (op == QLatin1String("first")) t.first();
        else if (op == QLatin1String("last")) t.last();
        else if (op == QLatin1String("next")) t.next();
        else if (op == QLatin1String("prior")) t.prior();
        else if (op == QLatin1String("append")) t.append();
        else if (op == QLatin1String("edit")) t.edit();
        else if (op == QLatin1String("shift")) t.setValue(QStringLiteral("SDVIG"), 7);
        else if (op == QLatin1String("badshift")) t.setValue(QStringLiteral("SDVIG"), -1);
        else if (op == QLatin1String("first-key")) t.setValue(QStringLiteral("REC_ID"), 0); // sorts before row 1
        else if (op == QLatin1String("post")) t.post();
        else if (op == QLatin1String("cancel")) t.cancel();
        else if (op == QLatin1String("delete")) t.remove();
        else if (op == QLatin1String("close")) t.close();
        else if (op == QLatin1String("disable")) t.disableControls();
        else if (op == QLatin1String("enable")) t.enableControls();
        else if (op == QLatin1String("|")) m_log.clear();
        else qFatal("unknown operation %s", qPrintable(op));
    }
    return m_log.join(QLatin1Char(','));
}

// One prepared statement in one transaction, so that large tables fill quickly.
// POINTS holds 8 bytes of the row's number.
void TraceTable::insertTraces(int first, int last, const QString &type, int shift)
{
    QSqlDatabase db = m_connection->database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO master (REC_ID, PICTURE, MEMO, SCALE, SPEED, DATE, SDVIG, DEVICE_TYPE, POINTS) "
                             "VALUES (?, 0, ?, 62.5, 1.5, '1.2.2026 3:04:05', ?, ?, ?)"));
    // Both ends are included, so first equal to last inserts one row and a count of 0 inserts
    // none.
    for (int recId = first; recId <= last; ++recId) {
        // Values bind by position, in the order of the five question marks, and after exec() the
        // binding starts again at the first.
        q.addBindValue(recId);
        q.addBindValue(QStringLiteral("trace %1").arg(recId));
        q.addBindValue(shift);
        q.addBindValue(type);
        // The number is cut to one byte, so row 300 holds eight bytes of 44.
        q.addBindValue(QByteArray(8, char(recId)));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    db.commit();
}
