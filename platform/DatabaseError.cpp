#include "DatabaseError.h"

#include <QSqlError>

void throwSqlError(const QString &context, const QSqlError &error)
{
    // SQLite's primary result codes 5 (busy) and 6 (locked), also inside extended codes.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6))
        throw DatabaseBusy(QStringLiteral("%1: база данных занята другой программой").arg(context));
    throw DatabaseError(QStringLiteral("%1: %2").arg(context, error.text()));
}
