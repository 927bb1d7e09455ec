#include "ReadOnlyFolder.h"
#include "Columns.h"
#include "IniFile.h"
#include "Messages.h"
#include "MissingRows.h"
#include "ProgramFiles.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>

namespace {

const QString kSection = QStringLiteral("ProgramFolder");
const QString kNoticeKey = QStringLiteral("ReadOnlyNotice");

const MissingRows::Table &traceTable()
{
    static const MissingRows::Table table{QStringLiteral("master"), Columns::Master::All, Columns::Master::RecId};
    return table;
}

// The trace databases of a program folder, relative to it: the default one and those
// of the folders under Data/.
QStringList traceDatabases(const QString &folder)
{
    QStringList found;
    const QDir root(folder);
    QDirIterator it(root.filePath(QStringLiteral("Data")), {QStringLiteral("vlm40_data.mdb")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << root.relativeFilePath(it.next());
    found.sort();
    return found;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

void TellAboutReadOnlyFolder(const QString &programFolder, const QString &userFolder)
{
    const QString from = QDir(programFolder).absolutePath();
    const QString to = QDir(userFolder).absolutePath();
    if (from == to || ProgramFolder::isPackageFolder(from))
        return;
    IniFile settings(QDir(to).filePath(QLatin1String(ProgramFiles::kSettingsFile)));
    if (settings.readString(kSection, kNoticeKey, QString()) == shown(from))
        return;

    int traces = 0;
    int lacking = 0;
    QStringList withLacking;
    for (const QString &db : traceDatabases(from)) {
        const int count = MissingRows::Count(QDir(from).filePath(db), traceTable());
        if (count <= 0)
            continue;
        traces += count;
        const QString target = QDir(to).filePath(db);
        if (!QFileInfo::exists(target))
            continue; // filled from the program folder when it could be: nothing to add to
        const int missing = MissingRows::CountMissing(target, QDir(from).filePath(db), traceTable());
        if (missing > 0)
            withLacking << db;
        lacking += missing;
    }
    if (traces == 0)
        return; // the empty databases of an installed copy: the user's folder is the usual place

    const QString notice = QStringLiteral("Папка программы «%1» только для чтения; данные хранятся в «%2».").arg(shown(from), shown(to));
    if (lacking == 0) {
        Messages::information(notice);
    } else {
        const QString offer = QStringLiteral("%1\nВ папке программы есть рефлектограммы, которых нет в «%2»: %3. Добавить их туда? "
                                             "Рефлектограммы, которые там уже есть, не изменятся.")
                                  .arg(notice, shown(to), QString::number(lacking));
        if (Messages::confirm(offer) == Messages::Button::Yes) {
            int added = 0;
            for (const QString &db : std::as_const(withLacking))
                added += MissingRows::AppendMissing(QDir(to).filePath(db), QDir(from).filePath(db), traceTable());
            Messages::information(QStringLiteral("Рефлектограммы добавлены в «%1»: %2.").arg(shown(to), QString::number(added)));
        }
    }
    // Said once, whatever the answer: the traces stay where they are, and the user knows where.
    settings.writeString(kSection, kNoticeKey, shown(from));
}
