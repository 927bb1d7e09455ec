#include "Connection.h"
#include "CopyLock.h"
#include "DataSourceRegistry.h"
#include "DatabaseError.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace {
int g_connectionSerial = 0;

// `lockProblem`: why the lock cannot be taken; empty when another copy holds it.
DatabaseBusy otherCopyHolds(const QString &dataSource, const QString &file, const QString &lockProblem)
{
    return DatabaseBusy(QStringLiteral("Не удалось открыть базу данных «%1» (%2): %3")
                            .arg(dataSource, file,
                                 lockProblem.isEmpty() ? QStringLiteral("она уже открыта другой копией программы")
                                                       : lockProblem));
}

} // namespace

Connection::Connection(const QString &dataSource, DataSourceRegistry &registry, const QString &defaultFile,
                       const QStringList &expectedTables)
    : m_dataSource(dataSource), m_registry(registry), m_defaultFile(defaultFile), m_expectedTables(expectedTables),
      m_qtName(QStringLiteral("velmar-%1-%2").arg(dataSource).arg(++g_connectionSerial))
{
}

Connection::~Connection()
{
    disconnect();
    for (ConnectionFollower *follower : std::as_const(m_followers))
        follower->connectionDestroyed();
}

QString Connection::fileName() const
{
    if (const std::optional<ServerPlace> place = server())
        return place->shown();
    return m_registry.dbq(m_dataSource, m_defaultFile);
}

std::optional<ServerPlace> Connection::server() const
{
    return m_registry.server(m_dataSource);
}

bool Connection::answers() const
{
    if (!m_connected || !m_isServer)
        return m_connected;
    QSqlQuery q(database());
    return q.exec(QStringLiteral("SELECT 1"));
}

namespace {

// The password is kept for the server, port, database and user it was given for.
QString passwordKey(const ServerPlace &place)
{
    return QStringList{place.server, QString::number(place.port), place.database, place.userName}.join(QChar(0));
}

} // namespace

void Connection::offerPassword(const ServerPlace &place, const QString &password)
{
    m_password = password;
    m_passwordFor = passwordKey(place);
}

void Connection::connectServer(const ServerPlace &place)
{
    const QString key = passwordKey(place);
    QString password = m_passwordFor == key ? m_password : QString();
    for (;;) {
        QSqlError failure;
        QString problem;
        {
            QSqlDatabase db = OpenServer(place, m_qtName, password, failure);
            // The schema check, where there is one, names any table missing too.
            if (!failure.isValid() && checkServer) {
                problem = checkServer(db);
            } else if (!failure.isValid()) {
                QStringList tables;
                for (const QString &t : db.tables())
                    tables << t.toLower();
                for (const QString &t : std::as_const(m_expectedTables))
                    if (!tables.contains(t.toLower()))
                        problem = QStringLiteral("в нём нет таблицы «%1»").arg(t);
            }
            if (!failure.isValid() && problem.isEmpty()) {
                m_password = password;
                m_passwordFor = key;
                m_isServer = true;
                m_connected = true;
                if (afterConnect)
                    afterConnect(*this);
                return;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_qtName);
        if (!problem.isEmpty())
            throw DatabaseError(
                QStringLiteral("Не удалось открыть архив на сервере «%1»: %2").arg(place.shown(), problem));
        const ServerRefusal refusal = RefusalOf(failure);
        if ((refusal == ServerRefusal::PasswordNeeded || refusal == ServerRefusal::WrongPassword) && askPassword) {
            if (const std::optional<QString> given = askPassword(place, refusal == ServerRefusal::WrongPassword)) {
                password = *given;
                continue;
            }
        }
        if (refusal == ServerRefusal::WrongPassword && m_passwordFor == key) {
            m_password.clear();
            m_passwordFor.clear();
        }
        throw DatabaseError(ServerProblemText(place, failure));
    }
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_qtName, false);
}

