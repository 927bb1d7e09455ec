#pragma once
#include "OldTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>

// What the Access reading helper sends the program on its standard output: a run of
// frames, each a type byte, the payload's length (4 bytes, little-endian), the
// payload and a CRC-16 of all three. A run is whole only when it ends with End; the
// program takes nothing from a run that breaks off or holds a frame out of place.
//
// The order: Version, TableList, then for each table asked for either TableStart,
// its Rows and TableEnd, or NoTable; then End. Refused may stand in for any of them
// and is followed by End only.
namespace AccessFrames {

enum class Type : quint8 {
    Version = 'J',    // one byte: 3 or 4
    TableList = 'L',  // u32 count, then the user tables' names
    TableStart = 'T', // name, u32 declared row count, u32 column count, columns (name, u8 kind)
    Row = 'R',        // one value per column
    TableEnd = 'E',
    NoTable = 'M', // the name of a table asked for that the file lacks
    Refused = 'F', // u8 Refusal, then the name of the table concerned (may be empty)
    End = 'Z',
};

// What libmdb turned down without crashing.
enum class Refusal : quint8 { NotOpened = 1, NoCatalog = 2, NoColumns = 3 };

// The tag before each value of a row. A date is the Access date value as stored.
enum class Value : quint8 { Null = 0, Integer = 1, Number = 2, Date = 3, Text = 4, Bytes = 5 };

constexpr qsizetype HeaderSize = 5;
constexpr qsizetype TrailerSize = 2;
// A frame is at most one row; a long binary value of a record is a few kilobytes,
// libmdb hands texts and memos in at most 256 KB each.
constexpr quint32 MaxPayload = 64 * 1024 * 1024;

// What the helper may send by default: a base and so many bytes for each byte of the
// file (AccessReading).
constexpr qint64 DefaultOutputBase = qint64(64) << 20;
constexpr qint64 DefaultOutputPerFileByte = 16;

// The most columns a table of Access has.
constexpr int MaxColumns = 255;

// The most rows a file of that size can hold: each takes at least its two-byte
// entry in its page's row table and one byte of its own.
qint64 MaxRows(qint64 fileSize);

// One frame being built: the payload's parts in order, then `frame()`.
class Builder
{
public:
    explicit Builder(Type type);
    Builder &byte(quint8 value);
    Builder &u32(quint32 value);
    Builder &i64(qint64 value);
    Builder &f64(double value);
    // A u32 length, then the bytes.
    Builder &blob(QByteArrayView bytes);
    Builder &text(const QString &text) { return blob(text.toUtf8()); }
    QByteArray frame() const;

private:
    QByteArray m_bytes;
};

// What a whole run gave: the tables by their case-folded names.
struct Contents {
    int jetVersion = 0;
    QStringList tableNames;
    QHash<QString, std::shared_ptr<const MemoryTable>> tables;
    QStringList missing; // asked for, not in the file, case-folded
};

// Reads a run as it arrives, in pieces of any size. Once a fault is found it stays,
// and nothing more is read.
class Decoder
{
public:
    enum class Fault { None, Malformed, TooManyRows };

    // `fileSize` bounds the rows a table may have, `memoryBytes` what the tables'
    // values may take in memory once decoded (a null sent in one byte is kept in some
    // thirty).
    Decoder(qint64 fileSize, qint64 memoryBytes);

    void feed(QByteArrayView bytes);
    Fault fault() const { return m_fault; }
    // The End frame came, and nothing after it.
    bool complete() const { return m_fault == Fault::None && m_state == State::Ended; }
    // The refusal the run carried, with the table concerned.
    std::optional<Refusal> refusal() const { return m_refusal; }
    QString refusedTable() const { return m_refusedTable; }
    // The contents of a complete run.
    Contents take() { return std::move(m_contents); }

private:
    enum class State { Start, Versioned, Listed, InTable, Refused, Ended };
    bool frame(Type type, QByteArrayView payload);
    bool row(QByteArrayView payload);

    qint64 m_maxRows;
    qint64 m_memoryLeft;
    Fault m_fault = Fault::None;
    State m_state = State::Start;
    QByteArray m_pending;
    Contents m_contents;
    std::unique_ptr<MemoryTable> m_table;
    QString m_tableName;
    std::vector<MemoryTable::Kind> m_kinds;
    std::optional<Refusal> m_refusal;
    QString m_refusedTable;
};

} // namespace AccessFrames

// The date and time of an Access date value: days since 30.12.1899, the fraction
// the time of day (which counts forward from midnight also before 1899). Invalid
// for a value outside the years 100 to 9999 that Access keeps, or not a number.
QDateTime AccessDateTime(double value);
