#pragma once
#include <QString>

// When the program works in the user's folder because its own folder cannot be
// written, and that folder holds traces (not the empty databases of an installed
// copy): says so once for each user folder, remembered in its settings file, and when
// the trace databases there hold traces that the user's lack, offers to add them.
// They are added, not copied over, so that nothing already in the user's databases
// changes, and the traces show in the list the program opens.
void TellAboutReadOnlyFolder(const QString &programFolder, const QString &userFolder);
