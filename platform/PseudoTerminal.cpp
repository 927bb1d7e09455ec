/*
 * Opens a pseudo-terminal and serves its master side, while another program opens the slave by its
 * path or through a symbolic link. The constructor makes the pair ready, linkTo() can then publish
 * the slave under a chosen name, and read() and write() work on the non-blocking master until the
 * destructor removes the link and closes it. Separately, a signal handler sets a flag that a loop
 * can poll to end in an orderly way.
 */
#include "PseudoTerminal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

std::runtime_error systemError(const char *what)
{
    return std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps this from becoming the process's controlling terminal; O_NONBLOCK lets the
    // loop in read() end once the input is drained.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        throw systemError("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        throw systemError("grantpt/unlockpt");
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    // Raw from the start: a program that opens the slave before setting its line
    // must not have our replies echoed back to us or cooked into lines.
    termios tio {};
    if (tcgetattr(m_master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(m_master, TCSANOW, &tio);
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    ::close(m_master);
}

void PseudoTerminal::linkTo(const QString &path)
{
    const QByteArray target = m_slavePath.toLocal8Bit();
    const QByteArray link = path.toLocal8Bit();
    struct stat st {};
    // lstat() looks at the link itself, so a leftover link whose target is gone is still found and
    // replaced.
    if (lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error(link.toStdString() + " exists and is not a symbolic link");
        ::unlink(link.constData());
    }
    if (::symlink(target.constData(), link.constData()) != 0)
        throw systemError("symlink");
    // Stored only after success, so the destructor does not remove a path that this object failed
    // to link.
    m_link = path;
}

QByteArray PseudoTerminal::read(std::chrono::nanoseconds timeout, bool *connected)
{
    using namespace std::chrono;
    pollfd pfd {m_master, POLLIN, 0};
    const nanoseconds wait = std::max(timeout, nanoseconds(0));
    // ppoll() takes whole seconds and the remaining nanoseconds apart: 1.5 s becomes 1 and
    // 500000000.
    timespec ts {time_t(duration_cast<seconds>(wait).count()), long((wait % seconds(1)).count())};
    const int ready = ppoll(&pfd, 1, &ts, nullptr);
    QByteArray bytes;
    if (ready > 0 && (pfd.revents & POLLIN)) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            bytes.append(buf, int(n));
    }
    // With no program on the slave the master reports a hang-up at once; wait out
    // the time-out (at most a few milliseconds) so that the caller's loop idles.
    const bool hungUp = ready > 0 && (pfd.revents & POLLHUP) && bytes.isEmpty();
    if (hungUp) {
        // A 20 ms time-out naps for 5 ms, a 2 ms one for 2 ms.
        const nanoseconds nap = std::min(wait, nanoseconds(milliseconds(5)));
        timespec napTs {0, long(nap.count())};
        nanosleep(&napTs, nullptr);
    }
    // A plain time-out without a hang-up still counts as connected, and so does a hang-up that
    // came with bytes left to read.
    if (connected)
        *connected = !hungUp;
    return bytes;
}

bool PseudoTerminal::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // The terminal's buffer is full: wait up to 10 ms for room, then try the rest again. On a
        // false result some leading bytes may already have gone out.
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd {m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 10);
            continue;
        }
        return false;
    }
    return true;
}

namespace {
// A type that a handler may set while the main code reads it.
volatile sig_atomic_t terminationRequested = 0;
}

void CatchTerminationSignals()
{
    // The zeroed flags leave out SA_RESTART, so a signal cuts short a waiting ppoll() and the
    // caller soon gets to test the flag.
    struct sigaction sa {};
    sa.sa_handler = [](int) { terminationRequested = 1; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool TerminationRequested()
{
    return terminationRequested != 0;
}
