#include "QuietWalk.h"
#include "Dataset.h"

void WalkQuietly(Dataset &dataset, int rows, const std::function<void(Dataset &)> &visit)
{
    if (dataset.isEmpty())
        return;
    ProgramMoves quiet(dataset);
    SuspendedDisplay suspended(dataset);
    const Dataset::Bookmark position = dataset.bookmark();
    const auto restore = [&] {
        if (dataset.bookmarkValid(position))
            dataset.gotoBookmark(position);
    };
    try {
        dataset.first();
        for (int i = 0; i < rows; ++i) {
            visit(dataset);
            dataset.next();
        }
    } catch (...) {
        // The visit's error is the one to report; the list goes back to its row if it can.
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
}
