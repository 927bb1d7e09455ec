#pragma once
#include <QByteArray>
#include <QString>

// Writes `data` as the whole new content of `path`: into a new file beside it, which
// is synced to the disk and then renamed over the old one, so that a failure at any
// step leaves the old file as it was and no new file behind (one left by a save that
// was killed is removed by the next save). The new file keeps the old one's
// permissions; a chain of symbolic links is written through to the file it ends at.
// Returns 0, or the errno of the step that failed (SystemErrors says it in Russian).
int ReplaceFile(const QString &path, const QByteArray &data);