void Connection::connect()
{
    if (m_connected)
        return;
    if (const std::optional<ServerPlace> place = server()) {
        // Many programs write a server's archive at once: no copy lock, and the
        // server keeps its own log.
        connectServer(*place);
        return;
    }
    const QString file = fileName();
    if (!QFileInfo(file).isFile())
        throw DatabaseError(QStringLiteral("Не удалось открыть базу данных «%1» (%2): файл не найден")
                                .arg(m_dataSource, file));

    QStringList modes{QStringLiteral("mode=rw"), QStringLiteral("mode=ro"), QStringLiteral("mode=ro&immutable=1")};
    bool otherCopy = false;
    QString lockProblem;
    if (m_otherCopy != OtherCopy::Ignored) {
        m_lock = std::make_unique<CopyLock>(file);
        // A lock that cannot be taken may be another copy's; only a folder where no
        // lock can be made is one where nobody can write either.
        otherCopy = m_lock->state() == CopyLock::State::HeldElsewhere || m_lock->state() == CopyLock::State::Failed;
        lockProblem = m_lock->problem();
        if (m_lock->state() != CopyLock::State::Held)
            m_lock.reset();
        if (otherCopy && m_otherCopy == OtherCopy::Refused)
            throw otherCopyHolds(m_dataSource, file, lockProblem);
        if (otherCopy)
            modes.removeFirst();
    }

    // A database once written in WAL mode cannot be opened for writing where its
    // index file cannot be made (a read-only folder, a full disk): it is opened
    // read-only then, first shared, else as a file nobody changes.
    QSqlError failure;
    QString problem;
    for (const QString &mode : std::as_const(modes)) {
        failure = QSqlError();
        problem = tryOpen(file, mode, failure);
        if (problem.isEmpty() && !failure.isValid()) {
            m_readOnly = mode != QLatin1String("mode=rw");
            m_heldByOtherCopy = otherCopy;
            m_lockProblem = lockProblem;
            m_connected = true;
            if (afterConnect)
                afterConnect(*this);
            return;
        }
        // A foreign file, or one another program holds, is that in any mode.
        if (!problem.isEmpty() || isBusy(failure))
            break;
    }
    m_lock.reset();
    const QString context = QStringLiteral("Не удалось открыть базу данных «%1» (%2)").arg(m_dataSource, file);
    if (failure.isValid())
        throwSqlError(context, QString(), failure);
    throw DatabaseError(QStringLiteral("%1: %2").arg(context, problem));
}

// Opens the file in one mode and checks its tables; on failure the Qt connection
// is removed again and the reason returned (a database error in `failure`).
QString Connection::tryOpen(const QString &file, const QString &mode, QSqlError &failure)
{
    // mode=rw fails on a missing file instead of making an empty one; the URL form
    // keeps characters such as '?' or '#' in the path from reaching the option text.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(mode);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
        // Another program's lock is waited for a second, then reported as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=1000"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        if (!db.open()) {
            failure = db.lastError();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                failure = q.lastError();
            } else {
                QStringList tables;
                while (q.next())
                    tables << q.value(0).toString().toLower();
                for (const QString &t : std::as_const(m_expectedTables))
                    if (!tables.contains(t.toLower()))
                        problem = QStringLiteral("в ней нет таблицы «%1»").arg(t);
                if (problem.isEmpty())
                    problem = missingColumn(db);
            }
            if (problem.isEmpty() && !failure.isValid() && mode == QLatin1String("mode=rw")) {
                // A held button posts a row every few milliseconds: the write-ahead
                // log with normal sync loses at most the last posts in a crash and
                // never corrupts the file.
                q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
                q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            }
        }
        if (problem.isEmpty() && !failure.isValid())
            return QString();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
    return problem;
}

void Connection::setExpectedColumns(const QString &table, const QStringList &columns)
{
    m_expectedColumns.insert(table, columns);
}

// A table without a column the program reads is a foreign file, like one without the table.
QString Connection::missingColumn(const QSqlDatabase &db) const
{
    for (auto it = m_expectedColumns.cbegin(); it != m_expectedColumns.cend(); ++it) {
        QSqlQuery q(db);
        QStringList present;
        if (q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(it.key())))
            while (q.next())
                present << q.value(1).toString();
        for (const QString &column : it.value())
            if (!present.contains(column, Qt::CaseInsensitive))
                return QStringLiteral("в таблице «%1» нет столбца «%2»").arg(it.key(), column);
    }
    return QString();
}

void Connection::disconnect()
{
    for (ConnectionFollower *follower : std::as_const(m_followers))
        follower->connectionClosing();
    if (!m_connected)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
    m_lock.reset();
    m_connected = false;
    m_isServer = false;
    m_readOnly = false;
    m_heldByOtherCopy = false;
    m_lockProblem.clear();
}

void Connection::reconnect()
{
    // Within the process a lock is shared: the new connect takes this one's before
    // it goes.
    const std::unique_ptr<CopyLock> kept = std::move(m_lock);
    disconnect();
    connect();
}

void Connection::ensureFree(const QString &file) const
{
    if (m_otherCopy != OtherCopy::Refused || (m_lock && QFileInfo(file) == QFileInfo(fileName())))
        return; // this connection's own file
    const CopyLock lock(file);
    if (lock.state() == CopyLock::State::HeldElsewhere || lock.state() == CopyLock::State::Failed)
        throw otherCopyHolds(m_dataSource, file, lock.problem());
}

void Connection::addFollower(ConnectionFollower *follower)
{
    m_followers.append(follower);
}

void Connection::removeFollower(ConnectionFollower *follower)
{
    m_followers.removeAll(follower);
}

Transaction::Transaction(Connection &connection)
    : m_db(connection.database()), m_context(databaseNamed(connection.dataSourceName(), connection.fileName()))
{
    if (!m_db.transaction())
        throwSqlError(m_context, QString(), m_db.lastError());
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (m_db.commit()) {
        m_open = false;
        return;
    }
    const QSqlError problem = m_db.lastError();
    m_db.rollback();
    m_open = false;
    throwSqlError(m_context, QString(), problem);
}
