/*
 * Lists a folder's regular files by suffix and reads the start of a listed one through POSIX
 * calls. List() keeps each name's raw bytes beside its decoded text, and Read() builds the path
 * from those bytes again, so a name that would not survive decoding and encoding still opens.
 */
#include "FolderFiles.h"
#include "LegacyText.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace FolderFiles {
namespace {

QByteArray pathOf(const QString &folder, const QByteArray &rawName)
{
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    return path + rawName;
}

QDateTime createdOf(const QByteArray &path)
{
    struct statx info {};
    // With no flags statx follows a symbolic link, so the time is the target's. On failure, as for
    // a dangling link, the date is invalid.
    if (statx(AT_FDCWD, path.constData(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return {};
    const statx_timestamp &t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

bool endsWith(const QByteArray &raw, const QByteArray &suffix)
{
    // The strict comparison means a name that is nothing but the suffix does not match: for
    // ".abc", "a.abc" does and ".abc" does not.
    return raw.size() > suffix.size() && qstrnicmp(raw.constData() + raw.size() - suffix.size(), suffix.constData(),
                                                   suffix.size()) == 0;
}

} // namespace

QVector<Entry> List(const QString &folder, const QString &suffix)
{
    QVector<Entry> entries;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives the same empty list as one without matches.
    if (!dir)
        return entries;
    const QByteArray ending = suffix.toUtf8();
    while (const dirent *e = readdir(dir)) {
        const QByteArray raw(e->d_name);
        if (!endsWith(raw, ending))
            continue;
        const QByteArray path = pathOf(folder, raw);
        struct stat target {};
        const bool reached = stat(path.constData(), &target) == 0;
        if (reached && !S_ISREG(target.st_mode))
            continue; // folders and devices named like trace files
        entries.append({raw, DecodeUtf8Or1251(raw), createdOf(path)});
    }
    closedir(dir);
    return entries;
}

std::optional<QByteArray> Read(const QString &folder, const Entry &entry, qsizetype limit, QString *problem)
{
    const int fd = open(pathOf(folder, entry.rawName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *problem = QStringLiteral("файл не открывается");
        return std::nullopt;
    }
    // The whole limit is allocated up front, however small the file, and cut to what arrived at
    // the end.
    QByteArray bytes(limit, '\0');
    qsizetype got = 0;
    // One read may return less than asked, so it repeats until the limit or the end of the file.
    // With a limit of 10 and a 4-byte file, the second read returns 0 and 4 bytes remain.
    while (got < limit) {
        const ssize_t n = read(fd, bytes.data() + got, size_t(limit - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            *problem = QStringLiteral("файл не читается");
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    close(fd);
    bytes.truncate(got);
    return bytes;
}

} // namespace FolderFiles
