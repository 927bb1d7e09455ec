/*
 * Rows are encoded as they are added: addRow() turns the values into one fixed-width record and
 * appends memo texts to the .dbt image at once, so that the record can hold the memo's block
 * number. dbf() puts the header, built from the field list, in front of the collected records, and
 * write() saves both images. The two files belong together, since the records point into the .dbt
 * by block number.
 */
#include "DbaseIvFixture.h"

#include <QFile>
#include <QtEndian>

namespace {

// Overwrites bytes in place and does not grow the array: `at` and the byte after it must already
// exist.
void putLe16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

void putLe32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

bool save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// Block 0 of the .dbt is its header and starts with the number of the next free block, 1 while
// there are no memos.
DbaseIvFixture::DbaseIvFixture(std::vector<Field> fields, quint8 language, int blockSize)
    : m_fields(std::move(fields)), m_language(language), m_blockSize(blockSize), m_dbt(blockSize, '\0')
{
    putLe32(m_dbt, 0, 1);
    putLe32(m_dbt, 4, quint32(blockSize));
    putLe16(m_dbt, 20, quint16(blockSize));
}

// The first byte of a record is its deletion mark. Fields beyond the end of `values` are filled
// with blanks, and an empty memo gets a blank field and no block.
void DbaseIvFixture::addRow(const QList<QByteArray> &values, bool deleted)
{
    QByteArray record(1, deleted ? '*' : ' ');
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field &f = m_fields[i];
        QByteArray value = int(i) < values.size() ? values[int(i)] : QByteArray();
        if (f.type == 'M' && !value.isEmpty()) {
            // The image is kept at whole blocks, so its size gives the next free number: 512 bytes
            // at block size 512 make this block 1.
            const int block = int(m_dbt.size() / m_blockSize);
            QByteArray memo(8, '\0');
            memo[0] = char(0xFF);
            memo[1] = char(0xFF);
            memo[2] = 0x08;
            // The length counts the 8 header bytes: a memo of 5 bytes stores 13.
            putLe32(memo, 4, quint32(value.size() + 8));
            memo += value;
            // Pads to a whole block: 600 bytes of text make 608, so 416 zeros follow, up to 1024.
            // The outer remainder yields 0 when the memo already fills its blocks.
            memo.append((m_blockSize - memo.size() % m_blockSize) % m_blockSize, '\0');
            m_dbt += memo;
            putLe32(m_dbt, 0, quint32(m_dbt.size() / m_blockSize));
            value = QByteArray::number(block).rightJustified(f.length, ' ');
        }
        // Numbers stand to the right, everything else to the left, as dBASE writes them.
        value = value.left(f.length);
        record += (f.type == 'N' || f.type == 'F' || f.type == 'M') ? value.rightJustified(f.length, ' ')
                                                                     : value.leftJustified(f.length, ' ');
    }
    m_records << record;
}

QByteArray DbaseIvFixture::dbf() const
{
    // 32 bytes of table header, 32 for each field and one terminator: two fields give 97.
    const int headerLength = 32 + 32 * int(m_fields.size()) + 1;
    // Starts at 1 for the deletion mark that addRow() puts before the fields.
    int recordLength = 1;
    for (const Field &f : m_fields)
        recordLength += f.length;
    QByteArray header(headerLength, '\0');
    header[0] = char(0x8B);
    header[1] = 126;
    header[2] = 1;
    header[3] = 1;
    putLe32(header, 4, quint32(m_records.size()));
    putLe16(header, 8, quint16(headerLength));
    putLe16(header, 10, quint16(recordLength));
    header[29] = char(m_language);
    int at = 32;
    for (const Field &f : m_fields) {
        // The name has 11 bytes in the descriptor; cutting it at 10 keeps a closing zero.
        const QByteArray name = f.name.toLatin1().left(10);
        header.replace(at, name.size(), name);
        header[at + 11] = f.type;
        header[at + 16] = char(f.length);
        header[at + 17] = char(f.decimals);
        at += 32;
    }
    header[at] = '\r';
    QByteArray out = header;
    for (const QByteArray &r : m_records)
        out += r;
    out += '\x1A';
    return out;
}

bool DbaseIvFixture::write(const QString &dbfPath, const QString &dbtPath) const
{
    return save(dbfPath, dbf()) && save(dbtPath, m_dbt);
}
