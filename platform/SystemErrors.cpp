/*
 * Turns an errno value into text for a message: Reason() gives a Russian clause with advice where
 * there is some, and SystemText() gives the C library's wording. Both take the value as an
 * argument, so a caller should save errno before other calls can change it.
 */
#include "SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace SystemErrors {

QString Reason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске не осталось места: освободите место на диске и повторите");
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота пользователя: освободите место и повторите");
    case EFBIG:
        return QStringLiteral("файл больше, чем система разрешает записать");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в эту папку или в этот файл: проверьте права на файл и его папку");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения: проверьте, что диск (флешка, сетевая папка) доступен "
                              "для записи");
    case ENOENT:
        return QStringLiteral("папка не найдена: проверьте, что она есть");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case EISDIR:
        return QStringLiteral("на месте файла стоит папка: переименуйте или удалите её");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода: проверьте диск (флешку, сетевую папку) и повторите");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов: закройте другие программы и повторите");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят другой программой: закройте её и повторите");
    // The clause is general here, so only SystemText() tells such errors apart.
    default:
        return QStringLiteral("ошибка системы");
    }
}

QString SystemText(int error)
{
    // strerror may reuse its buffer on the next call; the conversion copies the text at once, from
    // the locale's encoding.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace SystemErrors
