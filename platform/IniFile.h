#pragma once
#include <QString>
#include <QStringList>
#include <QPair>
#include <QVector>

// An INI-style settings file in UTF-8 (one that is not valid UTF-8 is read as
// code page 1251). Reads come from the copy loaded at
// construction; every write rewrites the whole file at once, keeping every other
// key, section, comment and unparseable line in its order. Section and key
// names compare without regard to letter case, as the desktop INI files do;
// values are kept exactly.
//
// A line longer than kLineLimit is damage (no setting is that long): it is not read,
// so its key gives the default, and damage() says so. A file larger than kFileLimit
// is read up to the last whole line within it. The next save writes what was read,
// without the damaged lines, so the message does not return; the file as it was is
// first copied beside it (copyPath()), so that nothing of it is lost.
class IniFile
{
public:
    static constexpr int kLineLimit = 4096; // characters: a full path fits
    static constexpr int kKeyLimit = 256;
    static constexpr qint64 kFileLimit = 4 << 20; // bytes: hundreds of times a full registry
    static constexpr int kDamageShown = 3;        // sentences; the rest are counted

    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // "1"/"True" are true, "0"/"False" false (any case); anything else gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    // Russian sentences: one for an oversized file and for each of the first damaged
    // lines (the file, the line number, the key when one can be told, and the start
    // of the line), the count of the others, and where the next save keeps the file.
    QStringList damage() const;

    // Each write saves the file. When the file cannot be written in full (a full
    // disk, a read-only folder) the old file stays as it was, so do the values read
    // from this object, and std::runtime_error names the file.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    // Several keys of one section in one save: all of them are stored or none.
    void writeStrings(const QString &section, const QVector<QPair<QString, QString>> &values);

private:
    struct Line {
        QString text;    // the line as it stands in the file (comments, junk)
        QString key;     // empty unless the line is key=value
        QString value;
        bool damaged = false; // too long to be read: its key reads as missing
    };
    struct Section {
        QString name;    // empty for lines before the first section header
        QVector<Line> lines;
    };

    const Section *findSection(const QString &name) const;
    const Line *findLine(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void save() const;
    QString damageText(int number, const QString &key, const QString &text) const;
    QString copyPath() const { return m_path + QStringLiteral(".velmar-damaged"); }
    void keepCopy() const;

    QString m_path;
    QVector<Section> m_sections;
    QStringList m_damage;  // the first sentences
    int m_damagedLines = 0;
    mutable bool m_damaged = false; // the file on disk holds what the next save leaves out
};
