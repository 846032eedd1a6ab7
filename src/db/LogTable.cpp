/*
 * Writes, reads, clears and measures the application log table through a Connection, and wraps
 * those calls in the store the program's log writes through. LogTableStore keeps a borrowed
 * connection pointer and a fallback data source. Write inserts straight into an open connection.
 * While a transaction is open it queues the entry and sets an idle hook that flushes the queue
 * later. While the connection is closed it opens a temporary connection to the data source. Queued
 * entries are flushed before each direct write, on Retarget and in the destructor, so they land
 * ahead of newer entries.
 */
#include "db/LogTable.h"

#include "db/Database.h"

#include <utility>

namespace tv::db {

bool InsertLogEntry(Connection& con, const QDateTime& when, int eventId, const QString& text)
{
    // The statement is owned by the connection's cache and reused by every call, so it is reset
    // after exec whatever exec returned.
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
    // The message column is selected only when asked for, so column 3 exists only in that case,
    // matching the read below.
    QString sql = QStringLiteral("SELECT ID, LogDate, LogEvent%1 FROM tApplicationLog ")
                      .arg(withMessage ? QStringLiteral(", LogMsg") : QString());
    // condition is pasted as SQL text between the table name and the ORDER BY clause.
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

LogTableStore::LogTableStore(Connection* connection, const QString& dataSource)
    : m_con(connection)
    , m_dataSource(dataSource)
{
}

LogTableStore::~LogTableStore()
{
    flushPending();
    if (m_con)
        m_con->setIdleHook(nullptr);
}

void LogTableStore::Retarget(Connection* connection, const QString& dataSource)
{
    flushPending();
    // Only a different, old connection loses its hook; retargeting to the same connection keeps
    // the hook that a queued write set.
    if (m_con && m_con != connection)
        m_con->setIdleHook(nullptr);
    m_con = connection;
    m_dataSource = dataSource;
}

void LogTableStore::insert(Connection& con, const QDateTime& when, int eventId, const QString& text)
{
    // Database errors of the log itself are not reported; keep the caller's error list.
    const QStringList before = con.errors();
    InsertLogEntry(con, when, eventId, text);
    con.clearErrors();
    for (const QString& e : before)
        con.addError(e);
}

void LogTableStore::flushPending()
{
    // Nothing is written inside a transaction, where a rollback would take the entries with it;
    // the idle hook calls back later.
    if (m_pending.isEmpty() || !m_con || !m_con->isOpen() || m_con->inTransaction())
        return;
    // The queue is emptied before the inserts run, so an entry whose insert fails is dropped, not
    // queued again.
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending& p : pending)
        insert(*m_con, p.when, p.eventId, p.text);
}

void LogTableStore::Write(const QDateTime& when, int eventId, const QString& text)
{
    if (m_con && m_con->isOpen()) {
        if (m_con->inTransaction()) {
            m_pending.append({when, eventId, text});
            // The hook captures this, which is why the destructor and Retarget clear it from the
            // connection.
            m_con->setIdleHook([this] { flushPending(); });
            return;
        }
        flushPending();
        insert(*m_con, when, eventId, text);
        return;
    }
    // A closed connection's own data source is preferred over the stored one; an empty source
    // drops the entry.
    const QString source = m_con ? m_con->dataSource() : m_dataSource;
    if (source.isEmpty())
        return;
    // A connection is opened just for this entry; if it cannot be opened the entry is dropped.
    Connection temp;
    if (temp.open(source))
        insert(temp, when, eventId, text);
}

QList<cLogEntry> LogTableStore::Read(const QString& condition, bool withMessage)
{
    if (!m_con || !m_con->isOpen())
        return {};
    return ReadLogEntries(*m_con, condition, withMessage);
}

bool LogTableStore::Clear()
{
    return m_con && DeleteAllLogEntries(*m_con);
}

std::optional<qint64> LogTableStore::MaxID()
{
    if (!m_con)
        return std::nullopt;
    return MaxLogID(*m_con);
}

void SetLogDatabase(cAppLog& log, Connection* connection, const QString& dataSource)
{
    // An existing LogTableStore is retargeted rather than replaced, so its queued entries survive.
    if (auto* store = dynamic_cast<LogTableStore*>(log.Store())) {
        store->Retarget(connection, dataSource);
        return;
    }
    log.SetStore(std::make_unique<LogTableStore>(connection, dataSource));
}

} // namespace tv::db
