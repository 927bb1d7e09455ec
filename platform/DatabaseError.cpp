#include "DatabaseError.h"

#include <QSqlError>

namespace {

// SQLite's primary result code inside an extended one; -1 without a code (a
// failure of Qt's driver itself).
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

} // namespace

bool isBusy(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

QString SqliteFailureSentence(int code)
{
    switch (code & 0xff) {
    case 3: // SQLITE_PERM
    case 23: // SQLITE_AUTH
        return QStringLiteral("нет прав на доступ к файлу базы данных: проверьте права на файл и его папку");
    case 4: // SQLITE_ABORT
    case 9: // SQLITE_INTERRUPT
        return QStringLiteral("операция с базой данных прервана, изменения не сохранены: повторите её");
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("база данных занята другой программой: закройте программу, которая работает с ней, и повторите");
    case 7: // SQLITE_NOMEM
        return QStringLiteral("не хватает памяти: закройте другие программы и повторите");
    case 8: // SQLITE_READONLY
        return QStringLiteral("база данных открыта только для чтения, изменения не сохранены: проверьте, что файл, его "
                              "папка и диск доступны для записи");
    case 10: // SQLITE_IOERR
        return QStringLiteral("ошибка чтения или записи файла базы данных: проверьте диск (флешку, сетевую папку) и "
                              "повторите");
    case 11: // SQLITE_CORRUPT
        return QStringLiteral("файл базы данных повреждён: восстановите его из резервной копии");
    case 13: // SQLITE_FULL
        return QStringLiteral("на диске нет места, изменения не сохранены: освободите место на диске и повторите");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("файл базы данных не открывается: проверьте, что он есть, что его папка доступна и на неё "
                              "есть права");
    case 15: // SQLITE_PROTOCOL
        return QStringLiteral("не удалось заблокировать файл базы данных: повторите");
    case 17: // SQLITE_SCHEMA
        return QStringLiteral("таблицы базы данных изменила другая программа: повторите");
    case 18: // SQLITE_TOOBIG
        return QStringLiteral("значение слишком велико для базы данных и не сохранено");
    case 19: // SQLITE_CONSTRAINT
        return QStringLiteral("запись нарушает правило таблицы (например, такой номер уже есть) и не сохранена");
    case 20: // SQLITE_MISMATCH
        return QStringLiteral("значение не подходит к столбцу таблицы и не сохранено");
    case 22: // SQLITE_NOLFS
        return QStringLiteral("файл базы данных слишком велик для этого диска");
    case 26: // SQLITE_NOTADB
        return QStringLiteral("файл не является базой данных программы или повреждён: выберите другой файл базы данных "
                              "или восстановите этот из резервной копии");
    default:
        return QStringLiteral("ошибка базы данных");
    }
}

QString databaseNamed(const QString &dataSource, const QString &file)
{
    return QStringLiteral("База данных «%1» (%2)").arg(dataSource, file);
}

void throwSqlError(const QString &context, const QString &dataset, const QSqlError &error)
{
    const int code = primaryCode(error);
    throwSqlError(context, dataset, error, SqliteFailureSentence(code < 0 ? 0 : code));
}

void throwSqlError(const QString &context, const QString &dataset, const QSqlError &error, const QString &sentence)
{
    const QString details = dataset.isEmpty() ? error.text() : QStringLiteral("%1: %2").arg(dataset, error.text());
    const QString message = QStringLiteral("%1: %2\nПодробности: %3").arg(context, sentence, details);
    if (isBusy(error))
        throw DatabaseBusy(message);
    throw DatabaseError(message);
}
