#include "Application.h"
#include "DataSourceRegistry.h"
#include "Messages.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "ReadOnlyFolder.h"
#include "TerminationRequests.h"
#include "Velmar21.h"

#include <QIcon>
#include <QSessionManager>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    Messages::setTitle(QStringLiteral("Velmar 4.0"));
    Application::setApplicationName(QStringLiteral("Velmar"));
    // The menu entry and the icon installed by the package.
    Application::setDesktopFileName(QStringLiteral("velmar"));
    Application::setWindowIcon(QIcon::fromTheme(QStringLiteral("velmar")));
    try {
        const QString installed = Application::applicationDirPath();
        const QString folder = ProgramFolder::choose(installed, ProgramFolder::userFolder());
        // Before the databases open, so that traces added from the program folder show at once.
        reportingErrors([&] { TellAboutReadOnlyFolder(installed, folder); });
        Program program(folder, DataSourceRegistry::userPath(), installed);
        // A logout, `kill` or a closed terminal keeps the settings as closing the window does.
        TerminationRequests ending;
        QObject::connect(&ending, &TerminationRequests::requested, [] { Form1->endOnRequest(); });
        QObject::connect(&app, &QGuiApplication::commitDataRequest,
                         [](QSessionManager &) { Form1->saveSettingsUnattended(); });
        Form1->showMaximized();
        return Application::exec();
    } catch (const std::exception &e) {
        Messages::exceptionBox(QString::fromStdString(e.what()));
    }
    return 1;
}
