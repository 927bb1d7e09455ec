#pragma once
#include <QByteArray>
#include <QtMath>

// Record images as an instrument sends them, for the tests and benchmarks of the
// transfer job. Samples are a damped wave with a reflection, so a drawn trace shows.
namespace RecordImages {

inline char sample(int i, int count)
{
    const double x = double(i) / count;
    const double wave = 100 * std::exp(-6 * x) * std::cos(40 * x);
    const double reflection = (x > 0.6 && x < 0.62) ? -60 : 0;
    return char(qBound(-128, int(wave + reflection), 127));
}

// Kostra or Kostra-2: a 512-byte header (the job reads its first 138 bytes), then
// `samples` samples; dated 5.3.9 10:7:3, raw velocity factor 150, named "Линия".
inline QByteArray Kostra(int bank, int scaleIndex, int samples)
{
    QByteArray b(512 + samples, '\0');
    b[4] = char(bank & 0xFF);
    b[5] = char(bank >> 8);
    b.replace(30, 5, QByteArray::fromHex("cbe8ede8ff"));
    b[111] = 3;
    b[112] = char(scaleIndex);
    b[115] = 2;
    b[116] = 40;
    b[120] = 2;
    b[122] = char(150);
    const char date[] = {5, 3, 9, 10, 7, 3};
    for (int i = 0; i < 6; ++i)
        b[132 + i] = date[i];
    for (int i = 0; i < samples; ++i)
        b[512 + i] = sample(i, samples);
    return b;
}

// Varnel (types 0, 1: 257 bytes, 100 samples) or Varnel-2 (type 2: 385 bytes, 250
// samples, named "Кабель 1" in the OEM page), dated 5.3.9.
inline QByteArray Varnel(int type, int scaleCode, int velocityCode)
{
    const bool v2 = type == 2;
    const int base = v2 ? 20 : 0;
    const int samples = v2 ? 250 : 100;
    QByteArray b(v2 ? 385 : 257, '\0');
    for (int i = 0; i < samples; ++i)
        b[i] = sample(i, samples);
    b[base + 239] = 4;
    b[base + 246] = 5;
    b[base + 247] = 3;
    b[base + 248] = 9;
    b[base + 249] = 100;
    b[base + 250] = char(scaleCode);
    b[base + 252] = char(velocityCode);
    if (v2)
        b.replace(281, 8, QByteArray::fromHex("8aa0a1a5abec2031"));
    return b;
}

} // namespace RecordImages
