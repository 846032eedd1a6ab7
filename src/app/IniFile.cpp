/*
 * Keeps the file in memory as its list of lines, so lines the program never reads are written back
 * unchanged. Every lookup scans from the top for the first matching section header and then for a
 * key up to the next header. WriteString edits that list in place or inserts into it, and Save
 * writes the whole list back with CRLF endings. Load sets the path that the one-argument Save
 * writes to.
 */
#include "app/IniFile.h"

#include "db/FileUtil.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {
// Gives the trimmed text between '[' and the first ']', so "[ Main ] x" gives "Main"; it gives an
// empty name when there is no ']'.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0)
            return t.mid(1, close - 1).trimmed();
    }
    return QString();
}

// A line like "[Main" without ']' is not a header, so it stays inside the section above it.
bool isSectionLine(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.indexOf(u']') > 0;
}
} // namespace

// Examples: "12abc" gives 12, "-0x10" gives -16, "0x1G" gives 1, and "x5" gives 0. Each step keeps
// v to 32 bits, so "4294967295" reads as -1 and "4294967297" as 1.
int ParseProfileInt(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        neg = t[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        i += 2;
        for (; i < t.size(); ++i) {
            const int d = QStringView(t).mid(i, 1).toInt(nullptr, 16);
            // toInt answers 0 for a character that is not a hex digit, so a 0 from anything but
            // '0' ends the number.
            if (!t[i].isLetterOrNumber() || (d == 0 && t[i] != u'0'))
                break;
            v = (v * 16 + d) & 0xFFFFFFFFLL;
        }
    } else {
        for (; i < t.size() && t[i].isDigit(); ++i)
            v = (v * 10 + t[i].digitValue()) & 0xFFFFFFFFLL;
    }
    const qint32 r = qint32(quint32(v));
    return neg ? -r : r;
}

bool cIniFile::Load(const QString& path)
{
    m_path = path;
    m_lines.clear();
    QFile f(path);
    // Set before opening, so a file that exists but cannot be read gives Exists() true, Load false
    // and no lines.
    m_exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(f.readAll());
    m_lines = text.split(u'\n');
    for (QString& l : m_lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // Drops the empty piece left after a final line break, so a load followed by a save adds no
    // blank line. "a\r\n" loads as ["a"].
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool cIniFile::Save() const
{
    return Save(m_path);
}

bool cIniFile::Save(const QString& path) const
{
    QSaveFile f(path);
    // Nothing replaces the old file until commit, so a failed or short write leaves it as it was.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray out;
    for (const QString& l : m_lines)
        out += l.toUtf8() + "\r\n";
    if (f.write(out) != out.size())
        return false;
    if (!f.commit())
        return false;
    tv::MakeOwnerOnly(path);
    return true;
}

// Only the first header with a matching name counts; keys under a repeated header are never found.
int cIniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (isSectionLine(m_lines[i]) && sectionName(m_lines[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int cIniFile::sectionEnd(int sectionLine) const
{
    // The last section runs to the end of the file.
    int i = sectionLine + 1;
    while (i < m_lines.size() && !isSectionLine(m_lines[i]))
        ++i;
    return i;
}

int cIniFile::findKey(int sectionLine, const QString& key) const
{
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const QString& l = m_lines[i];
        const qsizetype eq = l.indexOf(u'=');
        // Skips lines with no '=', a leading '=', or a leading ';'.
        if (eq <= 0 || l.trimmed().startsWith(u';'))
            continue;
        if (l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool cIniFile::HasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

bool cIniFile::HasKey(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString cIniFile::GetString(const QString& section, const QString& key, const QString& def) const
{
    const int line = findKey(findSection(section), key);
    QString v = def;
    if (line >= 0) {
        const QString& l = m_lines[line];
        // The value starts after the first '=', so "a=b=c" gives "b=c". The default is cut to
        // MaxStringLength as well.
        v = l.mid(l.indexOf(u'=') + 1).trimmed();
        // A value in matching quotes is returned without them.
        if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
            v = v.mid(1, v.size() - 2);
    }
    return v.left(MaxStringLength);
}

int cIniFile::GetInt(const QString& section, const QString& key, int def) const
{
    const int line = findKey(findSection(section), key);
    // A missing key gives def, but a present key with no digits gives 0.
    if (line < 0)
        return def;
    return ParseProfileInt(GetString(section, key));
}

bool cIniFile::GetFlag(const QString& section, const QString& key, bool def) const
{
    const int v = GetInt(section, key, def ? 1 : 0);
    // Only the low byte counts: 256 reads as false and -1 as true.
    return (std::abs(qint64(v)) & 0xFF) != 0;
}

void cIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would start new keys; keep a value on its line.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    int sec = findSection(section);
    if (sec < 0) {
        // A new section gets a blank line before it unless the file is empty or already ends
        // blank.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        sec = int(m_lines.size()) - 1;
    }
    const int line = findKey(sec, key);
    if (line >= 0) {
        const QString& l = m_lines[line];
        // Keeps the key's existing spelling and drops the old value and any text after it.
        m_lines[line] = l.left(l.indexOf(u'=')).trimmed() + u'=' + clean;
        return;
    }
    // After the section's last non-empty line.
    int insertAt = sectionEnd(sec);
    // Example: with "[A]" at 0, "a=1" at 1, a blank line at 2 and "[B]" at 3, the new key goes in
    // at 2, so the blank line stays before "[B]".
    while (insertAt - 1 > sec && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key + u'=' + clean);
}
