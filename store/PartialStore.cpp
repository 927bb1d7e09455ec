/*
 * Builds the user's message on a partly stored run: counts first, then at most ShownNames names
 * and how many more there are.
 */
#include "PartialStore.h"

namespace PartialStore {

// A total of 111 ends in 1 yet takes the plural, so the remainder by 100 is tested as well.
QString Text(int stored, int total, const QStringList &notStored)
{
    // "из 21 рефлектограммы", "из 3000 рефлектограмм"
    const bool singular = total % 10 == 1 && total % 100 != 11;
    QString text = QStringLiteral("Сохранено %1 из %2 %3")
                       .arg(stored)
                       .arg(total)
                       .arg(singular ? QStringLiteral("рефлектограммы") : QStringLiteral("рефлектограмм"));
    if (notStored.isEmpty())
        return text + QLatin1Char('.');
    text += QStringLiteral("; не сохранены: ") + QStringList(notStored.mid(0, ShownNames)).join(QStringLiteral(", "));
    if (notStored.size() > ShownNames)
        text += QStringLiteral(" … и ещё %1").arg(notStored.size() - ShownNames);
    return text + QLatin1Char('.');
}

} // namespace PartialStore
