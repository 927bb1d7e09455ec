#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// Builds a dBASE IV table with memo: a .dbf of version 0x8B and a .dbt whose blocks
// start with the dBASE IV block header (FF FF 08 00, then the length with the
// header). Values are the field's bytes as stored; a memo field's value is the memo
// itself, written into the .dbt, and the field gets its block number.
class DbaseIvFixture
{
public:
    struct Field {
        QString name;
        char type;
        int length;
        int decimals = 0;
    };

    DbaseIvFixture(std::vector<Field> fields, quint8 language, int blockSize = 512);
    void addRow(const QList<QByteArray> &values, bool deleted = false);

    QByteArray dbf() const;
    const QByteArray &dbt() const { return m_dbt; }
    // Writes both files; false when one cannot be written.
    bool write(const QString &dbfPath, const QString &dbtPath) const;

private:
    std::vector<Field> m_fields;
    quint8 m_language;
    int m_blockSize;
    QList<QByteArray> m_records;
    QByteArray m_dbt;
};
