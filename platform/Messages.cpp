#include "Messages.h"
#include "NumberText.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace Messages {
namespace {

// Not owned: whoever installs a responder keeps it alive until another one, or null, is set.
Responder *g_responder = nullptr;
QString g_title;

// The modal widget comes first, so that a message raised from within a dialog belongs to that
// dialog and not to the window behind it. Null when the program has no active window; the box is
// then a top-level window without a parent.
QWidget *owner()
{
    QWidget *w = QApplication::activeModalWidget();
    return w ? w : QApplication::activeWindow();
}

// Qt's file list writes sizes and dates as the system's locale would, in English
// under a C locale; these are written as the rest of the program writes them.
class FileTexts : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < SizeColumn || index.column() > DateColumn)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // A file's type is told by the system's file types in the program's language; a
        // folder's would be the untranslated word.
        if (index.column() == TypeColumn)
            return files->isDir(source) ? QStringLiteral("Папка") : QIdentityProxyModel::data(index, role);
        if (index.column() == DateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return files->isDir(source) ? QString() : NumberText::fileSize(files->size(source));
    }

    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;
};

// Sets a file dialog's columns wide enough for their texts when it comes on screen,
// after the dialog has put back the widths it kept from its last use.
class WholeColumns : public QObject
{
public:
    explicit WholeColumns(QFileDialog *dialog) : QObject(dialog) { dialog->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            fit(static_cast<QFileDialog *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    static void fit(QFileDialog *dialog)
    {
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!list)
            return;
        // The widest texts each column shows: a long name, a size, a type, a date.
        const QFontMetrics metrics(list->font());
        const int margin = 3 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list)
            + list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) * 2;
        const QString samples[] = {QString(32, QLatin1Char('m')), NumberText::fileSize(999'990'000),
                                   QStringLiteral("Изображение PNG, тип"),
                                   QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58)), QLocale::ShortFormat)};
        int wanted = 0;
        for (int column = 0; column < 4; ++column) {
            const int width = std::max({metrics.horizontalAdvance(samples[column]) + margin,
                                        list->header()->sectionSizeHint(column)});
            list->header()->resizeSection(column, width);
            wanted += width;
        }
        // Beside the list: the side bar of places, the frames and a scroll bar.
        const int besides = dialog->width() - list->viewport()->width();
        QSize size(wanted + besides, std::max(dialog->height(), 480));
        if (const QScreen *screen = dialog->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        dialog->resize(size.expandedTo(dialog->size().boundedTo(size)));
    }
};

// A file dialog in the program's own texts, wide enough for its columns.
void prepare(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new FileTexts(&dialog));
    new WholeColumns(&dialog);
}

Button show(Kind kind, const QString &text, const QList<Button> &buttons, const QString &details = QString())
{
    const Shown shown{kind, g_title, text, details};
    if (g_responder)
        return g_responder->answer(shown, buttons);

    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case Kind::Information: icon = QMessageBox::Information; break;
    case Kind::Warning: icon = QMessageBox::Warning; break;
    case Kind::Error: icon = QMessageBox::Critical; break;
    case Kind::Confirmation: icon = QMessageBox::Question; break;
    }
    QMessageBox box(icon, shown.title, text, QMessageBox::NoButton, owner());
    box.setDetailedText(details);
    // A short text makes a box so narrow that the title bar cuts its caption; the box's
    // grid takes no minimum width, a spacer across it does.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // Caption width plus ten line heights of room for the frame and its buttons: a 200 pixel
        // caption in a font 16 pixels high gives 360.
        const int width = box.fontMetrics().horizontalAdvance(shown.title) + 10 * box.fontMetrics().height();
        // Placed in a new row below the last one and across every column; the layout takes
        // ownership of the spacer.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    for (Button b : buttons) {
        switch (b) {
        case Button::Ok: box.addButton(QMessageBox::Ok); break;
        case Button::Yes: box.addButton(QMessageBox::Yes)->setText(QStringLiteral("Да")); break;
        case Button::No: box.addButton(QMessageBox::No)->setText(QStringLiteral("Нет")); break;
        case Button::Cancel: box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("Отмена")); break;
        }
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Button::Yes;
    case QMessageBox::No: return Button::No;
    case QMessageBox::Cancel: return Button::Cancel;
    // Ok has no case of its own and arrives here. Any other result from a box without Ok counts as
    // Cancel, even when Cancel was not among the buttons offered.
    default: return buttons.contains(Button::Ok) ? Button::Ok : Button::Cancel;
    }
}

} // namespace

void setResponder(Responder *responder)
{
    g_responder = responder;
}

void setTitle(const QString &title)
{
    g_title = title;
}

void information(const QString &text)
{
    show(Kind::Information, text, {Button::Ok});
}

void warning(const QString &text)
{
    show(Kind::Warning, text, {Button::Ok});
}

void warning(const QString &text, const QString &details)
{
    show(Kind::Warning, text, {Button::Ok}, details);
}

Button confirm(const QString &text, const QList<Button> &buttons)
{
    return show(Kind::Confirmation, text, buttons);
}

void exceptionBox(const QString &text)
{
    show(Kind::Error, text, {Button::Ok});
}

std::optional<QString> password(const PasswordRequest &request)
{
    if (g_responder)
        return g_responder->password(request);
    const QString user = request.user.isEmpty() ? QStringLiteral("по умолчанию") : QStringLiteral("«%1»").arg(request.user);
    const QString prompt = request.wrong
                               ? QStringLiteral("Пароль не подошёл. Пароль пользователя %2 для архива «%1»:")
                               : QStringLiteral("Архив на сервере «%1» просит пароль пользователя %2:");
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), QStringLiteral("Архив на сервере"), prompt.arg(request.archive, user),
                                               QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> openFile(const FileRequest &request)
{
    if (g_responder)
        return g_responder->openFile(request);

    QFileDialog dialog(owner(), request.title, request.folder, request.fileName);
    dialog.setFileMode(QFileDialog::ExistingFile);
    prepare(dialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilter(request.fileName);
    dialog.setSizeGripEnabled(true);
    if (request.folderChanged) {
        // Every folder the dialog shows counts as entered: the one it opens in (a file
        // made there now is listed with the others), and each one reached later. The
        // dialog's own directoryEntered leaves out both the first folder and a typed
        // path; its list of files follows every folder.
        const auto entered = [&](const QString &folder) {
            request.folderChanged(QDir(folder).filePath(request.fileName));
        };
        entered(dialog.directory().absolutePath());
        if (auto *files = dialog.findChild<QFileSystemModel *>())
            QObject::connect(files, &QFileSystemModel::rootPathChanged, &dialog, entered);
        else
            QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, entered);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<SavedFile> saveFile(const SaveRequest &request)
{
    if (g_responder)
        return g_responder->saveFile(request);

    QFileDialog dialog(owner(), request.title, QString(), request.fileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepare(dialog);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.suffix);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return SavedFile{dialog.selectedFiles().constFirst(),
                     std::max(0, int(request.filters.indexOf(dialog.selectedNameFilter())))};
}

} // namespace Messages
