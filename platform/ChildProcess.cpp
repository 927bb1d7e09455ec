#include "ChildProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a
// helper built with it cannot start under an address-space limit: it is given the
// sanitizer's own limit on resident memory instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Has the child get `signal` when the program dies. A program that died between
// the fork and this call is not seen by the kernel's notice: the child then finds
// itself adopted by another process and ends at once. Safe between fork and exec.
void endWithParent(pid_t parent, int signal)
{
    ::prctl(PR_SET_PDEATHSIG, signal);
    if (::getppid() != parent)
        ::_exit(127);
}

} // namespace

void EndWithParent(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { endWithParent(parent, SIGTERM); });
}

void LimitHelper(QProcess &process, qint64 memoryBytes)
{
    if (kAddressSanitizer) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           options + (options.isEmpty() ? "" : ":")
                               + QStringLiteral("hard_rss_limit_mb=%1").arg(memoryBytes >> 20));
        process.setProcessEnvironment(environment);
    }
    // Runs in the child between fork and exec: only calls safe there.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([memoryBytes, parent] {
        endWithParent(parent, SIGKILL);
        const rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        if (!kAddressSanitizer) {
            const rlimit memory = {rlim_t(memoryBytes), rlim_t(memoryBytes)};
            ::setrlimit(RLIMIT_AS, &memory);
        }
    });
}

int TakeStandardOutput()
{
    const int own = ::dup(STDOUT_FILENO);
    if (own < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return -1;
    return own;
}
