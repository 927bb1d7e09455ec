#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The reading helper's work: reads an Access file of the Jet 3 or Jet 4 kind through
// libmdb and hands out its version, its user tables' names and the rows of the
// tables asked for (their names compared without letter case) as frames of
// AccessFrames, one at a time, ending with End. libmdb may crash or loop on a
// damaged file, so only the helper process calls this.
void ReadAccessFile(const QString &path, const QStringList &tables,
                    const std::function<void(const QByteArray &frame)> &send);
