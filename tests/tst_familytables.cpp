/*
 * Checks the tables and lookups that describe the instrument types against values written out
 * here. A type is a plain index from 0 to 5; rows with -1 or DeviceTypeCount check what an unknown
 * type yields. Many tests read their cases from rows of inputs and expected results, while others
 * compare the tables with each other, so that a range, its step, its zoom and its stored spacing
 * stay in agreement. The remaining ones check the byte layouts of records and list entries and the
 * coding of numbers in them.
 */
#include "FamilyTables.h"

#include <QtTest>

using Family::Kind;

// -1 stands for "no value" in the optional columns below.
constexpr int kNone = -1;

// Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
// added there. packedDecimal() and entryLayouts() have no such partner and run once.
class TestFamilyTables : public QObject
{
    Q_OBJECT

private slots:
    void deviceTypes_data();
    void deviceTypes();
    void scaleIndex_data();
    void scaleIndex();
    void zoomIndex_data();
    void zoomIndex();
    void step_data();
    void step();
    void storedSamples_data();
    void storedSamples();
    void zoomMaxFor_data();
    void zoomMaxFor();
    void tableEntries_data();
    void tableEntries();
    void everyRangeFindsItsOwnIndex_data();
    void everyRangeFindsItsOwnIndex();
    void rangeRowsAreConsistent_data();
    void rangeRowsAreConsistent();
    void typeDescriptions_data();
    void typeDescriptions();
    void packedDecimal();
    void entryLayouts();
};

void TestFamilyTables::deviceTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("cursorLimit");
    QTest::addColumn<double>("defaultScaleMax");

    // The enum travels as an int so that the same column can also hold kNone for a type without a
    // family.
    const int varnel = int(Kind::Varnel), kostra = int(Kind::Kostra), pelion = int(Kind::Pelion);
    QTest::newRow("Varnel ver.3") << 0 << varnel << "Varnel ver.3" << 100 << 100 << 100.0;
    QTest::newRow("Varnel ver.4") << 1 << varnel << "Varnel ver.4" << 100 << 100 << 100.0;
    QTest::newRow("Varnel-2 ver.5") << 2 << varnel << "Varnel-2 ver.5" << 250 << 250 << 250.0;
    QTest::newRow("Kostra ver.1") << 3 << kostra << "Kostra ver.1" << 240 << 240 << 60.0;
    QTest::newRow("Kostra-2 ver.2") << 4 << kostra << "Kostra-2 ver.2" << 240 << 240 << 60.0;
    QTest::newRow("Pelion ver.1") << 5 << pelion << "Pelion ver.1" << 500 << 500 << 62.5;
    // Outside the list there is no family, name or default range, but the points per screen and
    // the cursor limit still fall back to 100.
    QTest::newRow("negative index") << -1 << kNone << QString() << 100 << 100 << double(kNone);
    QTest::newRow("index past the list") << Family::DeviceTypeCount << kNone << QString() << 100 << 100 << double(kNone);
}

void TestFamilyTables::deviceTypes()
{
    QFETCH(int, type);
    QFETCH(int, family);
    QFETCH(QString, name);
    QFETCH(int, points);
    QFETCH(int, cursorLimit);
    QFETCH(double, defaultScaleMax);

    const std::optional<Kind> kind = Family::FamilyOf(type);
    QCOMPARE(kind ? int(*kind) : kNone, family);
    QCOMPARE(Family::TypeName(type), name);
    QCOMPARE(Family::PointsPerScreen(type), points);
    QCOMPARE(Family::CursorLimit(type), cursorLimit);
    QCOMPARE(Family::DefaultScaleMax(type).value_or(kNone), defaultScaleMax);
}

