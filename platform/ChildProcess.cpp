/*
 * Has the kernel send SIGTERM to the child when its parent dies.
 */
#include "ChildProcess.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

void EndWithParent(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
