#pragma once
#include <QString>

// The keys of the program, as "О программе" → "Клавиши..." shows them; the README
// lists the same.
QString KeyListText();
