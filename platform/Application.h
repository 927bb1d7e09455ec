#pragma once
#include <QApplication>
#include <QTranslator>
#include <functional>
#include <utility>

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
// false when it failed. Used where a creation handler's error must not stop start-up,
// and at every place where Qt calls our code: an error that unwinds through Qt's own
// frames leaves its state half changed (a cell editor left open, objects never freed).
bool reportingErrors(const std::function<void()> &step);

// A handler for a signal, wrapped so that its error is reported where it is raised.
// Callable with exactly the arguments the handler takes, so that a signal with
// more arguments connects to it as to the handler itself.
template <typename Handler>
struct Reporting {
    Handler handler;
    template <typename... Args>
    auto operator()(Args &&...args) const -> decltype(void(std::declval<const Handler &>()(std::forward<Args>(args)...)))
    {
        reportingErrors([&] { handler(std::forward<Args>(args)...); });
    }
};

template <typename Handler>
Reporting<Handler> reporting(Handler handler)
{
    return {std::move(handler)};
}
