/*
 * Asks where a trace archive on a PostgreSQL server is and lets the user try the connection before
 * opening it. The constructor fills the fields from a ServerPlace, place() reads them back
 * trimmed, and check() hands that reading to CheckArchive, asking for a password as long as one is
 * missing or wrong. The result label and the open button follow the fields: a user's edit runs
 * fieldsChanged, which clears the one and enables or disables the other. The last password typed
 * stays in m_password for whoever opens the archive.
 */
#include "ServerArchiveDialog.h"
#include "Messages.h"
#include "ServerArchive.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *field(const QString &name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

ServerArchiveDialog::ServerArchiveDialog(const ServerPlace &place, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ServerArchiveDialog"));
    setWindowTitle(QStringLiteral("Архив на сервере"));
    m_server = field(QStringLiteral("Edit_server"), place.server, this);
    // A port of zero or less shows as an empty field with the placeholder; place() turns the empty
    // text back into 0, not into 5432.
    m_port = field(QStringLiteral("Edit_port"), place.port > 0 ? QString::number(place.port) : QString(), this);
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->setPlaceholderText(QStringLiteral("5432"));
    m_database = field(QStringLiteral("Edit_database"), place.database, this);
    m_user = field(QStringLiteral("Edit_user"), place.userName, this);
    m_sslMode = new QComboBox(this);
    m_sslMode->setObjectName(QStringLiteral("ComboBox_sslmode"));
    // libpq's own words: the administrator's instructions name them so.
    m_sslMode->addItem(QStringLiteral("как решит сервер"), QString());
    for (const char *mode : {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
        m_sslMode->addItem(QLatin1String(mode), QLatin1String(mode));
    // findData gives -1 for a mode not in the list; max turns that into 0, the entry that leaves
    // the choice to the server.
    m_sslMode->setCurrentIndex(std::max(0, m_sslMode->findData(place.sslMode)));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Сервер:"), m_server);
    form->addRow(QStringLiteral("Порт:"), m_port);
    form->addRow(QStringLiteral("База данных:"), m_database);
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    form->addRow(QStringLiteral("Режим SSL:"), m_sslMode);

    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("Label_found"));
    m_found->setWordWrap(true);
    m_found->setMinimumWidth(420);
    m_found->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects, so the dialog stays open to show the result.
    auto *checkButton = buttons->addButton(QStringLiteral("Проверить"), QDialogButtonBox::ActionRole);
    checkButton->setObjectName(QStringLiteral("Button_check"));
    m_open = buttons->addButton(QStringLiteral("Открыть"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("Button_open"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(checkButton, &QPushButton::clicked, this, &ServerArchiveDialog::check);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit *edit : {m_server, m_port, m_database, m_user})
        connect(edit, &QLineEdit::textEdited, this, &ServerArchiveDialog::fieldsChanged);
    connect(m_sslMode, qOverload<int>(&QComboBox::activated), this, &ServerArchiveDialog::fieldsChanged);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_found);
    layout->addWidget(buttons);
    // Needs m_found and m_open, so it runs last: the open button starts disabled when the given
    // place names no database.
    fieldsChanged();
}

ServerPlace ServerArchiveDialog::place() const
{
    ServerPlace place;
    place.server = m_server->text().trimmed();
    place.port = m_port->text().toInt();
    place.database = m_database->text().trimmed();
    place.userName = m_user->text().trimmed();
    place.sslMode = m_sslMode->currentData().toString();
    return place;
}

QString ServerArchiveDialog::found() const
{
    return m_found->text();
}

// A check tells what was found for the fields it was made with: once they change it
// is said no more.
void ServerArchiveDialog::fieldsChanged()
{
    m_found->clear();
    m_open->setEnabled(!m_database->text().trimmed().isEmpty());
}

void ServerArchiveDialog::check()
{
    const ServerPlace checked = place();
    ArchiveOutcome outcome = CheckArchive(checked, m_password);
    // The number of tries has no limit. After PasswordNeeded, a typed password and WrongPassword,
    // the second prompt gets true as its last value; cancelling it leaves the loop and shows the
    // text of that refusal.
    while (outcome.refusal == ServerRefusal::PasswordNeeded || outcome.refusal == ServerRefusal::WrongPassword) {
        const std::optional<QString> typed = Messages::password(
            {checked.shown(), checked.userName, outcome.refusal == ServerRefusal::WrongPassword});
        if (!typed)
            break;
        m_password = *typed;
        outcome = CheckArchive(checked, m_password);
    }
    m_found->setText(outcome.text);
}