void TestFamilyTables::scaleIndex_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("range");
    QTest::addColumn<int>("index");

    // Index 0 is the answer for the first range and also for a value that is not in the table, so
    // the result alone does not tell the two apart.
    QTest::newRow("Varnel first") << 0 << 100.0 << 0;
    QTest::newRow("Varnel ver.4 last") << 1 << 20000.0 << 7;
    // Varnel and Kostra lookups drop the fraction first: 1000.9 is found as 1000, and 1920.7 below
    // as 1920.
    QTest::newRow("Varnel truncates") << 0 << 1000.9 << 3;
    // Index 3 is 2500 here but 1000 on Varnel ver.3, so the type has to choose the table.
    QTest::newRow("Varnel-2 uses its own table") << 2 << 2500.0 << 3;
    QTest::newRow("Varnel-2 not found") << 2 << 200.0 << 0;
    QTest::newRow("Kostra last") << 3 << 48000.0 << 9;
    QTest::newRow("Kostra truncates") << 3 << 1920.7 << 5;
    QTest::newRow("Kostra-2 last") << 4 << 50400.0 << 9;
    QTest::newRow("Kostra-2 has no 48000") << 4 << 48000.0 << 0;
    QTest::newRow("Kostra negative") << 3 << -60.0 << 0;
    // The first Pelion range has a fraction, and cutting it to 62 would lose it. The value is
    // therefore compared as it is, and 125.5 below matches nothing.
    QTest::newRow("Pelion fractional first") << 5 << 62.5 << 0;
    QTest::newRow("Pelion last") << 5 << 64000.0 << 10;
    QTest::newRow("Pelion does not truncate") << 5 << 125.5 << 0;
    // Single-precision numbers near 1000 lie about 0.00006 apart, so 1000.00001 rounds to exactly
    // 1000 and finds index 4.
    QTest::newRow("Pelion compares in single precision") << 5 << 1000.00001 << 4;
    QTest::newRow("unknown type") << Family::DeviceTypeCount << 60.0 << 0;
}

void TestFamilyTables::scaleIndex()
{
    QFETCH(int, type);
    QFETCH(double, range);
    QFETCH(int, index);

    QCOMPARE(Family::ScaleIndex(type, range), index);
}

void TestFamilyTables::zoomIndex_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("index");

    // The index is the exponent of two: 16 gives 4 and 128 gives 7. A factor that is not in the
    // table, such as 3 or 256, falls back to index 0, which is zoom 1.
    QTest::newRow("Kostra 1") << int(Kind::Kostra) << 1 << 0;
    QTest::newRow("Kostra 16") << int(Kind::Kostra) << 16 << 4;
    QTest::newRow("Kostra 128") << int(Kind::Kostra) << 128 << 7;
    QTest::newRow("Kostra not a power of two") << int(Kind::Kostra) << 3 << 0;
    QTest::newRow("Kostra past the table") << int(Kind::Kostra) << 256 << 0;
    QTest::newRow("Pelion 16") << int(Kind::Pelion) << 16 << 4;
    // 32 is a power of two as well, but the Pelion factors end at 16.
    QTest::newRow("Pelion 32 is Kostra only") << int(Kind::Pelion) << 32 << 0;
    QTest::newRow("Varnel has no zoom table") << int(Kind::Varnel) << 4 << 0;
}

void TestFamilyTables::zoomIndex()
{
    QFETCH(int, family);
    QFETCH(int, factor);
    QFETCH(int, index);

    QCOMPARE(Family::ZoomIndex(Kind(family), factor), index);
}

