#include "Dmodule.h"
#include "Program.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <QComboBox>
#include <QtEndian>
#include <QtTest>

// Importing the trace files of a folder through the link command of the file-based type.
class TestTraceFileImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importsTheWholeFolder_data();
    void importsTheWholeFolder();

private:
    void writeFile(const QString &name, qsizetype size, qint32 speed);
    std::unique_ptr<ScratchProgram> p;
};

void TestTraceFileImport::init()
{
    p = std::make_unique<ScratchProgram>();
    QDir().mkpath(p->path(QStringLiteral("field")));
}

void TestTraceFileImport::cleanup()
{
    p.reset();
}

void TestTraceFileImport::writeFile(const QString &name, qsizetype size, qint32 speed)
{
    QByteArray bytes(size, '\x05');
    const qint32 header[] = {0, 3, 4, 2, 30, 2, speed, 25};
    for (int i = 0; i < 8; ++i)
        qToLittleEndian<qint32>(header[i], bytes.data() + 4 * i);
    QFile f(p->path(QStringLiteral("field/") + name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestTraceFileImport::importsTheWholeFolder_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("first file chosen") << "a.tdr";
    QTest::newRow("last file chosen") << "line.1.tdr";
}

void TestTraceFileImport::importsTheWholeFolder()
{
    ScratchProgram::addTrace(p->defaultDb(), 7, QStringLiteral("Kostra ver.1"));
    writeFile(QStringLiteral("a.tdr"), 8512, 150);
    writeFile(QStringLiteral("b.tdr"), 9000, 1500);
    writeFile(QStringLiteral("line.1.tdr"), 8512, 301);
    writeFile(QStringLiteral("broken.tdr"), 100, 150);
    writeFile(QStringLiteral("notes.txt"), 8512, 150);
    p->writeSettings(QStringLiteral("[Form1]\nType=Pelion ver.1\n"));
    p->start();
    QFETCH(QString, chosen);
    p->responder.files = {{{}, p->path(QStringLiteral("field/") + chosen)}};
    Form1->bConnectClick();

    TDataModule1 &dm = *DataModule1;
    QCOMPARE(dm.MasterCount, 3);
    QStringList names, numbers, speeds;
    for (int row = 0; row < dm.t_master.recordCount(); ++row) {
        names << dm.t_master.textAt(row, dm.t_master.fieldIndex(QStringLiteral("MEMO")));
        numbers << dm.t_master.textAt(row, dm.t_master.fieldIndex(QStringLiteral("REC_ID")));
        speeds << dm.t_master.textAt(row, dm.t_master.fieldIndex(QStringLiteral("SPEED")));
    }
    names.sort();
    QCOMPARE(names, (QStringList{"a", "b", "line.1"}));
    QCOMPARE(numbers, (QStringList{"8", "9", "10"})); // after the last trace of any type
    speeds.sort();
    QCOMPARE(speeds, (QStringList{"0,301", "1,500", "1,500"}));
    QCOMPARE(dm.t_master.asString(QStringLiteral("SCALE")), QStringLiteral("1000"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("DLIT")), QStringLiteral("100"));
    QCOMPARE(dm.t_master.asString(QStringLiteral("BANK_NUM")), dm.t_master.asString(QStringLiteral("REC_ID")));
    QCOMPARE(dm.t_master.asBytes(QStringLiteral("POINTS")).size(), 8512);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{1,2}:\\d{1,2}:\\d{1,2}$"))
                .match(dm.t_master.asString(QStringLiteral("DATE")))
                .hasMatch());
    QVERIFY(!Form1->Panel_main->isHidden()); // the list was queried again
    // The short file is skipped and named; nothing else is shown.
    QCOMPARE(p->responder.shown.size(), 1);
    QCOMPARE(p->responder.shown[0].kind, Messages::Kind::Warning);
    QVERIFY(p->responder.shown[0].text.contains(QStringLiteral("broken.tdr")));
}

VELMAR_TEST_MAIN(TestTraceFileImport)
#include "tst_tracefileimport.moc"
