#pragma once
#include <QProcess>
#include <QString>

// Another copy of the program as far as the one-copy lock goes: this test
// executable, run again as `--hold FILE`, takes the lock on FILE in a process of
// its own (within one process the lock is shared) and keeps it until it ends.
class OtherCopy
{
public:
    // Returns once the other process has tried the lock.
    explicit OtherCopy(const QString &file);
    ~OtherCopy(); // the other process ends as a program closed by the user does
    OtherCopy(const OtherCopy &) = delete;
    OtherCopy &operator=(const OtherCopy &) = delete;

    bool holds() const { return m_holds; }
    // Ends the other process outright, as a crash or kill -9 does.
    void kill();

private:
    QProcess m_process;
    bool m_holds = false;
};

// For a test's main: run as `--hold FILE`, holds the lock until the input ends and
// gives the exit code; otherwise false.
bool HoldLockWhenAsked(int argc, char **argv, int &exitCode);
