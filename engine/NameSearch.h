#pragma once
#include <QString>
#include <functional>

// Finding a trace in a list by a part of its name.
namespace Search {

// The first row from `from` on, wrapping past the last row to the first, whose
// name contains `text` regardless of letter case; -1 when none does or the text
// is empty. `nameAt` gives the name of a row 0 .. rows - 1.
int FindName(int rows, const std::function<QString(int)> &nameAt, const QString &text, int from);

} // namespace Search
