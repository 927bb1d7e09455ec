#pragma once
#include <QString>

// A trace database as large as the ones met in the field: 10,000 traces, every
// tenth of the type a benchmark selects, with samples of the sizes their ranges
// give, so that lists, redraws and start-up pay what they pay there.
namespace LargeTraceDb {

inline constexpr int TraceCount = 10000;
inline constexpr int SelectedEvery = 10;
inline constexpr int SelectedCount = TraceCount / SelectedEvery;

// Writes the traces into the master table of an existing, empty trace database:
// `count` of them, every tenth of the selected type. The selected traces all have
// their type's longest range; the others walk through the other types and their
// ranges. Throws std::runtime_error.
void write(const QString &dbFile, int selectedType, int count = TraceCount);

} // namespace LargeTraceDb
