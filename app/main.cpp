#include "Application.h"
#include "DataSourceRegistry.h"
#include "Messages.h"
#include "Program.h"
#include "Velmar21.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    Messages::setTitle(QStringLiteral("Velmar 4.0"));
    Application::setApplicationName(QStringLiteral("Velmar"));
    try {
        Program program(Application::applicationDirPath(), DataSourceRegistry::userPath());
        Form1->showMaximized();
        return Application::exec();
    } catch (const std::exception &e) {
        Messages::exceptionBox(QString::fromStdString(e.what()));
    }
    return 1;
}