void TestFamilyTables::step_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scaleIndex");
    QTest::addColumn<int>("zoomIndex");
    QTest::addColumn<double>("step");

    // A step is the distance between two screen points in centimetres: 60 m are 6000 cm, and 6000
    // / 240 points = 25.
    QTest::newRow("Kostra first") << 3 << 0 << 0 << 25.0;
    QTest::newRow("Kostra last") << 3 << 9 << 0 << 20000.0;
    QTest::newRow("Kostra-2 last") << 4 << 9 << 0 << 21000.0;
    // Not a plain quotient: 21000 / 128 is about 164, but the step is 100, the spacing at which
    // this range is stored. In the next row 8000 / 128 = 62.5 likewise becomes 50.
    QTest::newRow("Kostra-2 last, zoom 128") << 4 << 9 << 7 << 100.0;
    QTest::newRow("Kostra 19200 m, zoom 128") << 3 << 8 << 7 << 50.0;
    // This range does not allow zoom 128. The step stops at the stored spacing of 25 instead of
    // falling below it.
    QTest::newRow("Kostra zoom past the range clamps") << 3 << 2 << 7 << 25.0;
    // Index 12 is taken as the last one, 9, and gives the same 20000 as the row for that index.
    QTest::newRow("Kostra scale index past the table") << 3 << 12 << 0 << 20000.0;
    QTest::newRow("Pelion first") << 5 << 0 << 0 << 12.5;
    QTest::newRow("Pelion last") << 5 << 10 << 0 << 12800.0;
    // Here the division comes out even: 12800 / 16 = 800.
    QTest::newRow("Pelion last, zoom 16") << 5 << 10 << 4 << 800.0;
    QTest::newRow("Pelion zoom past the range clamps") << 5 << 1 << 4 << 12.5;
    // 0 means that there is no step, so code that divides by the result has to rule out Varnel
    // first.
    QTest::newRow("Varnel has no step table") << 0 << 3 << 0 << 0.0;
}

void TestFamilyTables::step()
{
    QFETCH(int, type);
    QFETCH(int, scaleIndex);
    QFETCH(int, zoomIndex);
    QFETCH(double, step);

    QCOMPARE(Family::Step(type, scaleIndex, zoomIndex), step);
}

void TestFamilyTables::storedSamples_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scaleIndex");
    QTest::addColumn<int>("samples");

    // The count is the range in centimetres divided by the stored spacing: 6000 / 25 = 240, and
    // for 960 m 96000 / 25 = 3840.
    QTest::newRow("Kostra 60 m") << 3 << 0 << 240;
    QTest::newRow("Kostra 960 m") << 3 << 4 << 3840;
    // The spacing doubles to 50 for this range: 1920000 / 50 = 38400. The next two rows have a
    // spacing of 100, so their count equals the range in metres.
    QTest::newRow("Kostra 19200 m, half density") << 3 << 8 << 38400;
    QTest::newRow("Kostra 48000 m") << 3 << 9 << 48000;
    QTest::newRow("Kostra-2 50400 m") << 4 << 9 << 50400;
    QTest::newRow("Pelion 62.5 m") << 5 << 0 << 500;
    // 100000 / 12.5 = 8000. The 64000 m range keeps this count by widening the spacing to 800:
    // 6400000 / 800 = 8000.
    QTest::newRow("Pelion 1000 m") << 5 << 4 << 8000;
    QTest::newRow("Pelion 64000 m") << 5 << 10 << 8000;
    // The Varnel types store just one screen of points, 100 or 250.
    QTest::newRow("Varnel ver.3") << 0 << 7 << 100;
    QTest::newRow("Varnel-2 ver.5") << 2 << 0 << 250;
    QTest::newRow("unknown type") << Family::DeviceTypeCount << 0 << 0;
}

void TestFamilyTables::storedSamples()
{
    QFETCH(int, type);
    QFETCH(int, scaleIndex);
    QFETCH(int, samples);

    QCOMPARE(Family::StoredSamples(type, scaleIndex), samples);
}

void TestFamilyTables::zoomMaxFor_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("scaleMax");
    QTest::addColumn<int>("zoomMax");

    // The largest zoom is a power of two that grows with the range: 4800 is 80 times the shortest
    // range and allows 64. At 9600 it reaches 128, and the longer ranges stay there.
    QTest::newRow("Kostra 60") << 3 << 60.0 << 1;
    QTest::newRow("Kostra 4800") << 3 << 4800.0 << 64;
    QTest::newRow("Kostra 9600") << 3 << 9600.0 << 128;
    QTest::newRow("Kostra 19200") << 3 << 19200.0 << 128;
    QTest::newRow("Kostra 48000") << 3 << 48000.0 << 128;
    QTest::newRow("Kostra-2 50400") << 4 << 50400.0 << 128;
    // 120.9 is cut to 120, twice the shortest range, so the zoom goes up to 2.
    QTest::newRow("Kostra-2 truncates") << 4 << 120.9 << 2;
    // Unlike in ScaleIndex(), the fraction is dropped for Pelion too, so 62.5 is handled as 62 and
    // still has to give 1.
    QTest::newRow("Pelion 62.5 counts as 62") << 5 << 62.5 << 1;
    QTest::newRow("Pelion 125") << 5 << 125.0 << 2;
    QTest::newRow("Pelion 500") << 5 << 500.0 << 8;
    QTest::newRow("Pelion 1000") << 5 << 1000.0 << 16;
    QTest::newRow("Pelion 64000") << 5 << 64000.0 << 16;
    // An empty optional, not 1, says that there is no maximum to apply; value_or() turns it into
    // -1 for the comparison.
    QTest::newRow("Varnel keeps its zoom") << 1 << 1000.0 << kNone;
    QTest::newRow("unknown type") << Family::DeviceTypeCount << 60.0 << kNone;
}

