#pragma once
#include <QString>

// Pieces of user data quoted in a message.
namespace MessageText {

// The text as a message quotes it: whole when short, else its first `length`
// characters and "…", so that a damaged value of any size keeps a message readable
// (a message box lays out a long line in time that grows faster than its length).
QString Shortened(const QString &text, int length = 40);

} // namespace MessageText
