#include "CopyLock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Opened {
    File,
    NotAFile,   // a link, pipe or socket: removed, and a lock file made in its place
    Folder,     // not ours to remove
    Unwritable, // the folder takes no new file: nobody writes the database there either
    Failed,     // errno says why
};

// A folder where creating a file is refused: the database in it cannot be written
// by anyone, so it needs no lock.
bool unwritableFolder(int error, const QByteArray &folder)
{
    return error == EROFS || ((error == EACCES || error == EPERM) && ::access(folder.constData(), W_OK) != 0);
}

// Opens the lock file itself, never what a link in its place points to; never
// blocks on a pipe there, nor takes it as the process's terminal.
Opened openLockFile(const QByteArray &path, const QByteArray &folder, int &fd)
{
    constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? Opened::Folder : Opened::NotAFile;
    fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0644);
    // A lock file already there in a folder nobody may write to: a lock needs no
    // write access to the file.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.constData(), O_RDONLY | flags);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return Opened::NotAFile;
        if (error == EISDIR)
            return Opened::Folder;
        // No lock file there (the read-only retry found none), and none can be made.
        if (unwritableFolder(error, folder) || (error == ENOENT && ::access(folder.constData(), W_OK) != 0))
            return Opened::Unwritable;
        errno = error;
        return Opened::Failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Put there since the look above.
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        fd = -1;
        return folder ? Opened::Folder : Opened::NotAFile;
    }
    return Opened::File;
}

// Removes the link (or pipe, or socket) that stands where the lock file goes, and
// only that. Every copy removes it under a lock on the folder, so none can remove a
// lock file that another copy has just made in its place; nothing else ever
// removes a lock file. File when the place is free now, or holds a file.
Opened removeNonFile(const QByteArray &path, const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return unwritableFolder(errno, folder) ? Opened::Unwritable : Opened::Failed;
    // Held only for the few calls below by any copy: a folder lock that stays is
    // not ours, and the lock is given up on.
    bool locked = false;
    for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
        locked = ::flock(dir, LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (!locked)
            QThread::msleep(10);
    }
    Opened outcome = Opened::Failed;
    if (locked) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            outcome = errno == ENOENT ? Opened::File : Opened::Failed;
        else if (S_ISDIR(st.st_mode))
            outcome = Opened::Folder;
        else if (S_ISREG(st.st_mode) || ::unlink(path.constData()) == 0)
            outcome = Opened::File;
        else
            outcome = unwritableFolder(errno, folder) ? Opened::Unwritable : Opened::Failed;
    }
    const int error = errno;
    ::close(dir); // drops the folder lock
    errno = error;
    return outcome;
}

// The locks this process holds, each on one open lock file however many connections
// share it: the program's own connections to one file are one copy.
struct Holding
{
    int fd = -1;
    int holders = 0;
};
QMutex g_heldMutex;
QHash<QString, Holding> g_held;

// What the user can do when the lock cannot be taken; `error` is the system's.
QString lockProblem(const QString &lockFile, Opened opened, int error)
{
    if (opened == Opened::Folder)
        return QStringLiteral("на месте файла блокировки «%1» находится папка; удалите её и запустите программу заново")
            .arg(lockFile);
    return QStringLiteral("не удалось заблокировать файл блокировки «%1» (%2): проверьте папку и диск (сетевая папка "
                          "должна поддерживать блокировку файлов) и запустите программу заново")
        .arg(lockFile, qt_error_string(error));
}

// Takes the lock on `lockFile` for this process: the open lock file, or -1 with
// the reason in `problem` when the lock counts as held elsewhere without a holder.
int takeLock(const QString &lockFile, CopyLock::State &state, QString &problem)
{
    const QByteArray path = QFile::encodeName(lockFile);
    const QByteArray folder = QFile::encodeName(QFileInfo(lockFile).absolutePath());
    int fd = -1;
    Opened opened = openLockFile(path, folder, fd);
    // Two tries are enough: what another copy puts in the removed thing's place is
    // a lock file.
    for (int attempt = 0; attempt < 2 && opened == Opened::NotAFile; ++attempt) {
        opened = removeNonFile(path, folder);
        if (opened == Opened::File)
            opened = openLockFile(path, folder, fd);
    }
    int result = -1;
    if (opened == Opened::File) {
        do
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
    }
    const int error = errno;
    if (result == 0) {
        state = CopyLock::State::Held;
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    if (opened == Opened::Unwritable) {
        state = CopyLock::State::Unavailable;
    } else if (opened == Opened::File && error == EWOULDBLOCK) {
        state = CopyLock::State::HeldElsewhere;
    } else {
        // A lock file still in another's place (a link that keeps coming back), a
        // folder there, a lock the file system refuses (a network folder): this copy
        // cannot tell that no other one writes the database.
        state = CopyLock::State::Failed;
        problem = lockProblem(lockFile, opened == Opened::NotAFile ? Opened::Failed : opened,
                              opened == Opened::NotAFile ? EEXIST : error);
    }
    return -1;
}

} // namespace

QString CopyLock::lockFileOf(const QString &file)
{
    const QString real = QFileInfo(file).canonicalFilePath();
    return (real.isEmpty() ? file : real) + QStringLiteral(".lock");
}

CopyLock::CopyLock(const QString &file) : m_lockFile(lockFileOf(file))
{
    const QMutexLocker locker(&g_heldMutex);
    auto held = g_held.find(m_lockFile);
    if (held == g_held.end()) {
        const int fd = takeLock(m_lockFile, m_state, m_problem);
        if (m_state != State::Held)
            return;
        held = g_held.insert(m_lockFile, Holding{fd, 0});
    }
    ++held->holders;
    m_state = State::Held;
}

CopyLock::~CopyLock()
{
    if (m_state != State::Held)
        return;
    const QMutexLocker locker(&g_heldMutex);
    const auto held = g_held.find(m_lockFile);
    if (--held->holders == 0) {
        ::close(held->fd); // drops the lock; the empty file stays for the next copy
        g_held.erase(held);
    }
}
