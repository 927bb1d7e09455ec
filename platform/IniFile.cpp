#include "IniFile.h"
#include "FileReplace.h"
#include "LegacyText.h"
#include "MessageText.h"
#include "SystemErrors.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// Shared by the const lookups and the writes; the containers may be const or not.
template <typename Sections>
auto sectionIn(Sections &sections, const QString &name)
{
    return std::find_if(sections.begin(), sections.end(),
                        [&name](const auto &section) { return sameName(section.name, name); });
}

template <typename Lines>
auto lineIn(Lines &lines, const QString &key)
{
    return std::find_if(lines.begin(), lines.end(), [&key](const auto &line) {
        return !line.key.isEmpty() && sameName(line.key, key);
    });
}

// The key of a key=value line, or empty; a key is taken from a damaged line too,
// so that a write of that key replaces the line.
QString keyOf(const QString &text, const QString &trimmed)
{
    if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return QString();
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0 || eq > IniFile::kKeyLimit)
        return QString();
    return text.left(eq).trimmed();
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    // Lines before the first header live in a section without a name.
    m_sections.append(Section());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing file reads as an empty one
    QByteArray bytes = file.read(kFileLimit + 1);
    if (bytes.size() > kFileLimit) {
        bytes.truncate(bytes.lastIndexOf('\n', kFileLimit - 1) + 1); // whole lines only
        m_damaged = true;
        m_damage << QStringLiteral("Файл «%1» больше %2 МБ (%3 байт) и прочитан как повреждённый: "
                                   "прочитано только его начало.")
                        .arg(m_path, QString::number(kFileLimit >> 20), QString::number(file.size()));
    }
    // A file that is not valid UTF-8 is read as 1251 (and written back in UTF-8 by the next save).
    QString content = DecodeUtf8Or1251(bytes);
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    QStringList lines = content.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast(); // the final line break does not start another line

    for (int number = 0; number < lines.size(); ++number) {
        QString &text = lines[number];
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.size() > kLineLimit) {
            Line line{text, keyOf(text, text.left(kKeyLimit + 1).trimmed()), {}, true};
            if (++m_damagedLines <= kDamageShown)
                m_damage << damageText(number + 1, line.key, text);
            m_damaged = true;
            m_sections.last().lines.append(line);
            continue;
        }
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // "[]" names nothing; kept as a plain line so saving writes it back as it was.
            if (!name.isEmpty()) {
                m_sections.append(Section{name, {}});
                continue;
            }
        }
        Line line{text, keyOf(text, trimmed), {}};
        if (!line.key.isEmpty())
            line.value = text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
        // Anything else (comments, blanks, junk) is carried along untouched.
        m_sections.last().lines.append(line);
    }
}

QString IniFile::damageText(int number, const QString &key, const QString &text) const
{
    const QString line = QString::number(number);
    const QString limit = QString::number(kLineLimit);
    const QString start = MessageText::Shortened(text);
    if (key.isEmpty())
        return QStringLiteral("В файле «%1» строка %2 длиннее %3 знаков и прочитана как повреждённая: «%4»; она пропущена.")
            .arg(m_path, line, limit, start);
    return QStringLiteral("В файле «%1» строка %2 (ключ «%3») длиннее %4 знаков и прочитана как повреждённая: «%5»; "
                          "для этого ключа взято значение по умолчанию.")
        .arg(m_path, line, MessageText::Shortened(key), limit, start);
}

QStringList IniFile::damage() const
{
    if (!m_damaged)
        return {};
    QStringList sentences = m_damage;
    if (m_damagedLines > kDamageShown)
        sentences << QStringLiteral("… и ещё повреждённых строк: %1.").arg(m_damagedLines - kDamageShown);
    sentences << QStringLiteral("При записи настроек повреждённое будет удалено из файла, а файл, каким он был, "
                                "сохранён рядом как «%1».")
                     .arg(copyPath());
    return sentences;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto s = sectionIn(m_sections, name);
    return s == m_sections.end() ? nullptr : &*s;
}

const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto line = lineIn(s->lines, key);
    return line == s->lines.end() || line->damaged ? nullptr : &*line;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = findLine(section, key);
    return line ? line->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key, QString()).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString value = readString(section, key, QString());
    if (value == QLatin1String("1") || sameName(value, QStringLiteral("True")))
        return true;
    if (value == QLatin1String("0") || sameName(value, QStringLiteral("False")))
        return false;
    return defaultValue;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections) {
        if (section.name.isEmpty())
            continue;
        if (!names.contains(section.name, Qt::CaseInsensitive))
            names.append(section.name);
    }
    return names;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString name = key.trimmed();
    const QString stored = value.trimmed(); // what a later read of the file would give
    auto s = sectionIn(m_sections, section);
    if (s == m_sections.end()) {
        m_sections.append(Section{section, {}});
        s = m_sections.end() - 1;
    }
    const auto found = lineIn(s->lines, name);
    if (found != s->lines.end()) {
        // Keep the key as spelled in the file.
        found->value = stored;
        found->text = found->key + QLatin1Char('=') + stored;
        found->damaged = false;
    } else {
        // After the last non-blank line, so the blank lines that part sections stay last.
        auto at = s->lines.end();
        while (at != s->lines.begin() && isBlank((at - 1)->text))
            --at;
        s->lines.insert(at, Line{name + QLatin1Char('=') + stored, name, stored});
    }
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString &section, const QVector<QPair<QString, QString>> &values)
{
    const QVector<Section> before = m_sections;
    for (const auto &[key, value] : values)
        setValue(section, key, value);
    try {
        save();
    } catch (...) {
        m_sections = before; // reads keep giving what the file holds
        throw;
    }
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The file as it stands, beside it, before a save leaves part of it out; a copy an
// earlier start made is replaced only by a copy of a file that is damaged again.
void IniFile::keepCopy() const
{
    QFile::remove(copyPath());
    if (!QFile::copy(m_path, copyPath()))
        throw std::runtime_error(QStringLiteral("Не удалось сохранить копию повреждённого файла «%1» как «%2»; "
                                                "файл оставлен без изменений.")
                                     .arg(m_path, copyPath())
                                     .toStdString());
}

void IniFile::save() const
{
    QByteArray data;
    for (const Section &section : m_sections) {
        if (!section.name.isEmpty())
            data += '[' + section.name.toUtf8() + "]\n";
        for (const Line &line : section.lines) {
            if (!line.damaged)
                data += line.text.toUtf8() + '\n';
        }
    }
    if (m_damaged)
        keepCopy();
    const int error = ReplaceFile(m_path, data);
    if (error != 0)
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл «%1»: %2; прежний файл оставлен без изменений.\nПодробности: %3")
                .arg(m_path, SystemErrors::Reason(error), SystemErrors::SystemText(error))
                .toStdString());
    m_damaged = false;
}
