#pragma once
#include <QSqlDatabase>
#include <QString>

// What keeps the program from using the trace archive on the server `db` is open on,
// in Russian, or empty when the archive's schema is the one this program was built
// with (its version, the trace table's columns and types, its indexes).
QString ServerSchemaProblem(const QSqlDatabase &db);
// The version the server's archive was made from; 0 when it has none.
int ServerSchemaVersion(const QSqlDatabase &db);
