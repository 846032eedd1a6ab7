#include "db/LogTable.h"

#include "db/Database.h"

namespace tv::db {

bool InsertLogEntry(Connection& con, const QDateTime& when, int eventId, const QString& text)
{
    Statement& s = con.cached(QStringLiteral("INSERT INTO tApplicationLog (LogDate, LogEvent, LogMsg) VALUES(?, ?, ?);"));
    if (!s.isValid())
        return false;
    s.bindAll(when, eventId, text);
    const bool ok = s.exec();
    s.reset();
    return ok;
}

QList<LogRow> ReadLogEntries(Connection& con, const QString& condition, bool withMessage)
{
    QList<LogRow> rows;
    QString sql = QStringLiteral("SELECT ID, LogDate, LogEvent%1 FROM tApplicationLog ")
                      .arg(withMessage ? QStringLiteral(", LogMsg") : QString());
    sql += condition + QStringLiteral(" ORDER BY ID, LogDate;");
    Statement s = con.prepare(sql);
    while (s.step())
        rows.append(LogRow{s.int64(0), s.dateTime(1), s.integer(2), withMessage ? s.text(3) : QString()});
    return rows;
}

bool DeleteAllLogEntries(Connection& con)
{
    return con.exec(QStringLiteral("DELETE FROM tApplicationLog;"));
}

std::optional<qint64> MaxLogID(Connection& con)
{
    return con.scalarInt(QStringLiteral("SELECT MAX(ID) AS MaxID FROM tApplicationLog;"));
}

} // namespace tv::db
