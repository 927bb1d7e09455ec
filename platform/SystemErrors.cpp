#include "SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace SystemErrors {

QString Reason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске не осталось места");
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота пользователя");
    case EFBIG:
        return QStringLiteral("файл больше, чем система разрешает записать");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в эту папку или в этот файл");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENOENT:
        return QStringLiteral("папка не найдена");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case EISDIR:
        return QStringLiteral("на месте файла стоит папка");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода: диск неисправен или отключён");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    default:
        return QStringLiteral("ошибка системы");
    }
}

QString Described(int error)
{
    return QStringLiteral("%1 (%2)").arg(Reason(error), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace SystemErrors
