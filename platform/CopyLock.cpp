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

// A folder in the lock file's place is not ours to remove: no lock there.
enum class Opened { File, NotAFile, Failed };

// Opens the lock file itself, never what a link in its place points to; never
// blocks on a pipe there, nor takes it as the process's terminal.
Opened openLockFile(const QByteArray &path, int &fd)
{
    constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? Opened::Failed : Opened::NotAFile;
    fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0644);
    // A lock file already there in a folder nobody may write to: a lock needs no
    // write access to the file.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path.constData(), O_RDONLY | flags);
    if (fd < 0)
        return errno == ELOOP ? Opened::NotAFile : Opened::Failed;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Put there since the look above.
        ::close(fd);
        fd = -1;
        return Opened::NotAFile;
    }
    return Opened::File;
}

// Removes the link (or pipe, or socket) that stands where the lock file goes, and
// only that. Every copy removes it under a lock on the folder, so none can remove a
// lock file that another copy has just made in its place; nothing else ever
// removes a lock file. True when the place is free now, or holds a file.
bool removeNonFile(const QByteArray &path, const QByteArray &folder)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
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
    bool cleared = false;
    if (locked) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            cleared = errno == ENOENT;
        else
            cleared = S_ISREG(st.st_mode) || (!S_ISDIR(st.st_mode) && ::unlink(path.constData()) == 0);
    }
    ::close(dir); // drops the folder lock
    return cleared;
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

// Takes the lock on `lockFile` for this process: the open lock file, or -1.
int takeLock(const QString &lockFile, CopyLock::State &state)
{
    state = CopyLock::State::Unavailable;
    const QByteArray path = QFile::encodeName(lockFile);
    const QByteArray folder = QFile::encodeName(QFileInfo(lockFile).absolutePath());
    int fd = -1;
    Opened opened = openLockFile(path, fd);
    // Two tries are enough: what another copy puts in the removed thing's place is
    // a lock file.
    for (int attempt = 0; attempt < 2 && opened == Opened::NotAFile; ++attempt) {
        if (!removeNonFile(path, folder))
            return -1;
        opened = openLockFile(path, fd);
    }
    if (opened != Opened::File)
        return -1;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        state = CopyLock::State::Held;
        return fd;
    }
    if (errno == EWOULDBLOCK)
        state = CopyLock::State::HeldElsewhere;
    ::close(fd);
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
        const int fd = takeLock(m_lockFile, m_state);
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
