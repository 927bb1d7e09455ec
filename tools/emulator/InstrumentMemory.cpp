#include "InstrumentMemory.h"
#include "FamilyTables.h"
#include "SyntheticTraces.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>

#include <algorithm>
#include <stdexcept>

namespace {

using Family::Field;
using Family::PutNumber;

// A Varnel block and its checksum.
int frameLength(int deviceType)
{
    return Family::LayoutOf(deviceType)->blockBytes + 1;
}

quint8 checksum(const QByteArray &bytes, int count)
{
    quint8 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

// Without a converter for the code page the text falls back to Latin-1, which has no Cyrillic
// letters. Callers cut the result to their field in bytes.
QByteArray encoded(const QString &text, const char *codePage)
{
    QStringEncoder encoder(codePage);
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();
}

// A trace as the instruments record it, as signed bytes: the launch pulse, a fault
// and the far end (an open) where SampleTraceReflections puts them, the trace flat
// after the far end, and a little noise. Each reflection is `pulseSamples` wide.
QByteArray traceSamples(int count, int seed, double pulseSamples)
{
    const SampleReflections places = SampleTraceReflections(count, seed);
    Synthetic::TraceRecipe recipe;
    recipe.sampleCount = count;
    recipe.pulseSamples = std::max(pulseSamples, 3.0);
    recipe.riseSamples = 1;
    recipe.launchAmplitude = 110;
    recipe.recoverySamples = 2;
    recipe.whiteSigma = 1;
    recipe.seed = 2463534242u + quint32(seed) * 7919u;
    recipe.reflections = {{double(places.fault), places.faultUp ? 0.41 : -0.41}, {double(places.farEnd), 0.64}};
    return Synthetic::Generate(recipe).samples;
}

QJsonObject toJson(const InstrumentMemory &m)
{
    QJsonObject records;
    for (const auto &[bank, bytes] : m.records)
        records.insert(QString::number(bank), QString::fromLatin1(bytes.toBase64()));
    QJsonObject o{{QStringLiteral("records"), records}};
    if (!m.kuTable.isEmpty())
        o.insert(QStringLiteral("kuTable"), QString::fromLatin1(m.kuTable.toBase64()));
    return o;
}

} // namespace

InstrumentMemory LoadMemory(const QString &path, int deviceType)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (!doc.isObject())
        throw std::runtime_error(path.toStdString() + " is not a memory file: " + error.errorString().toStdString());
    // A type missing from the file gives empty objects down the chain and so an empty memory, not
    // an error.
    const QJsonObject type = doc.object().value(QStringLiteral("types")).toObject().value(QString::number(deviceType)).toObject();
    InstrumentMemory m;
    const QJsonObject records = type.value(QStringLiteral("records")).toObject();
    for (auto it = records.begin(); it != records.end(); ++it) {
        bool ok = false;
        const int bank = it.key().toInt(&ok);
        if (!ok)
            throw std::runtime_error(path.toStdString() + ": bank \"" + it.key().toStdString() + "\" is not a number");
        m.records[bank] = QByteArray::fromBase64(it.value().toString().toLatin1());
    }
    m.kuTable = QByteArray::fromBase64(type.value(QStringLiteral("kuTable")).toString().toLatin1());
    return m;
}

