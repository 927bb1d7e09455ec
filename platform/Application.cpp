#include "Application.h"
#include "Fonts.h"
#include "Messages.h"

#include <QLibraryInfo>

#include <exception>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setFont(Fonts::interface());
    // Dates and sizes in Qt's dialogs as a Russian desktop writes them.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Without the translations installed the dialogs stay in English; nothing else changes.
    if (m_qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Messages::exceptionBox(QString::fromStdString(e.what()));
    }
    return false;
}

bool reportingErrors(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        Messages::exceptionBox(QString::fromStdString(e.what()));
    }
    return false;
}
