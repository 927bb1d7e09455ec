#pragma once
// What the exchange tests build their command lists from and read them back with.
#include "CommandList.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace ExchangeTest {

// `size` bytes that differ from one `seed` to the next.
inline QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7) & 0xFF);
    return b;
}

// A command with `data` attached, or nothing when `data` is null.
inline void add(CommandList &list, const QString &command, const QByteArray &data = {})
{
    std::unique_ptr<dynamicArr> object;
    if (!data.isNull()) {
        object = std::make_unique<dynamicArr>();
        object->bytes = data;
    }
    list.append(command, std::move(object));
}

inline QByteArray bytesOf(const CommandList &list, int i)
{
    return list.object(i) ? list.object(i)->bytes : QByteArray();
}

// The instrument's acknowledgement of a packet.
inline const QByteArray ack = QByteArray::fromHex("01010100ff");

} // namespace ExchangeTest
