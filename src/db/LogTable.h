#pragma once
// The rows of the database log tApplicationLog.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tv::db {

class Connection;

struct LogRow {
    qint64 ID = 0;
    QDateTime LogDate;
    int LogEvent = 0;
    QString LogMsg;
};

bool InsertLogEntry(Connection& con, const QDateTime& when, int eventId, const QString& text);
// condition: a WHERE clause written by the program, or empty.
QList<LogRow> ReadLogEntries(Connection& con, const QString& condition, bool withMessage);
bool DeleteAllLogEntries(Connection& con);
std::optional<qint64> MaxLogID(Connection& con);

} // namespace tv::db
