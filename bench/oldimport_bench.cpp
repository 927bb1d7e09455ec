// The old-version import of a version 1.3 dBASE database of 10,000 records with 250
// samples each (2.5 million detail rows), end to end through the import dialog: the
// file chosen, the records converted, the dialog closed with OK and the job's rows
// stored, listed and drawn. Each repetition runs in a process of its own, which
// reports its time, its peak RSS and the longest gap between two paints of the
// progress bar while the records were converted.
//
//   oldimport_bench [benchmark flags]       writes the database, then measures
//   oldimport_bench --single-import FOLDER  imports FOLDER/master.dbf once and prints
//                                           "seconds peak_MB gap_ms paints stored"

#include "Application.h"
#include "Connect_ref.h"
#include "Dmodule.h"
#include "Frm_import.h"
#include "ScratchProgram.h"
#include "Velmar21.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Both counts must fit the column widths in writeDatabase: REC_ID has six digits and POINT_NUM
// three, so 999,999 records and 1,000 samples (0 to 999) are the limits.
constexpr int kRecords = 10000;
constexpr int kSamples = 250;

// The name gets at most 10 characters, since byte 11 of its descriptor holds the type, and the
// length goes into a single byte.
struct Field {
    const char *name;
    char type;
    int length;
};

// Streams a dBASE III table: the header, then `rows` records of `fill`.
void writeTable(const QString &path, const std::vector<Field> &fields, int rows,
                const std::function<void(int row, QByteArray &record)> &fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    // 32 fixed bytes, 32 for each field and a closing byte: the three detail fields give 129. The
    // record length starts at 1 for the deletion flag, so a detail record takes 1 + 6 + 3 + 4 = 14
    // bytes.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const Field &field : fields)
        recordLength += field.length;
    QByteArray header(headerLength, '\0');
    header[0] = char(0x83);
    qToLittleEndian<quint32>(quint32(rows), header.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), header.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), header.data() + 10);
    header[29] = char(0x26);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Names are copied without a terminator; the zero-filled header already pads them.
        std::memcpy(header.data() + 32 + 32 * i, fields[i].name, std::strlen(fields[i].name));
        header[int(32 + 32 * i + 11)] = fields[i].type;
        header[int(32 + 32 * i + 16)] = char(fields[i].length);
    }
    header[headerLength - 1] = '\r';
    f.write(header);
    QByteArray record;
    QByteArray chunk;
    for (int row = 0; row < rows; ++row) {
        record.clear();
        record += ' ';
        // The callback must append exactly the declared widths in field order. Records have no
        // separators, so one byte too many or too few shifts everything after it.
        fill(row, record);
        chunk += record;
        // Written in pieces of about 1 MiB, so that the 35 MB of detail rows are never held in
        // memory at once; the remainder follows the loop.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

// Pads on the left, so 78 in width 4 becomes two spaces and "78". A value wider than its column is
// not cut and would lengthen the record.
QByteArray num(qint64 v, int width)
{
    return QByteArray::number(v).rightJustified(width, ' ');
}

void writeDatabase(const QString &folder)
{
    const std::vector<Field> master = {
        {"REC_ID", 'N', 6},     {"BANK_NUM", 'N', 5},  {"SCALE", 'N', 6},      {"SPEED", 'N', 4},
        {"AMPL", 'N', 4},       {"SOGLAS", 'N', 4},    {"DM", 'N', 4},         {"L", 'N', 4},
        {"M", 'N', 4},          {"H", 'N', 4},         {"NAKOPL", 'N', 4},     {"DLITADR_LB", 'N', 4},
        {"DLITADR_HB", 'N', 4}, {"LB", 'N', 4},        {"HB", 'N', 4},         {"SDVIG", 'N', 4},
        {"DATE", 'C', 19},      {"MEMO", 'M', 10},     {"DLIT", 'N', 4}};
    writeTable(QDir(folder).filePath("master.dbf"), master, kRecords, [](int row, QByteArray &r) {
        // These sixteen values follow the field list from REC_ID to SDVIG; a field added or moved
        // there needs the same change here.
        r += num(row + 1, 6) + num(row % 250, 5) + num(1000, 6) + num(100, 4) + num(78, 4) + num(3, 4) + num(0, 4)
            + num(0, 4) + num(0, 4) + num(0, 4) + num(4, 4) + num(0, 4) + num(0, 4) + num(1, 4) + num(0, 4) + num(0, 4);
        // Times of day other than midnight: every record is a Varnel-2 one with 250 samples.
        r += QStringLiteral("05.03.2003 10:%1:00").arg(row % 60, 2, 10, QLatin1Char('0')).toLatin1();
        // A memo number of 0 refers to no text, so the memo file below needs nothing beyond its
        // 512-byte header block.
        r += num(0, 10) + num(10, 4);
    });
    QFile memo(QDir(folder).filePath("master.dbt"));
    if (!memo.open(QIODevice::WriteOnly) || memo.write(QByteArray(512, '\0')) != 512)
        throw std::runtime_error("cannot write the memo file");
    const std::vector<Field> detail = {{"REC_ID", 'N', 6}, {"POINT_NUM", 'N', 3}, {"Y", 'N', 4}};
    // Rows are grouped by record: row 250 gives REC_ID 2, POINT_NUM 0 and Y = 250 % 120 - 60 =
    // -50. Y stays within -60 to 59.
    writeTable(QDir(folder).filePath("detail.dbf"), detail, kRecords * kSamples, [](int row, QByteArray &r) {
        r += num(row / kSamples + 1, 6) + num(row % kSamples, 3) + num(row % 120 - 60, 4);
    });
    for (const char *index : {"master.mdx", "detail.mdx"}) {
        QFile f(QDir(folder).filePath(index));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write an index file");
    }
}

// This is the high-water mark of the whole process, start-up included, and it never falls, so a
// second import in the same process could not be measured separately.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Records the longest gap between two paints of a widget while it is watched.
class PaintGaps : public QObject
{
public:
    // The first watched paint only starts the clock; each later one closes a gap in milliseconds.
    // Paints at 0, 40 and 130 ms give a longest gap of 90 and a count of 3. The waits before the
    // first and after the last paint are not counted. The event is passed on, so the widget still
    // paints.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watching) {
            ++paints;
            if (clock.isValid())
                longest = qMax(longest, clock.restart());
            else
                clock.start();
        }
        return QObject::eventFilter(watched, event);
    }
    bool watching = false;
    QElapsedTimer clock;
    qint64 longest = 0;
    int paints = 0;
};

