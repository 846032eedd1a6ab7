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

QDateTime FromSqlText(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text, QLatin1StringView(SqlDateTimeFormat));
    if (!dt.isValid() && text.size() == 10)
        dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}

} // namespace tv
