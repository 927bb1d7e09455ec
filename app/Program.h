#pragma once
#include <QString>
#include <memory>

class DataSourceRegistry;

// The whole program for one run: creates every window and the data module once,
// in their fixed order, and tears them down again. Takes the program folder, so a
// test can build the program in a scratch folder.
class Program
{
public:
    // `installedFolder` is the folder of the executable, when it is not the program
    // folder (an installed copy); it holds what belongs to the installation itself.
    Program(const QString &programFolder, const QString &registryPath, const QString &installedFolder = QString());
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    QString folder() const { return m_folder; }
    // A file or folder of the program folder: file("Save/vlm40_data.mdb").
    QString file(const QString &relative) const;
    QString settingsFile() const { return file(QStringLiteral("Velmar.v40")); }
    // "Velmar.dof" describes the installed program, so a user's program folder does not
    // keep a copy that an upgrade would leave behind.
    QString versionFile() const;
    DataSourceRegistry &registry() const { return *m_registry; }

private:
    QString m_folder;
    QString m_installedFolder;
    std::unique_ptr<DataSourceRegistry> m_registry;
};

// The single program of this run.
extern Program *TheProgram;
