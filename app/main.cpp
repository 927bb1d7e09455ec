/*
 * Starts the application: sets its title, name and icon, builds the Program on a folder chosen
 * from the install and user folders, shows Form1 maximized and runs the event loop.
 */
#include "Application.h"
#include "DataSourceRegistry.h"
#include "Messages.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "Velmar21.h"

#include <QIcon>

int main(int argc, char **argv)
{
    // Lives outside the try block, so the message box in the handler still has an application
    // object.
    Application app(argc, argv);
    Messages::setTitle(QStringLiteral("Velmar 4.0"));
    Application::setApplicationName(QStringLiteral("Velmar"));
    // The menu entry and the icon installed by the package.
    Application::setDesktopFileName(QStringLiteral("velmar"));
    Application::setWindowIcon(QIcon::fromTheme(QStringLiteral("velmar")));
    try {
        const QString installed = Application::applicationDirPath();
        Program program(ProgramFolder::choose(installed, ProgramFolder::userFolder()), DataSourceRegistry::userPath(),
                        installed);
        Form1->showMaximized();
        return Application::exec();
    } catch (const std::exception &e) {
        Messages::exceptionBox(QString::fromStdString(e.what()));
    }
    return 1;
}