int singleImport(const QString &folder)
{
    ScratchProgram program;
    program.writeSettings(QStringLiteral("[Form1]\nType=Varnel-2 ver.5\n"));
    program.start();
    Form1->show();
    program.responder.files = {{{}, QDir(folder).filePath("master.dbf")}};
    PaintGaps gaps;
    frmImport->pbImport->installEventFilter(&gaps);
    QElapsedTimer timer;
    // Queued before btImportClick, because that call returns only when the dialog has closed; the
    // clicks run from the event loop inside it.
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitForWindowExposed(frmImport))
            std::fprintf(stderr, "the import dialog was never exposed\n");
        // Started once the dialog is up, so opening it is not timed. The reading after
        // btImportClick returns does include storing and drawing.
        timer.start();
        frmImport->btFile->click();
        // click() returns after the connected slots have run, so the flag is set just for the
        // conversion.
        gaps.watching = true;
        frmImport->btStart->click();
        gaps.watching = false;
        frmImport->btSave->click();
    });
    Form1->btImportClick();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int stored = ScratchProgram::traceCount(program.defaultDb());
    if (stored != kRecords || !program.responder.shown.isEmpty()) {
        std::fprintf(stderr, "stored %d traces; %s\n", stored,
                     program.responder.shown.isEmpty() ? "" : qPrintable(program.responder.shown.first().text));
        return 1;
    }
    // BM_ImportOldDatabase picks these values by position, splitting at single spaces; keep the
    // order and print nothing else to standard output.
    std::printf("%.3f %.1f %lld %d %d\n", seconds, peakRssMb(), static_cast<long long>(gaps.longest), gaps.paints,
                stored);
    return 0;
}

// Set by main before the benchmarks run, as a benchmark function receives nothing but its state.
QString databaseFolder;

void BM_ImportOldDatabase(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--single-import"), databaseFolder});
        // False also when the child could not start or ran longer than two minutes.
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError(child.readAllStandardError().toStdString().c_str());
            return;
        }
        const QStringList out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u' ');
        // The child's own figure becomes the manual time, which leaves out launching the process
        // and starting the program.
        state.SetIterationTime(out.value(0).toDouble());
        state.counters["peak_rss_MB"] = out.value(1).toDouble();
        state.counters["paint_gap_ms"] = out.value(2).toDouble();
        state.counters["paints"] = out.value(3).toDouble();
    }
}
// One iteration is one whole import; without the fixed count the library would choose its own
// number of them.
BENCHMARK(BM_ImportOldDatabase)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    // Must precede the Application constructor, which picks the platform plugin. Children pass
    // through here too, so they also run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    Application::setApplicationDisplayName(QStringLiteral("Velmar 4.0"));
    // Handled before the benchmark library sees the arguments, since it would reject this flag as
    // unrecognized.
    if (argc == 3 && std::strcmp(argv[1], "--single-import") == 0)
        return singleImport(QString::fromLocal8Bit(argv[2]));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The folder is deleted when this object goes out of scope, so it has to outlive the benchmark
    // run whose children read from it.
    QTemporaryDir folder;
    try {
        writeDatabase(folder.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    databaseFolder = folder.path();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
