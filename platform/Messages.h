#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// Every message box, question and open-file dialog of the program goes through
// here, so that a test can see what was shown and answer it.
namespace Messages {

enum class Kind { Information, Warning, Error, Confirmation };
enum class Button { Ok, Yes, No, Cancel };

struct Shown {
    Kind kind;
    QString title;
    QString text;
    QString details; // a long list, shown in a scrolling box below the text
};

// What an open-file dialog is asked to show. `folderChanged` runs each time the
// user enters another folder, with the dialog's current path-and-name text.
struct FileRequest {
    QString title;
    QString fileName;   // the name pattern shown, such as "*.mdb"
    QString folder;     // where the dialog starts; empty: the last folder used
    std::function<void(const QString &pathText)> folderChanged;
};

// What a save-file dialog is asked to show: the kinds of file the user may pick
// from (name filters such as "CSV (*.csv)"); the one picked is part of the answer.
struct SaveRequest {
    QString title;
    QString fileName;   // the name proposed
    QStringList filters;
    QString suffix;     // added to a name typed without one, such as "csv"
};
struct SavedFile {
    QString path;
    int filter = 0;     // index into SaveRequest::filters
};

// A server that asks for a password: the archive as the user knows it, the user,
// and whether the last password given was refused.
struct PasswordRequest {
    QString archive;
    QString user;
    bool wrong = false;
};

// A test installs one of these; without it real dialogs are shown.
class Responder
{
public:
    virtual ~Responder() = default;
    virtual Button answer(const Shown &shown, const QList<Button> &buttons) = 0;
    // The chosen file, or nothing for a cancel. May call request.folderChanged.
    virtual std::optional<QString> openFile(const FileRequest &request) = 0;
    // The file to write, or nothing for a cancel.
    virtual std::optional<SavedFile> saveFile(const SaveRequest &) { return std::nullopt; }
    // The password typed, or nothing for a cancel.
    virtual std::optional<QString> password(const PasswordRequest &) { return std::nullopt; }
};

void setResponder(Responder *responder);

// The application title, which every message box carries. Kept here rather than as
// Qt's application display name, which the platform would append to every window
// caption.
void setTitle(const QString &title);

void information(const QString &text);
void warning(const QString &text);
// A warning with a list too long for a message box: the list scrolls in a box of its own.
void warning(const QString &text, const QString &details);
Button confirm(const QString &text, const QList<Button> &buttons = {Button::Yes, Button::No});
// The exception box: the error text, titled with the application title.
void exceptionBox(const QString &text);
std::optional<QString> openFile(const FileRequest &request);
std::optional<SavedFile> saveFile(const SaveRequest &request);
// Asks for a password, shown as dots; it is kept by the caller for this run only.
std::optional<QString> password(const PasswordRequest &request);

} // namespace Messages
