#pragma once
#include <QApplication>
#include <QTranslator>
#include <functional>

// The application object: an error raised in a handler never crosses the event
// loop; it is shown in the exception box and the program goes on. Qt's own dialogs
// (files, printing, the preview) speak Russian like the rest of the interface.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    QTranslator m_qtTexts;
};

// Runs a step whose errors are shown in the exception box rather than passed on;
// false when it failed. Used where a creation handler's error must not stop start-up.
bool reportingErrors(const std::function<void()> &step);