void TestFamilyTables::zoomMaxFor()
{
    QFETCH(int, type);
    QFETCH(double, scaleMax);
    QFETCH(int, zoomMax);

    QCOMPARE(Family::ZoomMaxFor(type, scaleMax).value_or(kNone), zoomMax);
}

// Plain table reads: first and last rows, and indices outside the table, which
// clamp to the nearest end.
void TestFamilyTables::tableEntries_data()
{
    QTest::addColumn<double>("actual");
    QTest::addColumn<double>("expected");

    using namespace Family;
    // The table functions are called while the rows are built, and the results are widened to
    // double so that one pair of columns serves all the tables.
    QTest::newRow("Varnel scale 0") << double(VarnelScale(0)) << 100.0;
    QTest::newRow("Varnel scale 7") << double(VarnelScale(7)) << 20000.0;
    QTest::newRow("Varnel scale -1") << double(VarnelScale(-1)) << 100.0;
    QTest::newRow("Varnel scale 8") << double(VarnelScale(8)) << 20000.0;
    QTest::newRow("Varnel-2 scale 7") << double(Varnel2Scale(7)) << 50000.0;
    QTest::newRow("Varnel zoom 0") << double(VarnelZoomFactor(0)) << 1.0;
    QTest::newRow("Varnel zoom 7") << double(VarnelZoomFactor(7)) << 10.0;
    // Scale code 5 with the magnifier on records a 400 m (Varnel-2: 1000 m) window.
    QTest::newRow("Varnel zoom 5") << double(VarnelZoomFactor(5)) << 12.5;
    // A 400 m window at factor 12.5 means a full range of 400 * 12.5 = 5000 m at this code; for
    // Varnel-2 it is 1000 * 12.5 = 12500 m.
    QTest::newRow("Varnel window at code 5") << VarnelScale(5) / double(VarnelZoomFactor(5)) << 400.0;
    QTest::newRow("Varnel-2 window at code 5") << Varnel2Scale(5) / double(VarnelZoomFactor(5)) << 1000.0;
    QTest::newRow("Kostra scale 9") << double(KostraScale(9)) << 48000.0;
    QTest::newRow("Kostra-2 scale 8") << double(Kostra2Scale(8)) << 19200.0;
    QTest::newRow("Kostra-2 scale 9") << double(Kostra2Scale(9)) << 50400.0;
    QTest::newRow("Kostra spacing 0") << double(KostraSpacing(0)) << 25.0;
    QTest::newRow("Kostra spacing 9") << double(KostraSpacing(9)) << 100.0;
    // ZoomIndex() places the factor 128 at index 7, so 9 and 10 are both past it and keep the last
    // factor.
    QTest::newRow("Kostra zoom 9") << double(KostraZoomFactor(9)) << 128.0;
    QTest::newRow("Kostra zoom 10") << double(KostraZoomFactor(10)) << 128.0;
    QTest::newRow("Pelion scale 0") << double(PelionScale(0)) << 62.5;
    QTest::newRow("Pelion spacing 10") << double(PelionSpacing(10)) << 800.0;
    QTest::newRow("Pelion multiplier 10") << double(PelionStepMultiplier(10)) << 1024.0;
    QTest::newRow("Pelion zoom 4") << double(PelionZoomFactor(4)) << 16.0;
    QTest::newRow("Pelion zoom 10") << double(PelionZoomFactor(10)) << 16.0;
    QTest::newRow("pulse width 0") << double(PulseWidth(0)) << 10.0;
    QTest::newRow("pulse width 11") << double(PulseWidth(11)) << 50000.0;
    QTest::newRow("pulse width 12") << double(PulseWidth(12)) << 50000.0;
    QTest::newRow("averaging 0") << double(AveragingCount(0)) << 1.0;
    QTest::newRow("averaging 7") << double(AveragingCount(7)) << 128.0;
    QTest::newRow("averaging 8") << double(AveragingCount(8)) << 128.0;
    QTest::newRow("averaging -5") << double(AveragingCount(-5)) << 1.0;
}

