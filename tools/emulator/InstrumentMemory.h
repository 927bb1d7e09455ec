#pragma once
#include <QByteArray>
#include <QString>

#include <map>

// What one instrument holds: its stored records by bank (slot) number and, for a
// Kostra instrument, its velocity-factor table image. Records are kept exactly in the
// form the instrument sends them: 257 bytes (Varnel ver.3, ver.4), 385 bytes
// (Varnel-2) or a 512-byte header followed by the samples (Kostra).
struct InstrumentMemory
{
    std::map<int, QByteArray> records;
    QByteArray kuTable;
};

// A memory file holds one memory per type read over the serial link, as JSON:
// {"types": {"3": {"records": {"1": "<base64>", ...}, "kuTable": "<base64>"}, ...}}.
// Throws std::runtime_error when the file cannot be read or written.
InstrumentMemory LoadMemory(const QString &path, int deviceType);
void SaveMemory(const QString &path, const std::map<int, InstrumentMemory> &memories);
// Replaces the memory of one device type in the file, keeping the others.
void UpdateMemory(const QString &path, int deviceType, const InstrumentMemory &memory);

// Realistic contents for every type: a few traces with a launch pulse, a fault and
// the far end at known places (SampleTraceReflections) and noise, Cyrillic names,
// and a velocity-factor table for the Kostra types.
std::map<int, InstrumentMemory> SampleMemories();

// Where the reflections of a sample trace of `count` samples begin, as sample
// indices from its first recorded sample: a fault, up (towards an open) for an even
// seed and down (towards a short) for an odd one, and the far end, an open, after
// which the trace stays flat. The seed is a Varnel record's slot + 1, a Kostra
// record's bank.
struct SampleReflections {
    int fault = 0;
    bool faultUp = true;
    int farEnd = 0;
};
SampleReflections SampleTraceReflections(int count, int seed);

// Record builders, also used by tests that need records of a given size.
QByteArray VarnelRecord(int deviceType, int seed, int scaleCode, const QString &name);
QByteArray KostraRecord(int deviceType, int bank, int scaleIndex, const QString &name);
// The 257- or 385-byte image of a slot that holds nothing.
QByteArray EmptyVarnelSlot(int deviceType);
// One 20-byte velocity-factor entry; `value` as the instrument keeps it (×1000).
QByteArray KuEntry(int number, const QString &name, int value);
