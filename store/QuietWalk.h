#pragma once
#include <functional>

class Dataset;

// Visits the first `rows` rows of `dataset` in order as the program's own moves:
// its display updates are suspended, every move is made within ProgramMoves so that
// no rule of the data module reacts, and its current row is restored afterwards, also
// when `visit` throws. An empty dataset is not touched.
void WalkQuietly(Dataset &dataset, int rows, const std::function<void(Dataset &)> &visit);
