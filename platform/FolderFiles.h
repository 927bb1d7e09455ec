#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// The files of a folder by the names the file system holds, byte for byte: a name
// that is not valid UTF-8 (written in code page 1251 by a Windows machine) is still
// found, opened and named.
namespace FolderFiles {

struct Entry {
    QByteArray rawName; // as the file system holds it
    QString name;       // UTF-8, else code page 1251
    QDateTime created;  // creation time where the file system keeps one, else the last change
};

// The regular files of `folder` (symbolic links followed; hidden ones included)
// whose names end in `suffix`, letter case ignored, in the order the file system
// lists them. A link that leads nowhere is listed too, so that it can be named.
QVector<Entry> List(const QString &folder, const QString &suffix);

// The first `limit` bytes of a listed file, or nothing with the reason, in Russian.
std::optional<QByteArray> Read(const QString &folder, const Entry &entry, qsizetype limit, QString *problem);

} // namespace FolderFiles
