#pragma once
#include <QString>

// The system's reasons for a failed file operation, in Russian: the system's own
// texts ("No space left on device") are English whatever the desktop speaks.
namespace SystemErrors {

// What is wrong and what the user can do, for an errno value, as a clause to follow a
// colon: ENOSPC -> "на диске не осталось места: освободите место на диске и повторите".
QString Reason(int error);

// The system's own text, for whoever has to look further.
QString SystemText(int error);

} // namespace SystemErrors
