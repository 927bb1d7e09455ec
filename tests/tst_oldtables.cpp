/*
 * Runs the readers of the old databases over fixture files and over tables built in memory, and
 * compares rows, texts, dates and error messages with fixed expectations. Functions ending in
 * _data fill a table of cases, and Qt Test then calls the function of the same name once for each
 * row. The Access tests on files read through a helper program whose path and limits come from
 * reading(), while accessFrames feeds hand-made streams straight to the decoder of that helper's
 * output. The tests keep nothing between them: files that are altered are written to a temporary
 * directory, and damaged dBASE tables exist only as byte arrays.
 */
#include "AccessFile.h"
#include "AccessFrames.h"
#include "DbaseIvFixture.h"
#include "DbfTable.h"
#include "OldSource.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// The readers of the old databases: dBASE III tables written by python3-dbf, dBASE IV
// tables of our own builder, and real Jet 3 and Jet 4 files read through libmdb.

// A skip ends only the function it is called in, so each Access test begins with it.
#define REQUIRE_ACCESS_FIXTURES()                                                          \
    if (!QFileInfo::exists(access(QStringLiteral("nwind.mdb"))))                           \
        QSKIP("the shared Access fixtures are not beside the project")

// Qt Test finds the tests through the private slots, so a new test has to be declared there to
// run. The helpers under plain private are not called as tests.
class TestOldTables : public QObject
{
    Q_OBJECT

private slots:
    void dbase3Values();
    void dbase3CodePages_data();
    void dbase3CodePages();
    void dbase4Memo();
    void damagedTables_data();
    void damagedTables();
    void caseInsensitiveLookup();
    void accessMasterDetail();
    void accessJet3CodePage();
    void accessJet4Values();
    void accessErrors();
    void accessDamaged_data();
    void accessDamaged();
    void accessRowCountBeyondFile();
    void accessDateRange_data();
    void accessDateRange();
    void accessFrames_data();
    void accessFrames();
    void wholeNumbersOfOtherValues_data();
    void wholeNumbersOfOtherValues();

private:
    // Only joins the path to the folder set by the build; a missing file shows up later, when a
    // reader opens it.
    static QString dbase(const QString &relative)
    {
        return QDir(QStringLiteral(VELMAR_DBASE_FIXTURES)).filePath(relative);
    }
    // Gives a path whether or not the file exists, which is why the skip macro can use it to test
    // for nwind.mdb.
    static QString access(const QString &name)
    {
        return QDir(QStringLiteral(VELMAR_ACCESS_FIXTURES)).filePath(name);
    }
    // The helper of the build, with a time limit that a file on which libmdb runs out
    // of memory does not reach first.
    static AccessReading reading()
    {
        AccessReading r;
        // A fresh value for each call, so a test can change the helper or the limits of its copy,
        // as accessDamaged does, without touching the others.
        r.helper = QStringLiteral(VELMAR_MDBREAD);
        r.seconds = 20;
        return r;
    }
};

// Reads a master table with its memo file and a detail table without one. The row numbers used
// here count only the rows that were not deleted, and a value that cannot be read is an empty
// optional, not zero.
void TestOldTables::dbase3Values()
{
    const auto t = DbfTable::open(dbase(QStringLiteral("v13/master.dbf")), dbase(QStringLiteral("v13/master.dbt")));
    QCOMPARE(t->rowCount(), 5); // the deleted sixth record is left out
    QCOMPARE(t->columnIndex(QStringLiteral("rec_id")), 0);
    QVERIFY(t->hasColumn(QStringLiteral("DLIT")));
    QVERIFY(!t->hasColumn(QStringLiteral("POINTS")));
    const int bank = t->columnIndex(QStringLiteral("BANK_NUM"));
    const int date = t->columnIndex(QStringLiteral("DATE"));
    const int memo = t->columnIndex(QStringLiteral("MEMO"));
    QCOMPARE(t->integer(2, bank), 300);
    QCOMPARE(t->dateTime(0, date)->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
             QStringLiteral("05.03.2003 10:15:00"));
    // The DATE column of this table is text, so an impossible day and month must give no date
    // instead of rolling over into a later month.
    QVERIFY(!t->dateTime(3, date)); // "32.13.2003"
    QCOMPARE(t->text(0, memo), QStringLiteral("Линия 7, муфта 3"));
    QCOMPARE(t->text(1, memo), QString()); // an empty memo
    QCOMPARE(t->text(4, memo), QString(700, QChar(u'Ж'))); // over two 512-byte blocks

    // The detail rows of one record, found through the index on REC_ID.
    const auto d = DbfTable::open(dbase(QStringLiteral("v13/detail.dbf")));
    const std::vector<int> &rows = d->rowsWithKey(d->columnIndex(QStringLiteral("REC_ID")), 2);
    QCOMPARE(rows.size(), size_t(100));
    // The first and last of the 100 rows hold points 0 and 99, so the index has to keep the rows
    // of one key in their order in the table.
    QCOMPARE(d->integer(rows.front(), d->columnIndex(QStringLiteral("POINT_NUM"))), 0);
    QCOMPARE(d->integer(rows.back(), d->columnIndex(QStringLiteral("POINT_NUM"))), 99);
    // The expected value is 9 % 120 - 60 = -51, so this also covers a negative number in a numeric
    // field.
    QCOMPARE(d->integer(rows[1], d->columnIndex(QStringLiteral("Y"))), (7 + 2) % 120 - 60);
    // A key without rows gives an empty list and no error, so a caller can loop over the result
    // without a check.
    QVERIFY(d->rowsWithKey(d->columnIndex(QStringLiteral("REC_ID")), 99).empty());
}

