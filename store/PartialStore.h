#pragma once
#include <QString>
#include <QStringList>

// What a run of appends that did not store everything tells the user.
namespace PartialStore {

// The names a message lists before it counts the rest.
inline constexpr int ShownNames = 10;

// How many of `total` traces were stored, and the first of those that were not:
// "Сохранено 21 из 3000 рефлектограмм; не сохранены: a.tdr, b.tdr, … и ещё 2969."
QString Text(int stored, int total, const QStringList &notStored);

} // namespace PartialStore
