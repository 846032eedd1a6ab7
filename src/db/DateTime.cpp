#include "db/DateTime.h"

namespace tv {

QDateTime ZeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0));
}

bool IsZeroDate(const QDateTime& dt)
{
    return !dt.isValid() || dt == ZeroDate();
}

QString ToSqlText(const QDateTime& dt)
{
    return (dt.isValid() ? dt : ZeroDate()).toString(QLatin1StringView(SqlDateTimeFormat));
}

namespace {

int digits(const QChar* c, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u < u'0' || u > u'9')
            return -1;
        v = v * 10 + (u - u'0');
    }
    return v;
}

} // namespace

QDateTime FromSqlText(const QString& text)
{
    // Every stored date has this one form: read straight, without the general parser, which
    // asks the operating system for the time zone several times per value.
    const QChar* c = text.constData();
    if (text.size() == 19 && c[4] == u'-' && c[7] == u'-' && c[10] == u' ' && c[13] == u':' && c[16] == u':') {
        const int y = digits(c, 4), mo = digits(c + 5, 2), d = digits(c + 8, 2);
        const int h = digits(c + 11, 2), mi = digits(c + 14, 2), se = digits(c + 17, 2);
        if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && se >= 0) {
            const QDate date(y, mo, d);
            const QTime time(h, mi, se);
            if (!date.isValid() || !time.isValid())
                return QDateTime();
            const QDateTime dt(date, time);
            // A local time the clock skipped reads as the general parser reads it.
            if (dt.isValid() && dt.time() == time && dt.date() == date)
                return dt;
        }
    }
    QDateTime dt = QDateTime::fromString(text, QLatin1StringView(SqlDateTimeFormat));
    if (!dt.isValid() && text.size() == 10)
        dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

QDateTime LocalDayStart(const QDate& day)
{
    // startOfDay handles a skipped midnight, but of a midnight that happens twice it gives
    // the later one: step back while the moment before still belongs to the day.
    QDateTime start = day.startOfDay();
    for (int guard = 0; guard < 4 && start.isValid(); ++guard) {
        const QDateTime before = start.addSecs(-1);
        if (before.date() != day)
            break;
        start = before.addSecs(-QTime(0, 0).secsTo(before.time()));
    }
    return start;
}

} // namespace tv