void TestOldTables::dbase3CodePages_data()
{
    QTest::addColumn<QString>("folder");
    // Whether the table must be recognised as Windows text. The memo column then shows that the
    // recognised code page is really used for decoding.
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("memo");
    QTest::newRow("866") << "v13" << false << "Линия 7, муфта 3";
    QTest::newRow("1251, date field") << "v10" << true << "Трасса 1";
}

void TestOldTables::dbase3CodePages()
{
    QFETCH(QString, folder);
    const auto t = DbfTable::open(dbase(folder + QStringLiteral("/master.dbf")),
                                  dbase(folder + QStringLiteral("/master.dbt")));
    // QTEST compares with the named column of the current row, so the names here must match those
    // given to addColumn.
    QTEST(t->windowsCodePage(), "windows");
    QTEST(t->text(0, t->columnIndex(QStringLiteral("MEMO"))), "memo");
    // Only this folder has a true date field; in v13 the column of the same name is text with a
    // time of day.
    if (folder == QLatin1String("v10")) {
        // A dBASE date field reads as that day at midnight.
        QCOMPARE(t->dateTime(0, t->columnIndex(QStringLiteral("DATE"))),
                 QDateTime(QDate(2001, 2, 2), QTime(0, 0), Qt::UTC));
        QCOMPARE(t->rowCount(), 40);
    }
}

// Covers field types in one table: text, numbers, a memo, a date, a logical value and a binary
// integer. The third row added holds blanks or unknowns in most fields, to show that they read as
// no value.
void TestOldTables::dbase4Memo()
{
    DbaseIvFixture f({{QStringLiteral("REC_ID"), 'N', 5},
                      {QStringLiteral("NAME"), 'C', 12},
                      {QStringLiteral("MEMO"), 'M', 10},
                      {QStringLiteral("DAY"), 'D', 8},
                      {QStringLiteral("OK"), 'L', 1},
                      {QStringLiteral("COUNT"), 'I', 4},
                      {QStringLiteral("SPEED"), 'F', 6, 2}},
                     0xC9);
    // The 'I' field holds four raw bytes, not digits. Writing -5 as little-endian gives FB FF FF
    // FF on whatever machine the test runs.
    QByteArray count(4, '\0');
    qToLittleEndian<qint32>(-5, count.data());
    // The fixture takes bytes, so Russian text is encoded first. The memo repeats 7 characters 120
    // times, which is 840 bytes at one byte each.
    QStringEncoder to1251("windows-1251");
    // The memo runs past its first block.
    f.addRow({"1", to1251(QStringLiteral("Муфта")), to1251(QStringLiteral("Кабель ").repeated(120)), "20030305", "T",
              count, "1.75"});
    // The final true marks the record as deleted. Three records are added but two are counted, and
    // the record with REC_ID 3 becomes row 1.
    f.addRow({"2", "gone", "", "", "F", count, ""}, true);
    f.addRow({"3", "", "", "        ", "?", QByteArray(4, '\0'), "  "});
    DbfTable t(f.dbf(), f.dbt());
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.text(0, 1), QStringLiteral("Муфта"));
    QCOMPARE(t.text(0, 2), QStringLiteral("Кабель ").repeated(120));
    QCOMPARE(t.text(1, 2), QString());
    QCOMPARE(t.dateTime(0, 3), QDateTime(QDate(2003, 3, 5), QTime(0, 0), Qt::UTC));
    QVERIFY(!t.dateTime(1, 3));
    // A logical T reads as the whole number 1, while the "?" of the other row is neither true nor
    // false and gives no value.
    QCOMPARE(t.integer(0, 4), 1);
    QVERIFY(!t.integer(1, 4));
    QCOMPARE(t.integer(0, 5), -5);
    QCOMPARE(t.integer(0, 6), 1); // the fraction is dropped
    // A number field of blanks is no value, which differs from the zero that a plain conversion of
    // the text might give.
    QVERIFY(!t.integer(1, 6));
    QCOMPARE(t.integer(1, 0), 3);
}

