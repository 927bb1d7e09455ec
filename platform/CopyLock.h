#pragma once
#include <QString>

// One copy of the program at a time on a file: an advisory lock (flock) on
// `<file>.lock`, held on the open lock file while the object lives. The kernel
// drops it when the process ends, however it ends, so what a lock file holds (left
// empty by a power cut, garbage, copied with its folder) never blocks, and nothing
// is written to it, so nothing waits for the disk. The lock file is never followed
// through a link: a link or other non-file in its place is replaced by a file. A
// lock that cannot be taken counts as another copy's (Failed), except in a folder
// where no file can be made, where nobody writes the database either.
// Within one process the lock is shared: the program's own connections to one file
// are one copy.
class CopyLock
{
public:
    enum class State {
        Held,          // this process holds the lock while the object lives
        HeldElsewhere, // another process holds it: another copy of the program
        Failed,        // the lock cannot be taken where files can be written: held elsewhere for all
                       // this process knows (`problem()` says why)
        Unavailable,   // no lock file can be made or opened there (a read-only folder)
    };

    explicit CopyLock(const QString &file); // tries once, never waits
    ~CopyLock();
    CopyLock(const CopyLock &) = delete;
    CopyLock &operator=(const CopyLock &) = delete;

    State state() const { return m_state; }
    // Why the lock could not be taken (Failed), naming the lock file, in the
    // interface's language; empty otherwise.
    QString problem() const { return m_problem; }
    // Beside the file itself, where a link to it leads: every name of one database
    // has one lock, as it has one journal.
    static QString lockFileOf(const QString &file);

private:
    QString m_lockFile;
    State m_state = State::Unavailable;
    QString m_problem;
};
