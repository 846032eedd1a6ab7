/*
 * Turns EVE API text into program values: DecodeHexEscapes rebuilds "\x" escapes as Windows-1252
 * characters, and the time helpers read an EVE time text as UTC and return it in local time.
 * TQTime2SystemTime chains the others: ParseEVETime with UTC, then UTCTime2VBTimeLocal, falling
 * back to tv::ZeroDate on empty or unreadable text.
 */
#include "api/EVEAPIUtil.h"

#include "db/DateTime.h"

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; unassigned codes keep their value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Codes 0x80..0x9F are looked up at index code - 0x80, so 0x9F reads entry 31; every other code
// from 0x00 to 0xFF becomes the character of the same value.
QChar fromCp1252(int code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(Cp1252High[code - 0x80]);
    return QChar(char16_t(code));
}

} // namespace

QString DecodeHexEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("\\x")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // i + 3 < n asks for all four characters of an escape, so a cut-off "\x4" at the end is
        // copied as it is. Example "a\x41b": at i = 1, hi 4 and lo 1 give 65, and i moves to 4 so
        // the loop's ++i resumes at "b".
        if (text[i] == u'\\' && i + 3 < n && text[i + 1] == u'x') {
            const int hi = hexDigit(text[i + 2]);
            const int lo = hexDigit(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += fromCp1252(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QDateTime ParseEVETime(const QString& text, Qt::TimeSpec spec)
{
    const QString t = text.trimmed();
    QDate d;
    QTime tm(0, 0, 0);
    // 19 characters are ten of date, one separator and eight of time; 10 are a date alone at
    // midnight; any other length leaves d null and so ends invalid.
    if (t.size() == 19) {
        d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        tm = QTime::fromString(t.mid(11), QStringLiteral("HH:mm:ss"));
        if (t[10] != u' ' && t[10] != u'T')
            return QDateTime();
    } else if (t.size() == 10) {
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    }
    if (!d.isValid() || !tm.isValid())
        return QDateTime();
    return QDateTime(d, tm, spec);
}

QDateTime UTCTime2VBTimeLocal(const QDateTime& utc)
{
    if (!utc.isValid())
        return utc;
    // Take the wall-clock value as UTC whatever spec it came with.
    return QDateTime(utc.date(), utc.time(), Qt::UTC).toLocalTime();
}

QDateTime TQTime2SystemTime(const QString& eveTime)
{
    if (eveTime.trimmed().isEmpty())
        return tv::ZeroDate();
    const QDateTime utc = ParseEVETime(eveTime, Qt::UTC);
    if (!utc.isValid())
        return tv::ZeroDate();
    return UTCTime2VBTimeLocal(utc);
}