// Starts from one good table and changes a copy for each case. QByteArray copies share their data
// until one is written to, so patching a copy leaves the good bytes as they were.
void TestOldTables::damagedTables_data()
{
    DbaseIvFixture f({{QStringLiteral("REC_ID"), 'N', 5}, {QStringLiteral("MEMO"), 'M', 10}}, 0x26);
    f.addRow({"1", "first"});
    f.addRow({"2", "second"});
    const QByteArray good = f.dbf();
    QTest::addColumn<QByteArray>("dbf");
    QTest::addColumn<QByteArray>("dbt");
    QTest::addColumn<int>("rows"); // -1: refused
    QTest::addColumn<QString>("memos");
    QTest::newRow("whole") << good << f.dbt() << 2 << "first|second";
    // The last record cut in half: the whole records are still read.
    QTest::newRow("cut short") << good.left(good.size() - 10) << f.dbt() << 1 << "first";
    // The text "|" is two empty memos joined: without a memo file the rows must still be read,
    // with their memos empty.
    QTest::newRow("memo file missing") << good << QByteArray() << 2 << "|";
    // The first memo starts at byte 512 and is still there after a cut at 600; the second lies
    // beyond the cut and reads as empty.
    QTest::newRow("memo file cut") << good << f.dbt().left(600) << 2 << "first|";
    QByteArray longMemo = f.dbt();
    // The length of a memo stands four bytes into its block. It now claims 100000 bytes in a file
    // cut to 530, and the reader must return the text that is present instead of reading past the
    // end.
    qToLittleEndian<quint32>(100000, longMemo.data() + 512 + 4);
    QTest::newRow("memo longer than its file") << good << longMemo.left(530) << 2 << "first|";
    // A dBASE header takes 32 bytes before its field list, so 20 bytes cannot even tell where the
    // records begin.
    QTest::newRow("too short") << good.left(20) << QByteArray() << -1 << "";
    QByteArray foreign = good;
    foreign[0] = 0x30;
    QTest::newRow("not dBASE III or IV") << foreign << QByteArray() << -1 << "";
    QByteArray longHeader = good;
    // Bytes 8 and 9 hold the header length, which is where the records start. At 60000 that lies
    // outside this small table.
    qToLittleEndian<quint16>(60000, longHeader.data() + 8);
    QTest::newRow("header past the end") << longHeader << QByteArray() << -1 << "";
    QByteArray shortRecord = good;
    // Bytes 10 and 11 hold the record length. The fields need 5 + 10 bytes and the deletion mark
    // one more, 16 in all, so a length of 4 would place fields outside their record.
    qToLittleEndian<quint16>(4, shortRecord.data() + 10);
    QTest::newRow("fields longer than the record") << shortRecord << QByteArray() << -1 << "";
}

void TestOldTables::damagedTables()
{
    QFETCH(QByteArray, dbf);
    QFETCH(QByteArray, dbt);
    QFETCH(int, rows);
    // A refused table throws from its constructor, so there is no object left to compare and the
    // test ends here.
    if (rows < 0) {
        QVERIFY_THROWS_EXCEPTION(OldDatabaseError, DbfTable(dbf, dbt));
        return;
    }
    DbfTable t(dbf, dbt);
    // Must come before the loop: a failed comparison leaves the function, so text() is not asked
    // for rows the table does not have.
    QCOMPARE(t.rowCount(), rows);
    QStringList memos;
    for (int row = 0; row < rows; ++row)
        memos << t.text(row, 1);
    QTEST(memos.join(u'|'), "memos");
}

// The old programs' files may be stored in capitals, so a name in small letters must still be
// found on a file system that tells the cases apart. The result is 0 for a file found, 2 for a
// file missing from an existing folder and 3 for a missing folder.
void TestOldTables::caseInsensitiveLookup()
{
    QString path;
    QCOMPARE(OldSource::FindFile(dbase(QStringLiteral("upper")), QStringLiteral("master.dbt"), &path), 0);
    // The path must carry the name as it stands on the disk, not as it was asked for, or opening
    // it would fail where case matters.
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("MASTER.DBT"));
    QCOMPARE(OldSource::FindFile(dbase(QStringLiteral("upper")), QStringLiteral("other.dbf")), 2);
    QCOMPARE(OldSource::FindFile(dbase(QStringLiteral("nowhere")), QStringLiteral("master.dbf")), 3);
}

