/*
 * Runs this test executable a second time as a process that holds a file lock. The child answers
 * with one line, "held" or "not held", and waits until its input ends; the destructor ends it by
 * closing that pipe.
 */
#include "OtherCopy.h"
#include "CopyLock.h"

#include <QCoreApplication>
#include <QtTest>

#include <cstdio>
#include <cstring>

OtherCopy::OtherCopy(const QString &file)
{
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), file});
    if (!m_process.waitForReadyRead(10000))
        QTest::qFail("the other copy never answered", __FILE__, __LINE__);
    m_holds = m_process.readLine().trimmed() == "held";
}

OtherCopy::~OtherCopy()
{
    m_process.closeWriteChannel();
    m_process.waitForFinished();
}

void OtherCopy::kill()
{
    m_process.kill();
    m_process.waitForFinished();
}

bool HoldLockWhenAsked(int argc, char **argv, int &exitCode)
{
    if (argc != 3 || std::strcmp(argv[1], "--hold") != 0)
        return false;
    const CopyLock lock{QString::fromLocal8Bit(argv[2])};
    std::puts(lock.state() == CopyLock::State::Held ? "held" : "not held");
    // Output into a pipe is buffered, so the waiting parent would see nothing without the flush.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    exitCode = 0;
    return true;
}
