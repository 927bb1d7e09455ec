/*
 * Holds both ends of the byte stream that carries Access tables: Builder composes a frame and
 * Decoder turns frames back into tables. A frame is a type byte, a little-endian 32-bit payload
 * length, the payload and a 16-bit checksum of all before it. Decoder::feed() gathers bytes, cuts
 * out whole frames and hands them to frame(), which expects the version, the table list, then
 * tables or missing names, then the end; row() fills the open table. Reader parses the payloads,
 * and the first fault stops the decoding for good.
 */
#include "AccessFrames.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Days from 30.12.1899 to 1.1.100 and to 1.1.10000.
constexpr double kFirstAccessDay = -657434.0;
constexpr double kPastLastAccessDay = 2958466.0;

// The most values a table reserves room for before its rows come (32 MB).
constexpr quint32 kMostValuesReserved = 1 << 20;
// What a text or byte array takes on the heap besides its characters: the shared
// header and the allocator's own.
constexpr qint64 kHeapBlock = 32;

// Builder and Decoder both go through here, so the two ends cannot drift apart.
quint16 checksum(QByteArrayView bytes)
{
    return qChecksum(bytes);
}

// Reads a payload's parts in order; a part that runs past the end, or bytes left
// over at the end, make the whole payload bad.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    // Frames are accepted on this, not on ok(), so surplus bytes count as damage.
    bool done() const { return m_ok && m_at == m_bytes.size(); }
    qsizetype left() const { return m_bytes.size() - m_at; }

    // take() moves m_at first, so the value lies just behind it. A failed read gives 0, which lets
    // callers read several fields and test once at the end.
    quint8 byte() { return take(1) ? quint8(m_bytes[m_at - 1]) : 0; }
    quint32 u32() { return take(4) ? qFromLittleEndian<quint32>(m_bytes.data() + m_at - 4) : 0; }
    qint64 i64() { return take(8) ? qFromLittleEndian<qint64>(m_bytes.data() + m_at - 8) : 0; }
    double f64()
    {
        const quint64 bits = quint64(i64());
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The view points into the payload and is valid only as long as that is.
    QByteArrayView blob()
    {
        const quint32 size = u32();
        // Compared in 64 bits before m_at moves, so a damaged length cannot carry it past the end.
        if (!m_ok || size > quint64(left())) {
            m_ok = false;
            return {};
        }
        m_at += size;
        return m_bytes.sliced(m_at - size, size);
    }
    QString text() { return QString::fromUtf8(blob()); }

private:
    bool take(qsizetype size)
    {
        // Failure sticks: after a part that did not fit, a shorter one must not succeed at a wrong
        // position.
        if (!m_ok || left() < size) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace

// The whole part counts days and the fraction is the time of day, counted forward even for
// negative values: 1.75 is 31.12.1899 18:00, and -1.25 is 29.12.1899 06:00.
QDateTime AccessDateTime(double value)
{
    if (!(value >= kFirstAccessDay && value < kPastLastAccessDay)) // also NaN
        return QDateTime();
    const double days = std::trunc(value);
    qint64 seconds = qint64(std::llround(std::fabs(value - days) * 86400.0));
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which addSecs() would wrap to
    // midnight of the same date.
    if (seconds >= 86400) {
        seconds -= 86400;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

namespace AccessFrames {

// Bounds the rows of one table, declared or received: a file of 300 bytes may give 100.
qint64 MaxRows(qint64 fileSize)
{
    return fileSize / 3;
}

// The four zero bytes hold the place of the payload length, which frame() fills in.
Builder::Builder(Type type)
{
    m_bytes.append(char(type));
    m_bytes.append(4, '\0');
}

Builder &Builder::byte(quint8 value)
{
    m_bytes.append(char(value));
    return *this;
}

Builder &Builder::u32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    m_bytes.append(bytes, 4);
    return *this;
}

Builder &Builder::i64(qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    m_bytes.append(bytes, 8);
    return *this;
}

Builder &Builder::f64(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return i64(qint64(bits));
}

Builder &Builder::blob(QByteArrayView bytes)
{
    u32(quint32(bytes.size()));
    m_bytes.append(bytes);
    return *this;
}

// Works on a copy, so the builder stays usable. The length goes in before the checksum, which
// covers the header: a payload of one byte gives length 1 and a frame of 8 bytes.
QByteArray Builder::frame() const
{
    QByteArray frame = m_bytes;
    qToLittleEndian(quint32(frame.size() - HeaderSize), frame.data() + 1);
    char sum[2];
    qToLittleEndian(checksum(frame), sum);
    frame.append(sum, 2);
    return frame;
}

// A table's rows are counted in an int.
Decoder::Decoder(qint64 fileSize, qint64 memoryBytes)
    : m_maxRows(qMin<qint64>(MaxRows(fileSize), std::numeric_limits<int>::max())), m_memoryLeft(memoryBytes)
{
}

// Pieces may be split anywhere; an unfinished frame waits in m_pending for the next call.
void Decoder::feed(QByteArrayView bytes)
{
    if (m_fault != Fault::None)
        return;
    m_pending.append(bytes);
    qsizetype at = 0;
    while (m_fault == Fault::None && m_pending.size() - at >= HeaderSize) {
        const char *head = m_pending.constData() + at;
        const quint32 length = qFromLittleEndian<quint32>(head + 1);
        // Judged from the header alone, so a damaged length is refused at once instead of waiting
        // for bytes that may never come.
        if (length > MaxPayload || m_state == State::Ended) {
            m_fault = Fault::Malformed;
            break;
        }
        const qsizetype whole = HeaderSize + qsizetype(length) + TrailerSize;
        if (m_pending.size() - at < whole)
            break;
        // A view into m_pending, which therefore must not change until the loop is over.
        const QByteArrayView framed(head, HeaderSize + length);
        // The checksum comes first, so frame() is not run on a payload that fails it.
        const bool good = qFromLittleEndian<quint16>(head + HeaderSize + length) == checksum(framed)
            && frame(Type(quint8(head[0])), framed.sliced(HeaderSize));
        // Keeps a TooManyRows that frame() or row() has already set.
        if (!good && m_fault == Fault::None)
            m_fault = Fault::Malformed;
        at += whole;
    }
    if (m_fault != Fault::None)
        m_pending.clear();
    else
        m_pending.remove(0, at);
}

// False means a malformed frame, unless m_fault already tells another reason. A state may be set
// before done() is tested, since a false result ends the decoding anyway.
bool Decoder::frame(Type type, QByteArrayView payload)
{
    Reader in(payload);
    // A refusal may come in any state but after another refusal or the end, even in the middle of
    // a table, whose rows are then dropped.
    if (type == Type::Refused) {
        if (m_state == State::Refused || m_state == State::Ended)
            return false;
        const quint8 why = in.byte();
        m_refusedTable = in.text();
        if (!in.done() || why < quint8(Refusal::NotOpened) || why > quint8(Refusal::NoColumns))
            return false;
        m_refusal = Refusal(why);
        m_table.reset();
        m_state = State::Refused;
        return true;
    }
    switch (m_state) {
    case State::Start:
        if (type != Type::Version)
            return false;
        m_contents.jetVersion = in.byte();
        m_state = State::Versioned;
        return in.done() && (m_contents.jetVersion == 3 || m_contents.jetVersion == 4);
    case State::Versioned: {
        if (type != Type::TableList)
            return false;
        const quint32 count = in.u32();
        // Each name takes at least its length.
        if (count > quint64(in.left()) / 4)
            return false;
        for (quint32 i = 0; i < count && in.ok(); ++i)
            m_contents.tableNames << in.text();
        m_state = State::Listed;
        return in.done();
    }
    case State::Listed:
        if (type == Type::End) {
            m_state = State::Ended;
            return in.done();
        }
        if (type == Type::NoTable) {
            m_contents.missing << in.text().toCaseFolded();
            return in.done();
        }
        if (type == Type::TableStart) {
            m_tableName = in.text();
            const quint32 declared = in.u32();
            const quint32 columns = in.u32();
            // A column takes at least 5 bytes, 4 for the name's length and 1 for its kind, so 50
            // bytes left allow at most 10 columns.
            if (!in.ok() || columns > quint32(MaxColumns) || columns > quint64(in.left()) / 5)
                return false;
            std::vector<MemoryTable::Column> kinds;
            for (quint32 i = 0; i < columns && in.ok(); ++i) {
                const QString name = in.text();
                const quint8 kind = in.byte();
                if (kind > quint8(MemoryTable::Kind::Other))
                    return false;
                kinds.push_back({name, MemoryTable::Kind(kind)});
            }
            if (!in.done())
                return false;
            // Tested only once the payload has proved well formed, so this fault means a count too
            // large and not a damaged frame.
            if (declared > m_maxRows) {
                m_fault = Fault::TooManyRows;
                return false;
            }
            // row() checks and prices each value by these kinds.
            m_kinds.clear();
            for (const MemoryTable::Column &c : kinds)
                m_kinds.push_back(c.kind);
            m_table = std::make_unique<MemoryTable>(kinds);
            // The declared count only spares the first regrowths: a damaged one must
            // not reserve what the rows never send.
            m_table->reserve(int(qMin<quint32>(declared, kMostValuesReserved / qMax<quint32>(columns, 1))));
            m_state = State::InTable;
            return true;
        }
        return false;
    case State::InTable:
        if (type == Type::Row)
            return row(payload);
        if (type == Type::TableEnd) {
            // Only here does a table enter the contents, so one cut off before its end never shows
            // there.
            m_contents.tables.insert(m_tableName.toCaseFolded(), std::shared_ptr<const MemoryTable>(std::move(m_table)));
            m_state = State::Listed;
            return in.done();
        }
        return false;
    case State::Refused:
        if (type != Type::End)
            return false;
        m_state = State::Ended;
        return in.done();
    case State::Ended:
        return false;
    }
    return false;
}

bool Decoder::row(QByteArrayView payload)
{
    // Counts the rows that really come, whatever number was declared.
    if (m_table->rowCount() >= m_maxRows) {
        m_fault = Fault::TooManyRows;
        return false;
    }
    Reader in(payload);
    QVariantList values;
    values.reserve(qsizetype(m_kinds.size()));
    // What the row takes in the table: a whole number and its null flag, or a
    // QVariant and what its text or bytes take on the heap.
    qint64 cost = 0;
    for (const MemoryTable::Kind kind : m_kinds) {
        const Value tag = Value(in.byte());
        // An Integer column takes whole numbers and nulls only; columns of other kinds take a
        // value of any known tag.
        if (kind == MemoryTable::Kind::Integer && tag != Value::Null && tag != Value::Integer)
            return false;
        // A value in an Integer column costs 9 bytes; the text "abc" costs a QVariant plus 32 + 2
        // * 3 = 38.
        cost += kind == MemoryTable::Kind::Integer ? qint64(sizeof(qint64) + 1) : qint64(sizeof(QVariant));
        switch (tag) {
        case Value::Null:
            values << QVariant();
            break;
        case Value::Integer:
            values << QVariant(in.i64());
            break;
        case Value::Number:
            values << QVariant(in.f64());
            break;
        case Value::Date:
            // A date out of range becomes an invalid QDateTime and does not spoil the row.
            values << QVariant(AccessDateTime(in.f64()));
            break;
        case Value::Text: {
            const QString text = in.text();
            cost += kHeapBlock + 2 * text.size();
            values << QVariant(text);
            break;
        }
        case Value::Bytes: {
            const QByteArrayView bytes = in.blob();
            cost += kHeapBlock + bytes.size();
            // Copied, because the view points into m_pending, which feed() cuts afterwards.
            values << QVariant(bytes.toByteArray());
            break;
        }
        default:
            return false;
        }
    }
    if (!in.done())
        return false;
    // One budget serves all tables of the decoder, and it is charged before the row is stored.
    // Running out is reported as TooManyRows as well.
    m_memoryLeft -= cost;
    if (m_memoryLeft < 0) {
        m_fault = Fault::TooManyRows;
        return false;
    }
    m_table->appendRow(values);
    return true;
}

} // namespace AccessFrames