void SaveMemory(const QString &path, const std::map<int, InstrumentMemory> &memories)
{
    QJsonObject types;
    for (const auto &[type, memory] : memories)
        types.insert(QString::number(type), toJson(memory));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(QJsonDocument(QJsonObject{{QStringLiteral("types"), types}}).toJson()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

void UpdateMemory(const QString &path, int deviceType, const InstrumentMemory &memory)
{
    // The old content is read in full before the file is reopened, since Truncate empties it. A
    // file that cannot be opened for reading starts from an empty object.
    QJsonObject root;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly))
        root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject types = root.value(QStringLiteral("types")).toObject();
    types.insert(QString::number(deviceType), toJson(memory));
    root.insert(QStringLiteral("types"), types);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(QJsonDocument(root).toJson()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
}

SampleReflections SampleTraceReflections(int count, int seed)
{
    SampleReflections r;
    r.fault = int(count * (0.25 + 0.05 * (seed % 4)));
    r.faultUp = seed % 2 == 0;
    r.farEnd = int(count * (0.55 + 0.05 * (seed % 3)));
    return r;
}

QByteArray EmptyVarnelSlot(int deviceType)
{
    // The last byte is FF too and not a sum: 256 bytes of FF would add up to 00.
    return QByteArray(frameLength(deviceType), char(0xFF));
}

QByteArray VarnelRecord(int deviceType, int seed, int scaleCode, const QString &name)
{
    const Family::RecordLayout &layout = *Family::LayoutOf(deviceType);
    const int n = frameLength(deviceType);
    QByteArray r(n, '\0');
    // The pulse spans less than a sample at most of the Varnel ranges: three samples
    // keep it in view.
    const QByteArray samples = traceSamples(Family::PointsPerScreen(deviceType), seed, 3);
    r.replace(0, samples.size(), samples);
    if (layout.find(Field::Hour)) {
        PutNumber(r, layout, Field::Second, 15 + seed);
        PutNumber(r, layout, Field::Minute, 7 * seed % 60);
        PutNumber(r, layout, Field::Hour, 9 + seed % 12);
    }
    PutNumber(r, layout, Field::Day, 3 + seed);
    PutNumber(r, layout, Field::Month, 1 + seed % 12);
    PutNumber(r, layout, Field::Year, 9 + seed % 10);
    if (const Family::RecordField *field = layout.find(Field::Name)) {
        const QByteArray oem = encoded(name, "IBM866").left(field->size - 1);
        r.replace(field->offset, oem.size(), oem);
    }
    // Averaging: ver.3 leaves the byte 0; ver.4 and Varnel-2 store a power of two.
    PutNumber(r, layout, Field::Averaging, Family::RecordsAcquisition(deviceType) ? 1 << (seed % 8) : 0);
    PutNumber(r, layout, Field::Pulse, seed % 5);
    PutNumber(r, layout, Field::Matching, 4 * (2 + seed % 4));
    PutNumber(r, layout, Field::Gain, 120 + 10 * seed);
    PutNumber(r, layout, Field::ScaleCode, scaleCode);
    PutNumber(r, layout, Field::Magnifier, seed % 2 ? 2 : 0);        // magnifier on for every other trace
    PutNumber(r, layout, Field::VelocityCode, seed % 3 ? 100 : 94); // velocity code: 1,500 or 1,596
    PutNumber(r, layout, Field::Start, seed % 2 ? 1000 * seed : 0);
    r[n - 1] = char(checksum(r, n - 1));
    return r;
}

QByteArray KostraRecord(int deviceType, int bank, int scaleIndex, const QString &name)
{
    const Family::RecordLayout &layout = *Family::LayoutOf(deviceType);
    QByteArray r(layout.blockBytes, '\0');
    PutNumber(r, layout, Field::Bank, bank);
    const Family::RecordField &nameField = layout.at(Field::Name);
    const QByteArray ansi = encoded(name, "windows-1251").left(nameField.size);
    r.replace(nameField.offset, ansi.size(), ansi);
    const int pulseCode = 2 + bank % 6;
    PutNumber(r, layout, Field::Pulse, pulseCode);
    PutNumber(r, layout, Field::ScaleCode, scaleIndex);
    PutNumber(r, layout, Field::Averaging, bank % 8);
    PutNumber(r, layout, Field::Gain, 40 + 5 * bank);
    PutNumber(r, layout, Field::Matching, 50 + bank);
    PutNumber(r, layout, Field::VelocityCode, bank % 2 ? 1596 : 150); // thousandths or hundredths
    PutNumber(r, layout, Field::Day, 1 + bank % 28);
    PutNumber(r, layout, Field::Month, 1 + bank % 12);
    PutNumber(r, layout, Field::Year, 24);
    PutNumber(r, layout, Field::Hour, 8 + bank % 10);
    PutNumber(r, layout, Field::Minute, 5 * bank % 60);
    PutNumber(r, layout, Field::Second, 17);
    // The pulse there and back, at 10 reference centimetres a nanosecond.
    const double pulseSamples = 10.0 * Family::PulseWidth(pulseCode) / Family::Spacing(deviceType, scaleIndex);
    return r + traceSamples(Family::StoredSamples(deviceType, scaleIndex), bank, pulseSamples);
}

QByteArray KuEntry(int number, const QString &name, int value)
{
    const Family::RecordLayout &layout = Family::KuEntryLayout();
    QByteArray e(layout.blockBytes, '\0');
    PutNumber(e, layout, Field::Marker, 2);
    PutNumber(e, layout, Field::Number, number);
    const Family::RecordField &nameField = layout.at(Field::Name);
    const QByteArray ansi = encoded(name, "windows-1251").left(nameField.size - 1);
    e.replace(nameField.offset, ansi.size(), ansi);
    PutNumber(e, layout, Field::Value, value);
    return e;
}

std::map<int, InstrumentMemory> SampleMemories()
{
    const QString varnelNames[] = {QStringLiteral("Фидер 1, ТП-12"), QStringLiteral("Фидер 2, муфта"),
                                   QStringLiteral("Кабель связи"), QStringLiteral("Линия 7"),
                                   QStringLiteral("Ввод 0,4 кВ")};
    const std::pair<int, QString> kostra[] = {{0, QStringLiteral("Кабель 1")}, {2, QStringLiteral("Муфта Т-3")},
                                              {4, QStringLiteral("Фидер 12")}, {6, QStringLiteral("Линия 110")}};
    std::map<int, InstrumentMemory> memories;
    for (int type = 0; type < Family::DeviceTypeCount; ++type) {
        switch (Family::LinkModeOf(type).value_or(Family::LinkMode::Files)) {
        case Family::LinkMode::Frames:
            // Only a layout with a name field keeps the name.
            for (int slot = 0; slot < 5; ++slot)
                memories[type].records[slot] = VarnelRecord(type, slot + 1, (slot * 2 + type) % 8, varnelNames[slot]);
            break;
        case Family::LinkMode::Packets: {
            InstrumentMemory &m = memories[type];
            int bank = 1;
            for (const auto &[scaleIndex, name] : kostra) {
                m.records[bank] = KostraRecord(type, bank, scaleIndex, name);
                ++bank;
            }
            // Kostra-2's last range is its own.
            if (type == Family::Kostra2V2)
                m.records[bank] = KostraRecord(type, bank, Family::KostraScaleCount - 1, QStringLiteral("Магистраль"));
            if (Family::HasKuTable(type))
                m.kuTable = KuEntry(1, QStringLiteral("АСБ"), 1500) + KuEntry(2, QStringLiteral("ААШв"), 1596)
                    + KuEntry(3, QStringLiteral("ТПП"), 1800) + KuEntry(4, QStringLiteral("ПВХ"), 2000);
            break;
        }
        case Family::LinkMode::Files:
            break;
        }
    }
    return memories;
}
