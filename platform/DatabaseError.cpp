#include "DatabaseError.h"

#include <QSqlError>

bool isBusy(const QSqlError &error)
{
    // SQLite's primary result codes 5 (busy) and 6 (locked), also inside extended codes.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

void throwSqlError(const QString &context, const QSqlError &error)
{
    if (isBusy(error))
        throw DatabaseBusy(QStringLiteral("%1: база данных занята другой программой").arg(context));
    throw DatabaseError(QStringLiteral("%1: %2").arg(context, error.text()));
}
