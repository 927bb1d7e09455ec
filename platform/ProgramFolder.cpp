/*
 * Decides which folder a run works in and prepares it. choose() keeps the executable's folder if
 * the writable check passes and no package mark lies there; otherwise it makes the user's folder
 * and has fill() copy over what is missing. Files already in the target are not overwritten, so
 * repeating the fill on a later run keeps the user's data.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace ProgramFolder {

namespace {

// A copy takes the source's permissions; the installed files may be read-only, and
// the user's copy must be writable for the program to store traces in it.
void copyMissing(const QString &from, const QString &to)
{
    if (!QFileInfo::exists(to) && QFile::copy(from, to))
        QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

bool IsWritable(const QString &folder)
{
    return QFileInfo(folder).isWritable();
}

bool isPackageFolder(const QString &folder)
{
    return QDir(folder).exists(QLatin1String(kPackageMark));
}

QString userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void fill(const QString &installed, const QString &target)
{
    const QDir from(installed);
    const QDir to(target);
    for (const char *sub : {"Data", "Save"}) {
        const QString name = QLatin1String(sub);
        if (!from.exists(name))
            continue;
        // The iterator lists what is inside the folder but not the folder itself, and QFile::copy
        // makes no folders, so this one is made first.
        to.mkpath(name);
        QDirIterator it(from.filePath(name), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            // The path below `installed` is kept: Save/old/a.mdb there becomes Save/old/a.mdb
            // under `target`.
            const QString copy = to.filePath(from.relativeFilePath(file.filePath()));
            if (file.isDir())
                to.mkpath(copy);
            else
                copyMissing(file.filePath(), copy);
        }
    }
    // Name filters ignore letter case, so this takes the ".BMP" pictures as well.
    const QFileInfoList pictures = from.entryInfoList({QStringLiteral("*.bmp")}, QDir::Files);
    for (const QFileInfo &picture : pictures)
        copyMissing(picture.filePath(), to.filePath(picture.fileName()));
}

QString choose(const QString &executableFolder, const QString &userFolder, const WritableCheck &writable)
{
    if (writable(executableFolder) && !isPackageFolder(executableFolder))
        return QDir(executableFolder).absolutePath();
    if (!QDir().mkpath(userFolder))
        throw std::runtime_error(
            QStringLiteral("Не удалось создать папку программы %1").arg(QDir::toNativeSeparators(userFolder)).toStdString());
    // Runs even when the folder existed before, so files that a newer installation adds still
    // reach the user.
    fill(executableFolder, userFolder);
    return QDir(userFolder).absolutePath();
}

} // namespace ProgramFolder