void TestOldTables::accessMasterDetail()
{
    REQUIRE_ACCESS_FIXTURES();
    // Two tables read with the list, a third on demand.
    const AccessFile db(access(QStringLiteral("nwind.mdb")), {QStringLiteral("Orders"), QStringLiteral("order details")},
                        reading());
    // Jet 3 keeps text in a code page, so the umlaut in the table name below also checks that the
    // right one was used.
    QCOMPARE(db.jetVersion(), 3);
    QVERIFY(db.tableNames().contains(QStringLiteral("Umsätze")));
    // The names asked for differ in case from those in the list given above, on purpose: both the
    // list and the lookup must ignore case.
    const auto orders = db.table(QStringLiteral("orders"));
    const auto details = db.table(QStringLiteral("Order Details"));
    QCOMPARE(orders->rowCount(), 830);
    QCOMPARE(details->rowCount(), 2155);
    // Rows in file order, not key order.
    QCOMPARE(orders->integer(0, orders->columnIndex(QStringLiteral("OrderID"))), 10330);
    QCOMPARE(orders->text(0, orders->columnIndex(QStringLiteral("ShipName"))), QStringLiteral("LILA-Supermercado"));
    QCOMPARE(orders->dateTime(0, orders->columnIndex(QStringLiteral("OrderDate"))),
             QDateTime(QDate(1994, 11, 16), QTime(0, 0), Qt::UTC));
    const int key = details->columnIndex(QStringLiteral("OrderID"));
    QCOMPARE(details->rowsWithKey(key, 10248).size(), size_t(3));
    // Adds up the detail rows found for each order. The sum must equal the row count of the whole
    // detail table, so a row lost or found twice by the index would show. The dereference relies
    // on column 0 of each order holding a number.
    qsizetype total = 0;
    for (int row = 0; row < orders->rowCount(); ++row)
        total += qsizetype(details->rowsWithKey(key, *orders->integer(row, 0)).size());
    QCOMPARE(total, 2155);

    // Long binary values, as version 3.0 keeps its records in POINTS, come whole.
    const auto categories = db.table(QStringLiteral("Categories"));
    const QByteArray picture = categories->bytes(0, categories->columnIndex(QStringLiteral("Picture")));
    // Jet 3 pages have 2048 bytes, so a value of more than 4096 cannot lie on two pages and must
    // be put together from several.
    QVERIFY(picture.size() > 4096);
    QVERIFY(picture.startsWith("\x15\x1C")); // the header Access puts before an embedded object
    QVERIFY(!categories->text(0, categories->columnIndex(QStringLiteral("Description"))).isEmpty());
}

