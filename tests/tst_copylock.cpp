// The one-copy lock beside a database: held only while a live process holds it,
// whatever a lock file left behind holds, and never written through a link.
#include "CopyLock.h"
#include "OtherCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPlainFile(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

class TestCopyLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void leftLockFile_data();
    void leftLockFile();
    void sharedWithinTheProcess();
    void anotherProcess();
    void databaseReachedThroughALink();
    void lockFileInAReadOnlyFolder();
    void lockCannotBeTaken_data();
    void lockCannotBeTaken();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void TestCopyLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = m_dir->filePath(QStringLiteral("vlm40_data.mdb"));
}

void TestCopyLock::leftLockFile_data()
{
    QTest::addColumn<QByteArray>("content"); // what the lock file holds
    QTest::addColumn<QString>("linkTo");     // the lock file is a link to this file instead
    QTest::newRow("no lock file") << QByteArray() << QString();
    QTest::newRow("empty: a power cut while it was written") << QByteArray("") << QString();
    QTest::newRow("garbage") << QByteArray("\0\xff\x13 not a process", 18) << QString();
    QTest::newRow("another program's process number and host") << QByteArray("1\nvelmar\nelsewhere\n") << QString();
    QTest::newRow("link to a file elsewhere") << QByteArray("kept\n") << QStringLiteral("elsewhere/kept.txt");
    QTest::newRow("link to nowhere") << QByteArray() << QStringLiteral("elsewhere/never.txt");
}

// A lock file left behind never blocks; a link in its place is replaced by a lock
// file, and what it pointed to is neither made nor changed. While held, another
// copy is refused.
void TestCopyLock::leftLockFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, linkTo);
    const QString lockFile = CopyLock::lockFileOf(m_db);
    const QString target = linkTo.isEmpty() ? QString() : m_dir->filePath(linkTo);
    if (!target.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::link(target, lockFile));
    }
    if (!content.isNull()) {
        QFile file(target.isEmpty() ? lockFile : target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    {
        const CopyLock lock(m_db);
        QCOMPARE(lock.state(), CopyLock::State::Held);
        QVERIFY(isPlainFile(lockFile));
        QVERIFY(!OtherCopy(m_db).holds());
    }
    QVERIFY(OtherCopy(m_db).holds());
    if (!target.isEmpty()) {
        QCOMPARE(QFileInfo::exists(target), !content.isNull());
        if (!content.isNull()) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }
}

// The program's own connections to one file share its lock: it goes with the last.
void TestCopyLock::sharedWithinTheProcess()
{
    auto first = std::make_unique<CopyLock>(m_db);
    {
        const CopyLock second(m_db);
        QCOMPARE(second.state(), CopyLock::State::Held);
    }
    QVERIFY(!OtherCopy(m_db).holds());
    first.reset();
    QVERIFY(OtherCopy(m_db).holds());
}

// Another live process holds the lock until it ends, however it ends: a process
// killed outright leaves a lock file that holds nothing.
void TestCopyLock::anotherProcess()
{
    {
        OtherCopy other(m_db);
        QVERIFY(other.holds());
        QCOMPARE(CopyLock(m_db).state(), CopyLock::State::HeldElsewhere);
        other.kill();
        QVERIFY(QFile::exists(CopyLock::lockFileOf(m_db)));
        QCOMPARE(CopyLock(m_db).state(), CopyLock::State::Held);
    }
    {
        OtherCopy other(m_db);
        QVERIFY(other.holds());
    }
    QCOMPARE(CopyLock(m_db).state(), CopyLock::State::Held);
}

// One database under two names, its own and a link's, has one lock.
void TestCopyLock::databaseReachedThroughALink()
{
    QVERIFY(QFile(m_db).open(QIODevice::WriteOnly));
    const QString link = m_dir->filePath(QStringLiteral("shortcut.mdb"));
    QVERIFY(QFile::link(m_db, link));
    const OtherCopy other(m_db);
    QVERIFY(other.holds());
    QCOMPARE(CopyLock(link).state(), CopyLock::State::HeldElsewhere);
    QVERIFY(!QFile::exists(link + QStringLiteral(".lock")));
}

// A folder nobody may write to: a lock file already there is locked all the same
// (a lock needs no write access); without one, no lock can be had.
void TestCopyLock::lockFileInAReadOnlyFolder()
{
    if (::geteuid() == 0)
        QSKIP("the superuser writes into any folder");
    QFile(CopyLock::lockFileOf(m_db)).open(QIODevice::WriteOnly);
    const QString other = m_dir->filePath(QStringLiteral("other.mdb"));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly));
    QFile::setPermissions(CopyLock::lockFileOf(m_db), QFile::ReadOwner);
    const CopyLock lock(m_db);
    const CopyLock none(other);
    QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner);
    QCOMPARE(lock.state(), CopyLock::State::Held);
    QVERIFY(!OtherCopy(m_db).holds());
    QCOMPARE(none.state(), CopyLock::State::Unavailable);
}

void TestCopyLock::lockCannotBeTaken_data()
{
    QTest::addColumn<QString>("problem"); // %1: the lock file
    QTest::newRow("folder in the lock file's place")
        << QStringLiteral("на месте файла блокировки «%1» находится папка; удалите её и запустите программу заново");
}

// A lock that cannot be taken in a folder that can be written is another copy's for
// all this copy knows: nobody else is kept from writing the database then. What is
// in the lock file's place stays as it is.
void TestCopyLock::lockCannotBeTaken()
{
    QFETCH(QString, problem);
    const QString lockFile = CopyLock::lockFileOf(m_db);
    QVERIFY(QDir().mkpath(lockFile + QStringLiteral("/inside")));
    const CopyLock lock(m_db);
    QCOMPARE(lock.state(), CopyLock::State::Failed);
    QCOMPARE(lock.problem(), problem.arg(lockFile));
    QVERIFY(QFileInfo::exists(lockFile + QStringLiteral("/inside")));
}

int main(int argc, char **argv)
{
    if (int code = 0; HoldLockWhenAsked(argc, argv, code))
        return code;
    QCoreApplication app(argc, argv);
    TestCopyLock test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_copylock.moc"
