#pragma once
// The rows of the database log tApplicationLog, and the store that lets the program's log
// (which knows no database) write them.

#include "core/AppLog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tv::db {

class Connection;

using LogRow = cLogEntry;

bool InsertLogEntry(Connection& con, const QDateTime& when, int eventId, const QString& text);
// condition: a WHERE clause written by the program, or empty.
QList<LogRow> ReadLogEntries(Connection& con, const QString& condition, bool withMessage);
bool DeleteAllLogEntries(Connection& con);
std::optional<qint64> MaxLogID(Connection& con);

// The log's database store: the open connection, or a file it opens briefly while the
// connection is closed. Entries written while a transaction is open on the connection are
// held back and written when it ends, so a rolled-back import keeps the log of what went
// wrong.
class LogTableStore final : public ILogStore
{
public:
    LogTableStore(Connection* connection, const QString& dataSource);
    ~LogTableStore() override;
    LogTableStore(const LogTableStore&) = delete;
    LogTableStore& operator=(const LogTableStore&) = delete;
    // Points the store elsewhere; held-back entries stay and go to the new target.
    void Retarget(Connection* connection, const QString& dataSource);

    void Write(const QDateTime& when, int eventId, const QString& text) override;
    QList<cLogEntry> Read(const QString& condition, bool withMessage) override;
    bool Clear() override;
    std::optional<qint64> MaxID() override;

private:
    void insert(Connection& con, const QDateTime& when, int eventId, const QString& text);
    void flushPending();
    struct Pending {
        QDateTime when;
        int eventId;
        QString text;
    };
    QList<Pending> m_pending;
    Connection* m_con = nullptr;
    QString m_dataSource; // used when the connection is closed
};

// Sends the log's database-mode entries to this connection (or, while it is closed, to the
// file at dataSource); a null connection and empty dataSource drop them.
void SetLogDatabase(cAppLog& log, Connection* connection, const QString& dataSource);

} // namespace tv::db
