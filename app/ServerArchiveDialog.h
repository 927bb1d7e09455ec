#pragma once
#include "ServerPlace.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Архив на сервере": where the trace archive on a PostgreSQL server is (server, port,
// database, user, SSL mode), and "Проверить", which connects with the fields as they
// are and shows what it found. No password field: the server asks for one when it
// wants one.
class ServerArchiveDialog : public QDialog
{
public:
    explicit ServerArchiveDialog(const ServerPlace &place, QWidget *parent = nullptr);

    ServerPlace place() const;
    // What the last check found, as shown.
    QString found() const;
    // The password typed for a check, so that the opening need not ask again.
    QString password() const { return m_password; }
    void check();

private:
    void fieldsChanged();

    QLineEdit *m_server;
    QLineEdit *m_port;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QComboBox *m_sslMode;
    QLabel *m_found;
    QPushButton *m_open;
    QString m_password; // typed for a check, for this dialog only
};