void TestFamilyTables::tableEntries()
{
    QFETCH(double, actual);
    QFETCH(double, expected);

    QCOMPARE(actual, expected);
}

void TestFamilyTables::everyRangeFindsItsOwnIndex_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");

    // The counts are the constants of the tables themselves, so the loop follows when a range is
    // added and its constant is raised.
    QTest::newRow("Varnel ver.3") << 0 << Family::VarnelScaleCount;
    QTest::newRow("Varnel-2 ver.5") << 2 << Family::VarnelScaleCount;
    QTest::newRow("Kostra ver.1") << 3 << Family::KostraScaleCount;
    QTest::newRow("Kostra-2 ver.2") << 4 << Family::KostraScaleCount;
    QTest::newRow("Pelion ver.1") << 5 << Family::PelionScaleCount;
}

// Catches a range typed twice or out of order in a scale table.
void TestFamilyTables::everyRangeFindsItsOwnIndex()
{
    QFETCH(int, type);
    QFETCH(int, count);

    // A range typed twice cannot give back two different indices, so one of its two places fails.
    // At index 0 a failed lookup would answer 0 too, so the check gets its strength from the
    // higher indices.
    for (int i = 0; i < count; ++i)
        QCOMPARE(Family::ScaleIndex(type, Family::Scale(type, i)), i);
}

void TestFamilyTables::rangeRowsAreConsistent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");

    // Varnel is left out because it has neither a step table nor a largest zoom to compare.
    QTest::newRow("Kostra ver.1") << 3 << Family::KostraScaleCount;
    QTest::newRow("Kostra-2 ver.2") << 4 << Family::KostraScaleCount;
    QTest::newRow("Pelion ver.1") << 5 << Family::PelionScaleCount;
}

// Each row of the zooming families must show its whole range on one screen at
// zoom 1, and at the largest zoom its range allows must step exactly by the
// stored spacing, so a magnified trace never needs samples that were not stored.
void TestFamilyTables::rangeRowsAreConsistent()
{
    QFETCH(int, type);
    QFETCH(int, count);

    // Dereferenced without a check, as is the largest zoom below, so the rows may name only types
    // that have both. A Varnel row would read an empty optional.
    const Kind family = *Family::FamilyOf(type);
    const double points = Family::PointsPerScreen(type);
    for (int i = 0; i < count; ++i) {
        const double scale = Family::Scale(type, i);
        // Both sides are in centimetres: for the 60 m range 240 * 25 = 6000 = 60 * 100.
        QCOMPARE(points * Family::Step(type, i, 0), scale * 100);

        const int zoomMax = *Family::ZoomMaxFor(type, scale);
        // The factor has to be turned into an index first, as Step() takes no factor. For the
        // 50400 m range 128 becomes index 7, and the step is 100, equal to its spacing.
        const double deepest = Family::Step(type, i, Family::ZoomIndex(family, zoomMax));
        const double spacing = family == Kind::Pelion ? Family::PelionSpacing(i) : Family::KostraSpacing(i);
        QCOMPARE(deepest, spacing);

        // The multiplier is the step at zoom 1 in units of 12.5, the shortest one: 12800 / 12.5 =
        // 1024 for the last range.
        if (family == Kind::Pelion)
            QCOMPARE(double(Family::PelionStepMultiplier(i)), Family::Step(type, i, 0) / 12.5);
    }
}

