#pragma once
#include <QString>
#include <memory>

class DataSourceRegistry;

// The files of the program for one run: its program folder, the settings and
// version files, and the data-source registry. Every window finds them here, so no
// window needs the one that builds the program.
class ProgramFiles
{
public:
    // The settings file's name in a program folder.
    static constexpr char kSettingsFile[] = "Velmar.v40";

    // `installedFolder` is the folder of the executable, when it is not the program
    // folder (an installed copy); it holds what belongs to the installation itself.
    ProgramFiles(const QString &programFolder, const QString &registryPath, const QString &installedFolder = QString());
    ~ProgramFiles();
    ProgramFiles(const ProgramFiles &) = delete;
    ProgramFiles &operator=(const ProgramFiles &) = delete;

    QString folder() const { return m_folder; }
    // A file or folder of the program folder: file("Save/vlm40_data.mdb").
    QString file(const QString &relative) const;
    QString settingsFile() const { return file(QLatin1String(kSettingsFile)); }
    // "Velmar.dof" describes the installed program, so a user's program folder does not
    // keep a copy that an upgrade would leave behind.
    QString versionFile() const;
    DataSourceRegistry &registry() const { return *m_registry; }

private:
    QString m_folder;
    QString m_installedFolder;
    std::unique_ptr<DataSourceRegistry> m_registry;
};

// The files of this run, while a program is built.
extern ProgramFiles *TheProgramFiles;
