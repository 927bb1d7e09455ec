#pragma once
#include <QString>

// The system's reasons for a failed file operation, in Russian: the system's own
// texts ("No space left on device") are English whatever the desktop speaks.
namespace SystemErrors {

// What an errno value means to the user, as a clause to follow a colon:
// ENOSPC -> "на диске не осталось места".
QString Reason(int error);

// The reason with the system's own text after it, for whoever has to look further:
// "на диске не осталось места (No space left on device)".
QString Described(int error);

} // namespace SystemErrors