namespace {

// Every field of the layout inside its block, apart from the others and found by its
// name; the numbers no wider than four bytes.
bool fieldsApart(const Family::RecordLayout &layout)
{
    // One mark for each byte of the block. A byte that is already marked belongs to an earlier
    // field, so overlaps show up without comparing the fields in pairs.
    QByteArray owner(layout.blockBytes, '\0');
    for (const Family::RecordField &f : layout) {
        // find() has to return this very element, so a second field with the same name fails. The
        // bounds are tested before the loop below, which uses the offsets to index owner.
        if (layout.find(f.field) != &f || f.size <= 0 || f.offset < 0 || f.offset + f.size > layout.blockBytes)
            return false;
        // Numbers in these two codings have to fit into 32 bits; fields with another coding, such
        // as a name, may be longer.
        if ((f.coding == Family::Coding::PackedDecimal || f.coding == Family::Coding::Unsigned) && f.size > 4)
            return false;
        for (int i = f.offset; i < f.offset + f.size; ++i) {
            if (owner[i] != '\0')
                return false;
            owner[i] = 1;
        }
    }
    return true;
}

} // namespace

// How each type is read: its link and lists; each record layout's fields lie inside
// its block, apart, each once, and a record must hold every byte of them to be read.
void TestFamilyTables::typeDescriptions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("readBytes"); // 0: the type sends no records
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("link"); // a LinkMode, -1 for none
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<int>("list"); // a ListReading
    QTest::addColumn<bool>("kuTable");
    QTest::addColumn<int>("lineRate");
    QTest::addColumn<int>("plotter"); // a Plotter, -1 for none
    QTest::addColumn<int>("zoom");    // a Zoom, -1 for none
    QTest::addColumn<int>("sampleOffset");
    const int frames = int(Family::LinkMode::Frames), packets = int(Family::LinkMode::Packets);
    const int bySlot = int(Family::ListReading::Slots), entries = int(Family::ListReading::Entries),
              none = int(Family::ListReading::None);
    const int varnel = int(Family::Plotter::Varnel), kostra = int(Family::Plotter::Kostra),
              pelion = int(Family::Plotter::Pelion);
    const int instrument = int(Family::Zoom::Instrument), screen = int(Family::Zoom::Screen);
    // A frame is one byte longer than its block: 257 for 256 here, and 385 for 384 on Varnel-2.
    QTest::newRow("Varnel ver.3") << 0 << 256 << 256 << frames << 257 << bySlot << false << 9600 << varnel
                                  << instrument << 0;
    QTest::newRow("Varnel ver.4") << 1 << 256 << 256 << frames << 257 << bySlot << false << 9600 << varnel
                                  << instrument << 0;
    // readBytes is one more than the last byte used: 318 + 1 = 319 here, and 137 + 1 = 138 for the
    // Kostra types. The block may go on after that.
    QTest::newRow("Varnel-2: its name at 281..318") << 2 << 319 << 384 << frames << 385 << bySlot << false << 9600
                                                    << varnel << instrument << 0;
    // The frame length is 0 because this link works with packets. The samples begin at 512,
    // directly behind the block.
    QTest::newRow("Kostra: the second at 137") << 3 << 138 << 512 << packets << 0 << entries << true << 56000
                                               << kostra << screen << 512;
    QTest::newRow("Kostra-2") << 4 << 138 << 512 << packets << 0 << entries << true << 56000 << kostra << screen
                              << 512;
    // There is no record layout, so both sizes are 0, yet the samples still have an offset of 512.
    QTest::newRow("Pelion: trace files only") << 5 << 0 << 0 << int(Family::LinkMode::Files) << 0 << none << false
                                              << 0 << pelion << screen << 512;
    QTest::newRow("unknown below") << -1 << 0 << 0 << -1 << 0 << none << false << 0 << -1 << -1 << 0;
    QTest::newRow("unknown above") << Family::DeviceTypeCount << 0 << 0 << -1 << 0 << none << false << 0 << -1 << -1 << 0;
}

