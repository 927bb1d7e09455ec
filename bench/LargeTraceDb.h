#pragma once
#include <QString>

// A trace database as large as the ones met in the field: 10,000 traces, every
// tenth of the type a benchmark selects, with samples of the sizes their ranges
// give, so that lists, redraws and start-up pay what they pay there.
namespace LargeTraceDb {

inline constexpr int TraceCount = 10000;
inline constexpr int SelectedEvery = 10;
inline constexpr int SelectedCount = TraceCount / SelectedEvery;

// How the traces' ranges are chosen.
enum class Ranges {
    // The selected traces have their type's longest range, the others walk through
    // the ranges of their types: what redraws and lists meet in the field.
    Walked,
    // Every trace has its type's shortest range: an archive of a million traces then
    // stays within a gigabyte, and start-up and type switches pay for the rows alone.
    Shortest,
};

// Writes the traces into the master table of an existing, empty trace database:
// `count` of them, every `selectedEvery`-th of the selected type (1: all of it), the
// others walking through the other types. Throws std::runtime_error.
void write(const QString &dbFile, int selectedType, int count = TraceCount, int selectedEvery = SelectedEvery,
           Ranges ranges = Ranges::Walked);

} // namespace LargeTraceDb
