#pragma once
// Date-times are stored as text "yyyy-mm-dd hh:nn:ss" (compared as text in SQL).
// A missing date reads as the zero date 1899-12-30 00:00:00.

#include <QDateTime>
#include <QString>

namespace tv {

inline constexpr const char* SqlDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// The zero date of the stored data (what a Null date reads as).
QDateTime ZeroDate();
bool IsZeroDate(const QDateTime& dt);
// Text form used in the database; the zero date for an invalid date.
QString ToSqlText(const QDateTime& dt);
// Parses the stored form (also "yyyy-mm-dd" alone); invalid for anything else.
QDateTime FromSqlText(const QString& text);
// The first moment of a local calendar day: its midnight; the first local time after a
// midnight the clocks skip; the first of two midnights where the clocks go back to 00:00.
QDateTime LocalDayStart(const QDate& day);

} // namespace tv
