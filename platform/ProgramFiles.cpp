/*
 * Resolves names to paths under two folders: the program folder, and the installation folder,
 * which is the program folder again when none is given.
 */
#include "ProgramFiles.h"
#include "DataSourceRegistry.h"

#include <QDir>

ProgramFiles *TheProgramFiles = nullptr;

ProgramFiles::ProgramFiles(const QString &programFolder, const QString &registryPath, const QString &installedFolder)
    : m_folder(QDir(programFolder).absolutePath()),
      m_installedFolder(installedFolder.isEmpty() ? m_folder : QDir(installedFolder).absolutePath()),
      m_registry(std::make_unique<DataSourceRegistry>(registryPath))
{
}

// Defined here because unique_ptr needs the complete DataSourceRegistry to delete it.
ProgramFiles::~ProgramFiles() = default;

QString ProgramFiles::file(const QString &relative) const
{
    return QDir(m_folder).filePath(relative);
}

QString ProgramFiles::versionFile() const
{
    return QDir(m_installedFolder).filePath(QStringLiteral("Velmar.dof"));
}
