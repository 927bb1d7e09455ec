#pragma once
#include <QObject>

class QSocketNotifier;

// The signals by which the system or the desktop asks the program to end (SIGTERM
// from `kill` or a logout, SIGHUP when the session or terminal goes, SIGINT from
// Ctrl+C), turned into a Qt signal on the event loop, so that the program can end as
// its window would. The handler itself only writes the signal's number into a socket
// pair, the one thing it may safely do; the loop reads it. One object at a time; its
// end gives the signals their previous handling back.
class TerminationRequests : public QObject
{
    Q_OBJECT

public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

signals:
    void requested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
