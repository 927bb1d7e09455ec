#pragma once
#include "OldTable.h"

#include <memory>

// A dBASE III or IV table (.dbf) with its memo file (.dbt), read-only. Field types
// C, N, F, D, L, M and I; memo texts in the dBASE III form (512-byte blocks ended by
// 0x1A) and the dBASE IV form (a block header with its length). Texts are in code
// page 1251 when the language byte names a Windows code page, else in 866. Records
// marked deleted are left out. Nothing is ever read outside the two files' bytes.
class DbfTable : public OldTable
{
public:
    // Throws OldDatabaseError for a file that is missing or not a dBASE table. An
    // empty `memoPath` reads every memo as empty.
    static std::unique_ptr<DbfTable> open(const QString &dbfPath, const QString &memoPath = QString());
    // The same from the files' contents.
    DbfTable(const QByteArray &dbf, const QByteArray &memo);

    QStringList columnNames() const override;
    int rowCount() const override { return int(m_records.size()); }
    std::optional<qint64> integer(int row, int column) const override;
    QString text(int row, int column) const override;
    std::optional<QDateTime> dateTime(int row, int column) const override;
    QByteArray bytes(int row, int column) const override;

    bool windowsCodePage() const { return m_windows; }

private:
    struct Field {
        QString name;
        char type = 'C';
        int offset = 0; // within the record, after the deletion mark
        int length = 0;
    };
    const Field &field(int column) const;
    QByteArrayView raw(int row, int column) const;
    QByteArrayView memo(QByteArrayView pointer) const;
    QString decode(QByteArrayView bytes) const;

    QByteArray m_dbf;
    QByteArray m_memo;
    std::vector<Field> m_fields;
    std::vector<quint32> m_records; // the file offsets of the rows that are not deleted
    bool m_dbase4 = false;
    int m_blockSize = 512;
    bool m_windows = false;
};
