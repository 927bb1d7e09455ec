/*
 * Looks a name up by a fragment, stepping through the rows modulo their count: 5 rows from 3 go 3,
 * 4, 0, 1, 2.
 */
#include "NameSearch.h"

namespace Search {

int FindName(int rows, const std::function<QString(int)> &nameAt, const QString &text, int from)
{
    if (text.isEmpty() || rows <= 0)
        return -1;
    if (from < 0 || from >= rows)
        from = 0;
    for (int k = 0; k < rows; ++k) {
        const int row = (from + k) % rows;
        if (nameAt(row).contains(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace Search
