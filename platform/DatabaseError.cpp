/*
 * Turns a QSqlError into a DatabaseError whose message a user can act on. throwSqlError() first
 * decides whether the error came from a server or from SQLite, takes the matching sentence, and
 * passes it to the overload that builds the text and picks the exception class. The classification
 * rests on the native error code, with the message text as a fallback for lost connections.
 */
#include "DatabaseError.h"

#include <QSqlError>

namespace {

// SQLite's primary result code inside an extended one; -1 without a code (a
// failure of Qt's driver itself).
int primaryCode(const QSqlError &error)
{
    // A numeric SQLSTATE must not reach the mask below: "40001" would parse and give 65, which
    // means nothing in SQLite.
    if (isServerError(error))
        return -1;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // The low byte of an extended code is the primary one: 2067 & 0xff is 19, a constraint
    // failure.
    return ok ? code & 0xff : -1;
}

} // namespace

bool isBusy(const QSqlError &error)
{
    const int code = primaryCode(error);
    // A server error yields -1 and so is not busy here, even when the server reports a lock
    // conflict such as 55P03.
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

QString SqliteFailureSentence(int code)
{
    // Masked here as well, since callers may pass an extended code. Code 0, which throwSqlError()
    // passes when there is no usable code, ends in the general sentence.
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

bool isServerError(const QSqlError &error)
{
    // SQLite's codes are numbers below 10000 with no leading zero; a server's
    // SQLSTATE is five characters of another form.
    const QString code = error.nativeErrorCode();
    bool number = false;
    const int value = code.toInt(&number);
    // "57P01" is not a number, "08006" parses as 8006 but starts with zero, and "23505" is above
    // 9999: all three are a server's. SQLite's "2067" has four characters and fails the length
    // test.
    if (code.size() == 5 && (!number || code.startsWith(QLatin1Char('0')) || value >= 10000))
        return true;
    // libpq may report a lost connection without a five-character code, so its text is checked
    // too.
    return isConnectionLost(error);
}

bool isConnectionLost(const QSqlError &error)
{
    // Class 08 covers connection exceptions. The 57P codes mean that the server is shutting down,
    // has crashed or is not accepting connections yet.
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03"))
        return true;
    // libpq tells a connection lost mid-statement in its text only.
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    // Dataset::readLost() relies on this answer to show rows empty instead of throwing, so a
    // phrase added here also silences read errors that contain it.
    return text.contains(QLatin1String("server closed the connection")) || text.contains(QLatin1String("no connection to the server"))
        || text.contains(QLatin1String("terminating connection")) || text.contains(QLatin1String("connection to server"))
        || text.contains(QLatin1String("could not send data to server")) || text.contains(QLatin1String("could not receive data"));
}

QString ServerFailureSentence(const QSqlError &error)
{
    // Tested first because a loss known only by its text has no code for the comparisons below to
    // match.
    if (isConnectionLost(error))
        return QStringLiteral("связь с сервером архива прервана, изменение не сохранено: программа подключится к нему "
                              "заново при следующем действии");
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("42501"))
        return QStringLiteral("нет прав на изменение архива на сервере: обратитесь к администратору архива");
    if (code == QLatin1String("23505"))
        return QStringLiteral("запись с таким номером уже есть в архиве и не сохранена: повторите");
    // Serialization failure, deadlock and unavailable lock: each comes from a conflict with other
    // sessions, so repeating the action can succeed.
    if (code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03"))
        return QStringLiteral("архив занят другим пользователем: повторите");
    if (code == QLatin1String("53100"))
        return QStringLiteral("на сервере нет места, изменения не сохранены: обратитесь к администратору архива");
    if (code == QLatin1String("25006"))
        return QStringLiteral("архив на сервере открыт только для чтения, изменения не сохранены");
    return QStringLiteral("ошибка сервера базы данных");
}

QString databaseNamed(const QString &dataSource, const QString &file)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the data source's
    // name stays as it is.
    return QStringLiteral("База данных «%1» (%2)").arg(dataSource, file);
}

void throwSqlError(const QString &context, const QString &dataset, const QSqlError &error)
{
    if (isServerError(error))
        throwSqlError(context, dataset, error, ServerFailureSentence(error));
    const int code = primaryCode(error);
    // primaryCode() gives -1 when the driver itself failed, and masking that would make 255. Zero
    // leads plainly to the general sentence.
    throwSqlError(context, dataset, error, SqliteFailureSentence(code < 0 ? 0 : code));
}

void throwSqlError(const QString &context, const QString &dataset, const QSqlError &error, const QString &sentence)
{
    const QString details = dataset.isEmpty() ? error.text() : QStringLiteral("%1: %2").arg(dataset, error.text());
    const QString message = QStringLiteral("%1: %2\nПодробности: %3").arg(context, sentence, details);
    // The class follows the error, not the sentence, so a caller's own wording keeps a busy file
    // busy. DatabaseBusy derives from DatabaseError: a handler that treats it differently must
    // come before one for the base class.
    if (isBusy(error))
        throw DatabaseBusy(message);
    throw DatabaseError(message);
}
