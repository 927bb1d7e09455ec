#include "FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The new file is named "<target>.velmar-new-<pid>": a save killed before its rename
// leaves one, which a later save recognises by its name and removes.
const QString kNewMark = QStringLiteral(".velmar-new-");

// The file the path ends at after every link; a dangling chain is followed by hand
// (bounded, as the system bounds it) so that the file it names is created.
QString finalTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    QString current = path;
    for (int depth = 0; depth < 40 && QFileInfo(current).isSymLink(); ++depth)
        current = QFileInfo(current).symLinkTarget();
    return current;
}

// Removes the new files that saves of `target` left when they were killed: those of
// a process no longer running, or of this one (a save of ours never overlaps itself).
void sweepLeftovers(const QString &target)
{
    const QFileInfo info(target);
    QDir dir = info.absoluteDir();
    const QString prefix = info.fileName() + kNewMark;
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&ok, 10);
        if (!ok || pid <= 0)
            continue;
        if (pid == ::getpid() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

// The rename is kept across a power cut only once the folder itself is synced. The
// file is already replaced by then, so a folder that cannot be synced (some file
// systems refuse it) is not reported as a failed write.
void syncFolder(const QString &target)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The errno of the failed step, the new file closed and removed.
int abandon(int fd, const QByteArray &name)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    ::unlink(name.constData());
    return error;
}

bool writeAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

int ReplaceFile(const QString &path, const QByteArray &data)
{
    const QString targetPath = finalTarget(path);
    const QByteArray target = QFile::encodeName(targetPath);
    sweepLeftovers(targetPath);

    // A name of its own beside the target: the rename stays on one file system.
    const QByteArray name = target + QFile::encodeName(kNewMark) + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;

    struct stat old {};
    if (::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(fd, name);
    if (!writeAll(fd, data) || ::fsync(fd) != 0)
        return abandon(fd, name);
    const int closed = ::close(fd);
    if (closed != 0 || ::rename(name.constData(), target.constData()) != 0)
        return abandon(-1, name);
    syncFolder(targetPath);
    return 0;
}
