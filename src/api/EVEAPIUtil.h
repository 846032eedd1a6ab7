#pragma once
// Small text and time helpers for EVE API data.
//
// EVE times are UTC texts "yyyy-mm-dd hh:nn:ss"; the program keeps local date-times
// (QDateTime in local time, honouring TZ) wherever it shows them or compares them with the
// local clock.

#include <QDateTime>
#include <QString>

// Rebuilds a text that contains "\x" escapes (backslash, x, two hex digits) as the
// characters of those codes in the Windows-1252 code page; other text comes back unchanged.
// An escape without two hex digits is kept as it is.
QString DecodeHexEscapes(const QString& text);

// The same moment in the computer's local time zone (daylight saving included).
QDateTime UTCTime2VBTimeLocal(const QDateTime& utc);
// An EVE time text as local date-time; the zero date for empty or unreadable text.
QDateTime TQTime2SystemTime(const QString& eveTime);
// Parses "yyyy-mm-dd hh:nn:ss" (or a date alone) as a wall-clock time in the given spec;
// invalid for anything else.
QDateTime ParseEVETime(const QString& text, Qt::TimeSpec spec);