void TestOldTables::accessJet3CodePage()
{
    REQUIRE_ACCESS_FIXTURES();
    // nwind.mdb with the code page of its header turned from 1252 into 1251: the byte
    // at 0x3C lies in the part of the header that Jet 3 hides under a fixed key
    // stream, so flipping bits of the stored byte flips the same bits of the value.
    QTemporaryDir dir;
    // The patch goes into a copy, so the fixture shared with other tests keeps its own code page.
    // The directory is removed with its contents when dir goes out of scope.
    const QString path = dir.filePath(QStringLiteral("Velmar20.mdb"));
    QVERIFY(QFile::copy(access(QStringLiteral("nwind.mdb")), path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.seek(0x3C);
    const char stored = f.read(1).at(0);
    // Reading the byte moved the position on to 0x3D, so it has to be set back before the write.
    f.seek(0x3C);
    // 1252 is 0x04E4 and 1251 is 0x04E3, so only the low byte differs. The mask is 0xE4 ^ 0xE3 =
    // 0x07, and it can be applied without knowing the key stream.
    f.write(QByteArray(1, char(stored ^ (0xE4 ^ 0xE3))));
    // Closing writes out what QFile still buffers; the helper opens the file by its path and must
    // see the changed byte.
    f.close();
    const AccessFile db(path, {}, reading());
    QVERIFY(db.tableNames().contains(QStringLiteral("Umsдtze"))); // byte 0xE4 in code page 1251
    // libmdb takes the Jet 3 code page from this variable. It must not stay set in this process,
    // where it would apply to files opened later as well.
    QVERIFY(qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"));
}

void TestOldTables::accessJet4Values()
{
    REQUIRE_ACCESS_FIXTURES();
    const AccessFile db(access(QStringLiteral("DateTestDatabase.mdb")), {QStringLiteral("datetest")}, reading());
    QCOMPARE(db.jetVersion(), 4);
    const auto t = db.table(QStringLiteral("DateTest"));
    QCOMPARE(t->rowCount(), 6);
    const int id = t->columnIndex(QStringLiteral("IDCol"));
    const int when = t->columnIndex(QStringLiteral("DateTimeCol"));
    const int memo = t->columnIndex(QStringLiteral("LongTextCol"));
    QCOMPARE(t->integer(0, id), 1);
    QCOMPARE(t->dateTime(0, when)->date(), QDate(2021, 12, 2));
    // Rows 1 to 3 go to the far ends of the date range: the last year Access can store, then dates
    // before its day zero, which are kept as negative numbers.
    QCOMPARE(t->dateTime(1, when)->date().year(), 9999);
    QVERIFY(t->dateTime(2, when)->date().year() < 1900);
    QVERIFY(t->dateTime(3, when)->date().year() < 1000);
    QCOMPARE(t->text(1, memo), QStringLiteral("Year 9999"));
    QCOMPARE(t->text(5, memo), QStringLiteral("New line\r\nin field"));
    // The short text says 1999 where the memo of the same row says 9999, so a mix-up of the two
    // text columns would be noticed.
    QCOMPARE(t->text(1, t->columnIndex(QStringLiteral("ShortTextCol"))), QStringLiteral("Year 1999"));
}

void TestOldTables::accessErrors()
{
    // These two checks stand before the skip macro because they need no shared fixtures and so run
    // everywhere. One path does not exist; the other is a real file of another format.
    QVERIFY_THROWS_EXCEPTION(OldDatabaseError, AccessFile(QStringLiteral("/nonexistent/Velmar20.mdb"), {}, reading()));
    QVERIFY_THROWS_EXCEPTION(OldDatabaseError, AccessFile(dbase(QStringLiteral("v13/master.dbf")), {}, reading()));
    REQUIRE_ACCESS_FIXTURES();
    const AccessFile db(access(QStringLiteral("nwind.mdb")), {}, reading());
    // The file itself opens well here. Asking for a table it does not have must throw, so the
    // caller gets no null table to stumble over.
    QVERIFY_THROWS_EXCEPTION(OldDatabaseError, db.table(QStringLiteral("master")));
}

// Pairs each file with the reason expected in the message. The cases that loop set a limit of 1
// second, and the text in loop names that second, so the two must change together.
void TestOldTables::accessDamaged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("helper"); // empty: the build's
    QTest::addColumn<int>("seconds");    // 0: as reading() gives
    QTest::addColumn<qint64>("outputBase");
    QTest::addColumn<QString>("reason");
    const QDir damaged(QStringLiteral(VELMAR_DAMAGED_ACCESS));
    const QString nwind = access(QStringLiteral("nwind.mdb"));
    const QString crash = QStringLiteral("чтение завершилось аварийно");
    // A loop grows libmdb's memory by some 50 MB a second: a second ends it first.
    const QString loop = QStringLiteral("чтение не закончилось за 1 с");
    QTest::newRow("libmdb loops on the catalog") << damaged.filePath("hang-open.mdb") << QString() << 1 << qint64(-1)
                                                 << loop;
    QTest::newRow("libmdb runs out of memory") << damaged.filePath("oom-open.mdb") << QString() << 0 << qint64(-1)
                                               << crash;
    QTest::newRow("libmdb crashes on the catalog") << damaged.filePath("segv-open.mdb") << QString() << 0 << qint64(-1)
                                                   << crash;
    // Found by fuzz_access_file.
    QTest::newRow("libmdb loops, printing") << damaged.filePath("hang-open-2.mdb") << QString() << 1 << qint64(-1)
                                            << loop;
    QTest::newRow("libmdb runs out of memory in glib")
        << damaged.filePath("oom-open-2.mdb") << QString() << 0 << qint64(-1) << crash;
    QTest::newRow("not an Access file") << dbase(QStringLiteral("v13/master.dbf")) << QString() << 0 << qint64(-1)
                                        << QStringLiteral("его заголовок не читается");
    // With a base of 1000 and nothing added per byte of the file, the whole output may take 1000
    // bytes, which the tables of nwind.mdb exceed.
    QTest::newRow("more output than the file can hold")
        << nwind << QString() << 0 << qint64(1000)
        << QStringLiteral("прочитано больше данных, чем вмещает файл такого размера");
    // Any file of the project's own does for a helper that does not read it.
    const QString anyFile = damaged.filePath("segv-open.mdb");
    // This program prints the same line without end, so the reader must notice that the output is
    // not made of frames instead of waiting for it to finish.
    QTest::newRow("garbage on the output") << anyFile << QStringLiteral("/usr/bin/yes") << 0 << qint64(-1)
                                           << QStringLiteral("прочитанные данные искажены");
    // This one ends with success and prints nothing. An exit code of success is not enough:
    // without a complete stream the reading counts as broken off.
    QTest::newRow("no output") << anyFile << QStringLiteral("/bin/true") << 0 << qint64(-1) << crash;
}

// Whatever libmdb does with a damaged file, the reader ends with one message that
// names the file, and this process goes on.
void TestOldTables::accessDamaged()
{
    QFETCH(QString, file);
    // Only the rows on the shared files need them; the damaged files are the project's.
    if (!QFileInfo::exists(file))
        QSKIP("the shared Access fixtures are not beside the project");
    QFETCH(QString, helper);
    QFETCH(int, seconds);
    QFETCH(qint64, outputBase);
    QFETCH(QString, reason);
    AccessReading r = reading();
    if (!helper.isEmpty())
        r.helper = helper;
    if (seconds > 0)
        r.seconds = seconds;
    if (outputBase >= 0) {
        r.outputBase = outputBase;
        // Takes the size of the file out of the limit, so the base alone decides and the case does
        // not depend on how large the file is.
        r.outputPerFileByte = 0;
    }
    // Both arguments go into one call of arg(), which fills the places in a single pass. With two
    // calls, a "%2" inside the file path would be taken for a place to fill.
    const QString expected = QStringLiteral("Файл «%1» повреждён или не является базой данных MS Access: %2. "
                                            "Из него ничего не импортировано; выберите другой файл "
                                            "или резервную копию этой базы данных.")
                                 .arg(file, reason);
    try {
        // The constructor alone has to fail, since it reads the listed tables at once. Orders is
        // among them so that nwind.mdb has a large table to send.
        AccessFile(file, {QStringLiteral("master"), QStringLiteral("detail"), QStringLiteral("Orders")}, r);
        QFAIL("the damaged file was read");
    } catch (const OldDatabaseError &e) {
        // The whole message is compared, so a change of its wording in the reader has to be made
        // here too.
        QCOMPARE(QString::fromStdString(e.what()), expected);
    }
}

void TestOldTables::accessRowCountBeyondFile()
{
    REQUIRE_ACCESS_FIXTURES();
    // nwind.mdb with the row count of Orders (830) in its table definition pages
    // (Jet 3: pages of 2048 bytes, type 2 and "VC", the count at byte 12) made 2^31 - 1.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmar20.mdb"));
    QFile source(access(QStringLiteral("nwind.mdb")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    int patched = 0;
    // Steps through whole pages only; the condition keeps the reads at bytes 0 to 15 of a page
    // inside the array even if the file ends in a partial page.
    for (qsizetype page = 0; page + 2048 <= bytes.size(); page += 2048) {
        char *at = bytes.data() + page;
        // The count of 830 is what singles out Orders among the table definitions; the type byte
        // and "VC" keep data pages with the same number from being changed.
        if (at[0] == 2 && at[2] == 'V' && at[3] == 'C' && qFromLittleEndian<quint32>(at + 12) == 830) {
            qToLittleEndian<quint32>(0x7FFFFFFF, at + 12);
            ++patched;
        }
    }
    // Without this check, a fixture in which nothing matched would fail further down with a
    // misleading message.
    QVERIFY(patched > 0);
    QFile target(path);
    QVERIFY(target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size());
    target.close();
    // Opening with an empty list must succeed, because the false row count matters only once
    // Orders itself is read.
    const AccessFile db(path, {}, reading());
    try {
        db.table(QStringLiteral("Orders"));
        QFAIL("a table of 2^31 - 1 rows in a file of 3 MB was read");
    } catch (const OldDatabaseError &e) {
        QVERIFY(QString::fromStdString(e.what()).contains(QStringLiteral("больше данных, чем вмещает файл")));
    }
    QCOMPARE(db.table(QStringLiteral("Order Details"))->rowCount(), 2155); // the other tables still read
}

void TestOldTables::accessDateRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Day 0 is 30.12.1899 and 2958465 is the last day of 9999; the fraction .5 is half a day, so
    // noon.
    QTest::newRow("noon of 31.12.9999") << 2958465.5 << QDateTime(QDate(9999, 12, 31), QTime(12, 0), Qt::UTC);
    QTest::newRow("1.1.100") << -657434.0 << QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC);
    // For -1.25 the whole part goes back one day to 29.12.1899, and .25 of a day is then added as
    // 06:00. Plain arithmetic would give 18:00 on the 28th.
    QTest::newRow("before 1899: the time counts forward")
        << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    // This and the next case lie one day outside the two limits above, so they pin the range from
    // both sides.
    QTest::newRow("1.1.10000") << 2958466.0 << QDateTime();
    QTest::newRow("before the year 100") << -657435.0 << QDateTime();
    // Converting a double that does not fit into a 64-bit integer is undefined in C++, so the
    // range must be tested on the double, before the conversion.
    QTest::newRow("beyond 64-bit days") << 1e300 << QDateTime();
    QTest::newRow("below 64-bit days") << -1e19 << QDateTime();
    QTest::newRow("infinity") << inf << QDateTime();
    // NaN compares false with both limits, so a test for "too small or too large" alone would let
    // it through.
    QTest::newRow("not a number") << nan << QDateTime();
}

void TestOldTables::accessDateRange()
{
    QFETCH(double, value);
    QFETCH(QDateTime, expected);
    QCOMPARE(AccessDateTime(value), expected);
}

// Builds streams as the helper would send them, then breaks one rule in each faulty case. A stream
// that merely stops early is incomplete but has no fault, since more bytes could still follow.
void TestOldTables::accessFrames_data()
{
    using namespace AccessFrames;
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<int>("fault"); // Decoder::Fault
    QTest::addColumn<bool>("complete");

    const QByteArray head = Builder(Type::Version).byte(4).frame()
        + Builder(Type::TableList).u32(1).text(QStringLiteral("master")).frame();
    Builder start(Type::TableStart);
    // A table starts with its name, the declared row count and the number of columns, then a name
    // and a kind for each column. Both numbers happen to be 2 here.
    start.text(QStringLiteral("Master")).u32(2).u32(2);
    start.text(QStringLiteral("REC_ID")).byte(quint8(MemoryTable::Kind::Integer));
    start.text(QStringLiteral("DATE")).byte(quint8(MemoryTable::Kind::Other));
    // Each value is a type byte followed by its contents. The date 1.5 is noon of 31.12.1899,
    // which accessFrames checks at the end.
    const QByteArray row = Builder(Type::Row).byte(quint8(Value::Integer)).i64(7).byte(quint8(Value::Date)).f64(1.5).frame();
    const QByteArray table = start.frame() + row + row + Builder(Type::TableEnd).frame();
    const QByteArray end = Builder(Type::End).frame();
    const int none = int(Decoder::Fault::None);
    const int malformed = int(Decoder::Fault::Malformed);
    const int tooMany = int(Decoder::Fault::TooManyRows);

    QTest::newRow("whole") << head + table + end << qint64(1000) << none << true;
    QTest::newRow("broken off in a frame") << (head + table + end).chopped(1) << qint64(1000) << none << false;
    QTest::newRow("without End") << head + table << qint64(1000) << none << false;
    QByteArray flipped = head + table + end;
    // The length of a frame follows its type byte and takes four bytes, so offset 10 is past both
    // and the flipped bit falls in the contents of the table's first frame.
    flipped[head.size() + 10] = char(flipped[head.size() + 10] ^ 1);
    QTest::newRow("a flipped bit") << flipped << qint64(1000) << malformed << false;
    QTest::newRow("bytes after End") << head + table + end + end << qint64(1000) << malformed << false;
    QTest::newRow("an unknown frame") << head + Builder(Type(quint8('?'))).frame() + end << qint64(1000) << malformed
                                      << false;
    QTest::newRow("a row outside a table") << head + row + end << qint64(1000) << malformed << false;
    QTest::newRow("a text in a whole-number column")
        << head + start.frame() + Builder(Type::Row).byte(quint8(Value::Text)).text("7").byte(0).frame() << qint64(1000)
        << malformed << false;
    QTest::newRow("a row of one value too few")
        << head + start.frame() + Builder(Type::Row).byte(quint8(Value::Null)).frame() << qint64(1000) << malformed
        << false;
    QTest::newRow("a text longer than its frame")
        << head + start.frame() + Builder(Type::Row).byte(0).byte(quint8(Value::Text)).u32(100).frame()
        << qint64(1000) << malformed << false;
    QByteArray huge = Builder(Type::Version).byte(4).frame();
    // Only the length is raised, and the bytes it promises do not follow. The fault must come from
    // the length itself, before the decoder waits for them or sets memory aside.
    qToLittleEndian<quint32>(MaxPayload + 1, huge.data() + 1);
    QTest::newRow("a frame longer than any") << huge << qint64(1000) << malformed << false;
    QTest::newRow("a list of more names than bytes")
        << Builder(Type::Version).byte(4).frame() + Builder(Type::TableList).u32(0xFFFFFFFF).frame() << qint64(1000)
        << malformed << false;
    // A table of 2 rows in a file of 5 bytes: 5 / 3 = 1 row at most.
    QTest::newRow("a declared row count beyond the file") << head + table + end << qint64(5) << tooMany << false;
    // Declares 0 rows and then sends 2, so a check of the declared count alone would pass; the
    // limit must also hold for the rows as they arrive.
    Builder understated(Type::TableStart);
    understated.text(QStringLiteral("Master")).u32(0).u32(2);
    understated.text(QStringLiteral("REC_ID")).byte(0).text(QStringLiteral("DATE")).byte(1);
    QTest::newRow("more rows than the file can hold")
        << head + understated.frame() + row + row + Builder(Type::TableEnd).frame() + end << qint64(5) << tooMany
        << false;
    // The widest table Access allows, declared with the most rows an int counts: the
    // reserve must not take what the declared count asks for.
    const auto wideStart = [](quint32 declared) {
        Builder wide(Type::TableStart);
        // The first two columns are those of the small table, so the checks at the end of
        // accessFrames fit the wide one as well.
        wide.text(QStringLiteral("Master")).u32(declared).u32(MaxColumns);
        wide.text(QStringLiteral("REC_ID")).byte(quint8(MemoryTable::Kind::Integer));
        wide.text(QStringLiteral("DATE")).byte(quint8(MemoryTable::Kind::Other));
        for (int i = 2; i < MaxColumns; ++i)
            wide.text(QStringLiteral("C%1").arg(i)).byte(quint8(MemoryTable::Kind::Other));
        return wide.frame();
    };
    Builder wideRow(Type::Row);
    wideRow.byte(quint8(Value::Integer)).i64(7).byte(quint8(Value::Date)).f64(1.5);
    for (int i = 2; i < MaxColumns; ++i)
        wideRow.byte(quint8(Value::Null));
    // Two rows follow where 2^31 - 1 are declared, and the stream still counts as whole. The file
    // size given below is 2^40, and a third of that is above the declared count, so the file limit
    // does not stop it first.
    const QByteArray wideTable = wideStart(0x7FFFFFFF) + wideRow.frame() + wideRow.frame() + Builder(Type::TableEnd).frame();
    QTest::newRow("the widest table with a row count of 2^31 - 1")
        << head + wideTable + end << (qint64(1) << 40) << none << true;
    Builder tooWide(Type::TableStart);
    tooWide.text(QStringLiteral("Master")).u32(0).u32(MaxColumns + 1);
    // Sends one name more than MaxColumns, so the frame agrees with its own column count and only
    // the limit can be the reason to refuse it.
    for (int i = 0; i <= MaxColumns; ++i)
        tooWide.text(QStringLiteral("C%1").arg(i)).byte(quint8(MemoryTable::Kind::Other));
    QTest::newRow("more columns than Access allows") << head + tooWide.frame() << qint64(1000) << malformed << false;
    // Null values of 1 byte each that would take some 30 times that in memory: 10 rows
    // of 255 columns are 2.6 KB sent, 80 KB in memory, past 16 bytes for each of 1000.
    QByteArray nullRows = head + wideStart(10);
    for (int i = 0; i < 10; ++i)
        nullRows += wideRow.frame();
    QTest::newRow("rows that take more memory than the output limit")
        << nullRows + Builder(Type::TableEnd).frame() + end << qint64(1000) << tooMany << false;
    // A refusal takes the place of the tables, yet the stream is whole and without fault; the next
    // case shows that a table may not follow it.
    QTest::newRow("a refusal") << Builder(Type::Refused).byte(quint8(Refusal::NotOpened)).text(QString()).frame() + end
                               << qint64(1000) << none << true;
    QTest::newRow("a refusal followed by a table")
        << head + Builder(Type::Refused).byte(3).text(QStringLiteral("master")).frame() + table + end << qint64(1000)
        << malformed << false;
}

// The program's side of the helper's output: a whole run gives its tables, fed in
// any pieces; anything else gives nothing.
void TestOldTables::accessFrames()
{
    using namespace AccessFrames;
    QFETCH(QByteArray, stream);
    QFETCH(qint64, fileSize);
    QFETCH(int, fault);
    QFETCH(bool, complete);
    // The stream is fed at once, byte by byte, and in pieces of 7 that cut across frames. The
    // result must be the same, because a pipe may deliver its data in pieces of any size.
    for (const qsizetype piece : {stream.size(), qsizetype(1), qsizetype(7)}) {
        // The rows may take as much memory as the output limit gives a file of that
        // size without its base.
        Decoder decoder(fileSize, 16 * fileSize);
        // Feeding goes on after a fault has been found, so the fault must stay as it was through
        // the rest of the stream. qMin shortens the last piece to what is left.
        for (qsizetype at = 0; at < stream.size(); at += piece)
            decoder.feed(QByteArrayView(stream).sliced(at, qMin(piece, stream.size() - at)));
        QCOMPARE(int(decoder.fault()), fault);
        QCOMPARE(decoder.complete(), complete);
        // A refused file is complete but has no tables to compare, so it stops here along with the
        // incomplete streams.
        if (!complete || decoder.refusal())
            continue;
        const Contents contents = decoder.take();
        QCOMPARE(contents.jetVersion, 4);
        QCOMPARE(contents.tableNames, QStringList{QStringLiteral("master")});
        // The table was sent as "Master" and is found under small letters. value() gives a null
        // pointer for an unknown key, so the check below must come before the first use.
        const std::shared_ptr<const MemoryTable> master = contents.tables.value(QStringLiteral("master"));
        QVERIFY(master);
        QCOMPARE(master->rowCount(), 2);
        QCOMPARE(master->integer(1, 0), 7);
        QCOMPARE(master->dateTime(1, 1), QDateTime(QDate(1899, 12, 31), QTime(12, 0), Qt::UTC));
    }
}

void TestOldTables::wholeNumbersOfOtherValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<qint64>>("expected");
    const std::optional<qint64> none;
    // The fraction is cut off towards zero: -3.75 gives -3, where rounding down would give -4.
    QTest::newRow("a number with a fraction") << QVariant(-3.75) << std::optional<qint64>(-3);
    // A comma counts as the decimal sign, so "1,5" is 1.5 and gives 1.
    QTest::newRow("a text with a comma") << QVariant(QStringLiteral("1,5")) << std::optional<qint64>(1);
    QTest::newRow("a true value") << QVariant(true) << std::optional<qint64>(1);
    // Numbers a damaged Access file gave in a number column.
    QTest::newRow("a number beyond 64 bits") << QVariant(1.85221e+28) << none;
    QTest::newRow("a number below 64 bits") << QVariant(-3.2223e+38) << none;
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << none;
    QTest::newRow("a text beyond 64 bits") << QVariant(QStringLiteral("1e30")) << none;
}

// A whole number read from a column that holds other values.
void TestOldTables::wholeNumbersOfOtherValues()
{
    QFETCH(QVariant, value);
    // The kind Other lets the column hold the value as it was given, so the conversion happens in
    // integer() when it is read.
    MemoryTable t({{QStringLiteral("VALUE"), MemoryTable::Kind::Other}});
    t.appendRow({value});
    QTEST(t.integer(0, 0), "expected");
}

// Runs the tests with a core application and no display. The class is declared in this source
// file, so the code moc generates for it has to be included below, after the class.
QTEST_GUILESS_MAIN(TestOldTables)
#include "tst_oldtables.moc"