void TestFamilyTables::typeDescriptions()
{
    QFETCH(int, type);
    QFETCH(int, readBytes);
    const std::optional<Family::LinkMode> link = Family::LinkModeOf(type);
    QTEST(link ? int(*link) : -1, "link");
    QTEST(Family::FrameLength(type), "frameLength");
    // Files and a missing link both count as no serial link. An empty optional equals neither of
    // the two modes, so it needs no test of its own.
    QCOMPARE(Family::HasSerialLink(type), link == Family::LinkMode::Frames || link == Family::LinkMode::Packets);
    QTEST(int(Family::ListReadingOf(type)), "list");
    QTEST(Family::HasKuTable(type), "kuTable");
    QTEST(Family::LineRateOf(type), "lineRate");
    const std::optional<Family::Plotter> plotter = Family::PlotterOf(type);
    QTEST(plotter ? int(*plotter) : -1, "plotter");
    const std::optional<Family::Zoom> zoom = Family::ZoomOf(type);
    QTEST(zoom ? int(*zoom) : -1, "zoom");
    QTEST(Family::SampleOffset(type), "sampleOffset");
    const Family::RecordLayout *layout = Family::LayoutOf(type);
    // A readBytes of 0 stands for a type without a layout. The return below keeps such rows from
    // dereferencing a null pointer.
    QCOMPARE(layout != nullptr, readBytes > 0);
    if (!layout)
        return;
    QCOMPARE(layout->readBytes(), readBytes);
    QTEST(layout->blockBytes, "blockBytes");
    QVERIFY(fieldsApart(*layout));
}

// The list entry and the velocity-factor entry, with the bytes the readers take.
void TestFamilyTables::entryLayouts()
{
    QVERIFY(fieldsApart(Family::ListEntryLayout()));
    QCOMPARE(Family::ListEntryLayout().blockBytes, 54);
    // The fields end one byte before the block does. That last byte belongs to no field but still
    // counts in the distance from one entry to the next.
    QCOMPARE(Family::ListEntryLayout().readBytes(), 53);
    QVERIFY(fieldsApart(Family::KuEntryLayout()));
    QCOMPARE(Family::KuEntryLayout().blockBytes, 20);
    QCOMPARE(Family::KuEntryLayout().readBytes(), 20);
}

// A field's number goes in least significant byte first and comes out whole; two
// decimal digits where the field keeps them.
void TestFamilyTables::packedDecimal()
{
    QByteArray record(8, '\0');
    const Family::RecordField three{Family::Field::Start, 1, 3, Family::Coding::Unsigned};
    // The field covers bytes 1 to 3, so 0x12345678 goes in as 78 56 34. The top byte 0x12 does not
    // fit and is dropped, and the bytes around the field stay 00.
    Family::PutRaw(record, three, 0x12345678);
    QCOMPARE(record.toHex(), QByteArray("0078563400000000"));
    QCOMPARE(Family::RawValue(record, three), 0x345678u);
    const Family::RecordLayout &varnel2 = *Family::LayoutOf(2);
    QByteArray block(varnel2.blockBytes, '\0');
    // In packed decimal each half byte is one digit, so 59 is stored as 0x59. Read as a plain
    // binary number that would be 89.
    Family::PutNumber(block, varnel2, Family::Field::Second, 59);
    QCOMPARE(quint8(block.at(varnel2.at(Family::Field::Second).offset)), quint8(0x59));
    QCOMPARE(Family::FromPackedDecimal(0x59), std::optional<int>(59));
    // A half byte of A is 10 and no decimal digit. In either position it gives no value, instead
    // of a number such as 60 for 0x5A or 100 for 0xA0.
    QCOMPARE(Family::FromPackedDecimal(0x5A), std::nullopt);
    QCOMPARE(Family::FromPackedDecimal(0xA0), std::nullopt);
}

// This macro creates no application object, which is enough for calls to plain functions. A test
// that needs widgets or an event loop would need another main macro.
QTEST_APPLESS_MAIN(TestFamilyTables)
#include "tst_familytables.moc"
