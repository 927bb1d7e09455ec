/*
 * Sets up a scratch PostgreSQL server in a temporary folder and runs statements on it through Qt's
 * QPSQL driver. The constructor works in a fixed order: it looks for the binaries, makes the
 * folder, settles the account, runs initdb, writes the settings, launches a watchdog and starts
 * the server. A step found to have failed leaves its text in m_problem and ends the construction.
 * The server's programs go through runAsServerUser, which changes the account when the tests run
 * as root. A stop and a new start use the same data folder, so committed data carry over.
 */
#include "PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The server refuses to run as root: a system user of its own, made once per machine.
const char *const kServerUser = "velmar-pgtest";

bool findUser(uint &uid, uint &gid)
{
    // The entry lies in storage that the next lookup may overwrite, so the two ids are copied out
    // at once.
    const passwd *entry = getpwnam(kServerUser);
    if (!entry)
        return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

bool makeServerUser(uint &uid, uint &gid)
{
    // Test executables start side by side: another may be making the user right now,
    // and useradd then fails on the locked password file.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (findUser(uid, gid))
            return true;
        QProcess::execute(QStringLiteral("useradd"),
                          {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                           QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(kServerUser)});
        // The user is looked up again whatever useradd returned: it may have failed because
        // another process made the same user first.
        if (findUser(uid, gid))
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

PgServer::PgServer() : m_bin(QStringLiteral(VELMAR_PG_BINDIR))
{
    // An empty folder is ruled out first, as binary() would then give a path relative to the
    // current folder.
    if (m_bin.isEmpty() || !QFile::exists(binary(QStringLiteral("initdb")))) {
        m_problem = QStringLiteral("no PostgreSQL server binaries (the package postgresql)");
        return;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("velmar-pg-XXXXXX")));
    if (!m_dir->isValid()) {
        m_problem = QStringLiteral("no scratch folder: %1").arg(m_dir->errorString());
        return;
    }
    m_asOtherUser = geteuid() == 0;
    if (m_asOtherUser) {
        if (!makeServerUser(m_uid, m_gid)) {
            m_problem = QStringLiteral("cannot make the user %1").arg(QString::fromLatin1(kServerUser));
            return;
        }
        // A temporary folder is open to its owner alone, so as root's it would shut the server's
        // user out.
        if (::chown(QFile::encodeName(m_dir->path()).constData(), m_uid, m_gid) != 0) {
            m_problem = QStringLiteral("cannot give %1 to the server's user").arg(m_dir->path());
            return;
        }
    }
    const QString data = QDir(m_dir->path()).filePath(QStringLiteral("data"));
    QString output;
    // The superuser is named outright, since initdb would otherwise name it after the account that
    // runs it. Skipping the sync only saves time on data that need not last.
    if (!runAsServerUser(binary(QStringLiteral("initdb")),
                         {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(), QStringLiteral("-E"),
                          QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync"),
                          QStringLiteral("--auth=trust")},
                         &output)) {
        m_problem = QStringLiteral("initdb failed: %1").arg(output);
        return;
    }
    // The files belong to the server's user: written as root, they stay readable to it.
    QFile hba(QDir(data).filePath(QStringLiteral("pg_hba.conf")));
    QFile conf(QDir(data).filePath(QStringLiteral("postgresql.conf")));
    // pg_hba.conf is replaced whole, but postgresql.conf is appended to: where a setting occurs
    // twice the server takes the last, so the lines below override initdb's.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || !conf.open(QIODevice::Append)) {
        m_problem = QStringLiteral("cannot write the server's settings");
        return;
    }
    // The first matching line decides. The superuser, who has no password, must therefore come
    // before the line that asks everyone else for one.
    hba.write("local all " + superuser().toUtf8() + " trust\nlocal all all scram-sha-256\n");
    // No TCP at all. A scratch server need not survive the machine's crash, but a
    // commit reaches its log before it is told done, as on a real one: a test stops it
    // as a crash would.
    conf.write("listen_addresses = ''\nunix_socket_directories = '" + m_dir->path().toUtf8()
               + "'\nfsync = off\nfull_page_writes = off\n"
                 "max_connections = 40\nshared_buffers = 16MB\n");
    // Closing writes out what QFile still buffers, before the server reads the files at its start.
    hba.close();
    conf.close();

    // Stops the server should this process end without the destructor.
    const QString stop = QStringLiteral("%1 -D '%2' -m immediate stop").arg(binary(QStringLiteral("pg_ctl")), data);
    // pg_ctl refuses to run as root, so the watchdog's stop command needs the same change of
    // account as runAsServerUser makes.
    const QString as = m_asOtherUser ? QStringLiteral("setpriv --reuid=%1 --regid=%2 --clear-groups ").arg(m_uid).arg(m_gid)
                                     : QString();
    // The detached shell outlives this process and looks once a second whether it still exists.
    // After an ordinary end it runs too: its stop then finds no server, which is ignored, and the
    // folder is already gone.
    QProcess::startDetached(QStringLiteral("sh"),
                            {QStringLiteral("-c"),
                             QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2%3 >/dev/null 2>&1; rm -rf '%4'")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(as, stop, m_dir->path())});
    start();
}

PgServer::~PgServer()
{
    // Without a pid file there is no server to stop. Fast mode ends open sessions instead of
    // waiting for them, and -w returns only after the shutdown, before the folder is removed with
    // m_dir.
    if (m_dir && m_dir->isValid() && QFile::exists(QDir(m_dir->path()).filePath(QStringLiteral("data/postmaster.pid"))))
        pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PgServer::binary(const QString &name) const
{
    return QDir(m_bin).filePath(name);
}

bool PgServer::runAsServerUser(const QString &program, const QStringList &args, QString *output) const
{
    QProcess process;
    // The server's user may have no access to the folder the tests were started in.
    process.setWorkingDirectory(m_dir->path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends setpriv's own options, so that a -D in `args` reaches the program.
    if (m_asOtherUser)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                          + args);
    else
        process.start(program, args);
    const bool done = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // All three are needed: a program that did not start or ran past 60 seconds fails `done`, a
    // crash the exit status, a reported error the exit code.
    return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PgServer::pgCtl(const QStringList &args, QString *output) const
{
    return runAsServerUser(binary(QStringLiteral("pg_ctl")),
                           QStringList{QStringLiteral("-D"), QDir(m_dir->path()).filePath(QStringLiteral("data"))} + args,
                           output);
}

bool PgServer::start()
{
    QString output;
    // pg_ctl gives up after 30 seconds, well within the 60 of runAsServerUser, so its own message
    // arrives. The -l option sends the server's output to the log, which is read back on failure.
    if (!pgCtl({QStringLiteral("-l"), QDir(m_dir->path()).filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("start")},
               &output)) {
        QFile log(QDir(m_dir->path()).filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        m_problem = QStringLiteral("the server did not start: %1\n%2").arg(output, QString::fromLocal8Bit(log.readAll()));
        return false;
    }
    // A successful start wipes the text of an earlier failed one.
    m_problem.clear();
    return true;
}

bool PgServer::stopImmediately()
{
    // Immediate mode skips the shutdown checkpoint, so the next start() has to recover from the
    // log, as after a crash.
    return pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

QSqlDatabase PgServer::open(const QString &qtName, const QString &database, const QString &user,
                            const QString &password) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), qtName);
    // libpq takes a host that begins with a slash as the folder of a Unix socket; with TCP off
    // there is no other way in.
    db.setHostName(socketFolder());
    db.setPort(port());
    db.setDatabaseName(database);
    db.setUserName(user.isEmpty() ? superuser() : user);
    db.setPassword(password);
    // The result is not checked here: the connection is returned even when it failed, and the
    // caller asks isOpen().
    db.open();
    return db;
}

bool PgServer::run(const QString &database, const QStringList &statements) const
{
    bool ok = true;
    {
        // As the connection name is fixed, the connection must be gone before the next call; the
        // scope lets go of it and its query ahead of removeDatabase.
        QSqlDatabase db = open(QStringLiteral("pgserver-run"), database);
        if (!db.isOpen()) {
            qWarning("%s", qPrintable(db.lastError().text()));
            ok = false;
        }
        QSqlQuery q(db);
        for (const QString &statement : statements) {
            if (!ok)
                break;
            // Each statement commits by itself, so those before a failed one stay in effect and
            // those after it are not run.
            if (!q.exec(statement)) {
                qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pgserver-run"));
    return ok;
}

bool PgServer::createDatabase(const QString &name) const
{
    // Names come from the tests, never from input.
    return run(QStringLiteral("postgres"), {QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name),
                                            QStringLiteral("CREATE DATABASE \"%1\"").arg(name)});
}

bool PgServer::makeRole(const QString &name, const QString &password) const
{
    // Names and passwords come from the tests, never from input.
    return run(QStringLiteral("postgres"),
               {QStringLiteral("DO $$ BEGIN CREATE ROLE \"%1\" LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$")
                    .arg(name),
                QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2'").arg(name, password)});
}

bool PgServer::up() const
{
    // pg_ctl status exits with 0 only while a server runs on the data folder; it opens no database
    // connection.
    return pgCtl({QStringLiteral("status")});
}
