/*
 * Keeps a configuration file as a list of lines, each holding its decoded text and, for lines read
 * from disk, the exact bytes read. Lookups scan for the first matching [section] header, then for
 * a key= line up to the next header. Writes replace or insert lines marked as new and set the
 * changed flag. Bytes emits the stored bytes of untouched lines and UTF-8 for new ones, each ended
 * with CRLF. Save writes nothing when nothing changed and the file already existed at the same
 * path.
 */
#include "core/IniFile.h"

#include "core/FileUtil.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
// The trimmed text between '[' and the first ']', e.g. "[ Proxy ] x" gives "Proxy".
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

bool isSectionLine(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.indexOf(u']') > 0;
}
} // namespace

// Each step is masked to 32 bits, so long numbers wrap instead of overflowing: "4294967295" gives
// 0xFFFFFFFF, which becomes -1; "0x1Fz" gives 31; "-12abc" gives -12; "abc" gives 0.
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
            // toInt returns 0 for a character that is not hex, so a 0 from anything but '0' ends
            // the digits.
            const int d = QStringView(t).mid(i, 1).toInt(nullptr, 16);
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

namespace {
QString decodeLine(const QByteArray& raw)
{
    // A fresh stateless decoder for each line, so one bad line does not make the others fall back
    // to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    return text;
}
} // namespace

bool cIniFile::Load(const QString& path)
{
    m_path = path;
    m_lines.clear();
    m_changed = false;
    QFile f(path);
    m_exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QList<QByteArray> raw = bytes.split('\n');
    // A final newline leaves an empty last piece; it is dropped so a save does not add an empty
    // line.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray& r = raw[i];
        // The CR is cut from the stored bytes too, and Bytes appends CRLF, so a file with LF
        // endings is saved with CRLF.
        if (r.endsWith('\r'))
            r.chop(1);
        QString text = decodeLine(r);
        // The byte-order mark is removed from the text only; the stored bytes keep it, so an
        // unchanged first line writes it back.
        if (i == 0 && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        m_lines.append({text, r, true});
    }
    return true;
}

QByteArray cIniFile::Bytes() const
{
    QByteArray out;
    for (const Line& l : m_lines)
        out += (l.fromFile ? l.raw : l.text.toUtf8()) + "\r\n";
    return out;
}

bool cIniFile::Save() const
{
    return Save(m_path);
}

bool cIniFile::Save(const QString& path) const
{
    // Saving to another path always writes.
    if (!m_changed && m_exists && path == m_path)
        return true;
    const QByteArray out = Bytes();
    QSaveFile f(path);
    // Unbuffered: a buffered QSaveFile flushes once at commit and takes a short write (a
    // full disk) for success, renaming a cut file over the good one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    qint64 written = 0;
    // write may store fewer bytes than asked, so the loop continues from where it stopped until
    // every byte is written.
    while (written < out.size()) {
        const qint64 n = f.write(out.constData() + written, out.size() - written);
        if (n <= 0 || f.error() != QFileDevice::NoError) {
            f.cancelWriting();
            return false;
        }
        written += n;
    }
    if (!f.commit())
        return false;
    // Permissions are set after commit, on the file that now holds the name.
    tv::MakeOwnerOnly(path);
    return true;
}

void cIniFile::setLine(int index, const QString& text)
{
    // Empty stored bytes and fromFile false make Bytes write this line as UTF-8 text.
    m_lines[index] = {text, QByteArray(), false};
    m_changed = true;
}

void cIniFile::insertLine(int index, const QString& text)
{
    m_lines.insert(index, {text, QByteArray(), false});
    m_changed = true;
}

int cIniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (isSectionLine(m_lines[i].text) && sectionName(m_lines[i].text).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int cIniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    // A section runs to the next header line or to the end of the file.
    while (i < m_lines.size() && !isSectionLine(m_lines[i].text))
        ++i;
    return i;
}

int cIniFile::findKey(int sectionLine, const QString& key) const
{
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const QString& l = m_lines[i].text;
        const qsizetype eq = l.indexOf(u'=');
        // Lines without '=', lines starting with '=', and ';' comment lines are never keys.
        if (eq <= 0 || l.trimmed().startsWith(u';'))
            continue;
        if (l.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool cIniFile::HasKey(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString cIniFile::valueOf(int line) const
{
    const QString& l = m_lines[line].text;
    QString v = l.mid(l.indexOf(u'=') + 1).trimmed();
    // A value in matching quotes is returned without them.
    if (v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString cIniFile::GetString(const QString& section, const QString& key, const QString& def) const
{
    const int line = findKey(findSection(section), key);
    return line >= 0 ? valueOf(line) : def;
}

int cIniFile::GetInt(const QString& section, const QString& key, int def) const
{
    const int line = findKey(findSection(section), key);
    if (line < 0)
        return def;
    // A present key with non-numeric text gives 0, not def; only an absent key gives def.
    return ParseProfileInt(GetString(section, key));
}

bool cIniFile::GetFlag(const QString& section, const QString& key, bool def) const
{
    const int v = GetInt(section, key, def ? 1 : 0);
    // Only the low byte counts: 256 reads as false, while -1 and 1 read as true.
    return (std::abs(qint64(v)) & 0xFF) != 0;
}

void cIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would start new keys; keep a value on its line.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    int sec = findSection(section);
    if (sec < 0) {
        // A blank line separates the new section from a last line that has text.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            insertLine(int(m_lines.size()), QString());
        insertLine(int(m_lines.size()), u'[' + section + u']');
        sec = int(m_lines.size()) - 1;
    }
    const int line = findKey(sec, key);
    if (line >= 0) {
        // The same value stays as it is written (quotes, blanks, its bytes).
        if (valueOf(line) == clean.trimmed() && clean == clean.trimmed())
            return;
        const QString& l = m_lines[line].text;
        // The key keeps its spelling from the file; blanks around '=' are dropped.
        setLine(line, l.left(l.indexOf(u'=')).trimmed() + u'=' + clean);
        return;
    }
    // After the section's last non-empty line.
    int insertAt = sectionEnd(sec);
    // Steps back over trailing blank lines, so the new key goes before the gap that separates the
    // next section.
    while (insertAt - 1 > sec && m_lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    insertLine(insertAt, key + u'=' + clean);
}
