/*
 * Builds sample memories for the five device types and keeps memories in a JSON file.
 * SampleMemories() fills a map from VarnelRecord(), KostraRecord() and KuEntry(), which write
 * fixed offsets into pre-filled arrays; traces are computed from a seed, so repeated runs give the
 * same samples. In the file, an object named types maps a device type to its records, keyed by
 * bank, with the bytes in Base64. SaveMemory() replaces the whole file, UpdateMemory() exchanges
 * the entry of one type, and LoadMemory() reads one type back. A failed load or write throws
 * std::runtime_error.
 */
#include "InstrumentMemory.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QtMath>

#include <stdexcept>

namespace {

// 384 or 256 bytes of image and one for the sum.
int frameLength(int deviceType)
{
    return deviceType == 2 ? 385 : 257;
}

quint8 checksum(const QByteArray &bytes, int count)
{
    quint8 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

// Low byte first: 1596 is 063C hex and goes in as 3C 06.
void put16(QByteArray &b, int at, int value)
{
    b[at] = char(value & 0xFF);
    b[at + 1] = char((value >> 8) & 0xFF);
}

quint8 bcd(int value)
{
    return quint8(((value / 10) << 4) | (value % 10));
}

// Without a converter for the code page the text falls back to Latin-1, which has no Cyrillic
// letters. Callers cut the result to their field in bytes.
QByteArray encoded(const QString &text, const char *codePage)
{
    QStringEncoder encoder(codePage);
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();
}

// A trace as the instruments record it: the launch pulse, a few decaying
// reflections (a coupling, an open end) and a little noise, as signed bytes.
QByteArray traceSamples(int count, int seed)
{
    QByteArray s(count, '\0');
    // A xorshift generator that starts at 0 stays there, so the seed is added to a large start
    // value; the same seed repeats the same noise.
    quint32 noise = 2463534242u + quint32(seed) * 7919u;
    // Seed 1 puts the reflections at 0.33 and 0.69 of the length, samples 33 and 69 of 100; an odd
    // seed turns the first one downward.
    const double echo1 = 0.28 + 0.05 * (seed % 4);
    const double echo2 = 0.62 + 0.07 * (seed % 3);
    for (int i = 0; i < count; ++i) {
        const double x = double(i) / count;
        double v = 110.0 * qExp(-x * 60.0);
        v += 45.0 * qExp(-qPow((x - echo1) * 90.0, 2)) * (seed % 2 ? -1 : 1);
        v += 70.0 * qExp(-qPow((x - echo2) * 70.0, 2));
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        v += double(int(noise % 7) - 3);
        s[i] = char(qBound(-128, int(v), 127));
    }
    return s;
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

QByteArray EmptyVarnelSlot(int deviceType)
{
    // The last byte is FF too and not a sum: 256 bytes of FF would add up to 00.
    return QByteArray(frameLength(deviceType), char(0xFF));
}

QByteArray VarnelRecord(int deviceType, int seed, int scaleCode, const QString &name)
{
    const bool v2 = deviceType == 2;
    const int n = frameLength(deviceType);
    QByteArray r(n, '\0');
    const QByteArray samples = traceSamples(v2 ? 250 : 100, seed);
    r.replace(0, samples.size(), samples);
    const int p = v2 ? 20 : 0; // the Varnel-2 parameter block sits 20 bytes further on
    const int day = 3 + seed, month = 1 + seed % 12, year = 9 + seed % 10;
    // The date sits at 246 + 20 here, in BCD, and the name takes at most 37 bytes from 281; the
    // other types store the date as plain binary and ignore the name.
    if (v2) {
        r[256] = char(bcd(15 + seed));
        r[257] = char(bcd(7 * seed % 60));
        r[258] = char(bcd(9 + seed % 12));
        r[266] = char(bcd(day));
        r[267] = char(bcd(month));
        r[268] = char(bcd(year));
        const QByteArray oem = encoded(name, "IBM866").left(37);
        r.replace(281, oem.size(), oem);
    } else {
        r[246] = char(day);
        r[247] = char(month);
        r[248] = char(year);
    }
    // Averaging: ver.3 leaves the byte 0; ver.4 and Varnel-2 store a power of two.
    r[239 + p] = char(deviceType == 0 ? 0 : 1 << (seed % 8));
    put16(r, 242 + p, seed % 5);          // pulse code
    r[245 + p] = char(4 * (2 + seed % 4)); // line matching × 4
    r[249 + p] = char(120 + 10 * seed);    // gain
    r[250 + p] = char(scaleCode);
    r[251 + p] = char(seed % 2 ? 2 : 0);   // magnifier on for every other trace
    r[252 + p] = char(seed % 3 ? 100 : 94); // velocity code: 1,500 or 1,596
    // Three bytes, low one first: seed 3 gives 3000, stored as B8 0B 00.
    const int start = seed % 2 ? 1000 * seed : 0;
    r[253 + p] = char(start & 0xFF);
    r[254 + p] = char((start >> 8) & 0xFF);
    r[255 + p] = char((start >> 16) & 0xFF);
    // Must come last, as it sums the bytes set above.
    r[n - 1] = char(checksum(r, n - 1));
    return r;
}

QByteArray KostraRecord(int deviceType, int bank, int scaleIndex, const QString &name)
{
    // scaleIndex must be 0 to 9, as both tables have ten entries.
    static const int kostraScales[] = {60, 120, 240, 480, 960, 1920, 4800, 9600, 19200, 48000};
    static const int perMetre[] = {4, 4, 4, 4, 4, 4, 4, 4, 2, 1};
    const int scale = scaleIndex == 9 && deviceType == 4 ? 50400 : kostraScales[scaleIndex];
    QByteArray r(512, '\0');
    put16(r, 4, bank);
    // Instrument::listReply() reads this name and the bytes at 112 and 132 to 136, so the offsets
    // must stay in step.
    const QByteArray ansi = encoded(name, "windows-1251").left(13);
    r.replace(30, ansi.size(), ansi);
    r[111] = char(2 + bank % 6);   // pulse code
    r[112] = char(scaleIndex);
    r[115] = char(bank % 8);       // averaging code
    put16(r, 116, 40 + 5 * bank);  // gain
    put16(r, 120, 50 + bank);      // line matching
    put16(r, 122, bank % 2 ? 1596 : 150); // velocity factor: thousandths or hundredths
    r[132] = char(1 + bank % 28);
    r[133] = char(1 + bank % 12);
    r[134] = char(24);
    r[135] = char(8 + bank % 10);
    r[136] = char(5 * bank % 60);
    r[137] = char(17);
    // 512 bytes of header, then the samples: index 0 adds 60 * 4 = 240, index 9 on type 4 adds
    // 50400 * 1.
    return r + traceSamples(scale * perMetre[scaleIndex], bank);
}

QByteArray KuEntry(int number, const QString &name, int value)
{
    // Twenty bytes an entry, so a table is a plain run of them: the name in 2 to 13, the value in
    // 18 and 19.
    QByteArray e(20, '\0');
    e[0] = 2;
    e[1] = char(number);
    const QByteArray ansi = encoded(name, "windows-1251").left(12);
    e.replace(2, ansi.size(), ansi);
    put16(e, 18, value);
    return e;
}

std::map<int, InstrumentMemory> SampleMemories()
{
    const QString varnelNames[] = {QStringLiteral("Фидер 1, ТП-12"), QStringLiteral("Фидер 2, муфта"),
                                   QStringLiteral("Кабель связи"), QStringLiteral("Линия 7"),
                                   QStringLiteral("Ввод 0,4 кВ")};
    std::map<int, InstrumentMemory> memories;
    // Seeds start at 1 while slots start at 0. The scale code wraps at 8: type 1, slot 4 gives 9 %
    // 8 = 1.
    for (int type = 0; type <= 2; ++type)
        for (int slot = 0; slot < 5; ++slot)
            memories[type].records[slot] = VarnelRecord(type, slot + 1, (slot * 2 + type) % 8,
                                                        type == 2 ? varnelNames[slot] : QString());
    const std::pair<int, QString> kostra[] = {{0, QStringLiteral("Кабель 1")}, {2, QStringLiteral("Муфта Т-3")},
                                              {4, QStringLiteral("Фидер 12")}, {6, QStringLiteral("Линия 110")}};
    for (int type = 3; type <= 4; ++type) {
        InstrumentMemory &m = memories[type];
        int bank = 1;
        for (const auto &[scaleIndex, name] : kostra) {
            m.records[bank] = KostraRecord(type, bank, scaleIndex, name);
            ++bank;
        }
        // After the loop bank is 5, so type 4 gets a fifth record, with the longest scale.
        if (type == 4)
            m.records[bank] = KostraRecord(type, bank, 9, QStringLiteral("Магистраль"));
        m.kuTable = KuEntry(1, QStringLiteral("АСБ"), 1500) + KuEntry(2, QStringLiteral("ААШв"), 1596)
            + KuEntry(3, QStringLiteral("ТПП"), 1800) + KuEntry(4, QStringLiteral("ПВХ"), 2000);
    }
    return memories;
}
