#pragma once
// Thin RAII layer over one SQLite connection: prepared statements with typed binding and
// reading, savepoint-based transactions, and an error collection that the record classes
// inspect after each operation (as the program logs database errors per operation).

#include "db/DateTime.h"
#include "db/Money.h"

#include <array>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tv::db {

class Connection;

// SQLite's primary result codes that callers tell apart.
inline constexpr int SqliteBusy = 5;
inline constexpr int SqliteLocked = 6;
inline constexpr int SqliteCorrupt = 11;
inline constexpr int SqliteNotADatabase = 26;

// One prepared statement. Placeholders are "?" and bound 1-based in order.
class Statement final
{
public:
    Statement() = default;
    Statement(Connection* con, sqlite3_stmt* stmt);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt* handle() const { return m_stmt; }

    Statement& bind(int index, int value);
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const char* value) { return bind(index, QString::fromUtf8(value)); }
    Statement& bind(int index, Money value);
    Statement& bind(int index, const QDateTime& value);
    // Bound as a BLOB.
    Statement& bind(int index, const QByteArray& value);
    Statement& bind(int index, bool value) { return bind(index, value ? 1 : 0); }
    Statement& bindNull(int index);
    // Binds all values in order starting at 1.
    template <typename... Args>
    Statement& bindAll(const Args&... args)
    {
        int i = 1;
        (bind(i++, args), ...);
        return *this;
    }

    // Advances to the next row; false at the end or on an error (see Connection::errors).
    bool step();
    // Runs to completion; false on an error.
    bool exec();
    // Ready to run again, every value unbound (Null).
    void reset();
    // Ready to run again with the values bound so far: for loops that bind every parameter
    // on each run, where unbinding them all would be wasted work.
    void rewind();
    bool failed() const { return m_failed; }

    int columnCount() const;
    QString columnName(int col) const;
    // Declared type of a result column ("CURRENCY", "DATETIME", ...), empty for expressions.
    QString columnDeclType(int col) const;
    // SQLite storage class of the current row's value (SQLITE_INTEGER ...).
    int columnType(int col) const;
    // Index of a result column by case-insensitive name; -1 when absent.
    int columnIndex(const QString& name) const;

    bool isNull(int col) const;
    qint64 int64(int col) const;
    int integer(int col) const { return int(int64(col)); }
    double real(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    // The column's UTF-8 bytes without a copy, valid until the next step (tight loops that
    // only compare or hash texts).
    std::string_view textView(int col) const;
    Money money(int col) const { return Money::fromUnits(int64(col)); }
    // Null or unreadable reads as the zero date.
    QDateTime dateTime(int col) const;

    // Reading by column name; Null reads as 0, empty text or the zero date.
    qint64 int64(const QString& name) const { return int64(columnIndex(name)); }
    int integer(const QString& name) const { return integer(columnIndex(name)); }
    double real(const QString& name) const { return real(columnIndex(name)); }
    QString text(const QString& name) const { return text(columnIndex(name)); }
    Money money(const QString& name) const { return money(columnIndex(name)); }
    QDateTime dateTime(const QString& name) const { return dateTime(columnIndex(name)); }
    bool isNull(const QString& name) const { return isNull(columnIndex(name)); }

    // The SQL text with bound values (for the log).
    QString expandedSql() const;
    QString sql() const;

private:
    void check(int rc);
    Connection* m_con = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
    mutable std::unique_ptr<QHash<QString, int>> m_names;
    // The UTF-8 text of each bound text parameter: SQLite reads it in place instead of copying
    // it, so it lives until the parameter is bound again or the statement ends.
    std::vector<QByteArray> m_texts;
};

// One SQLite database connection.
class Connection final
{
public:
    enum class OpenMode { ReadWrite, ReadWriteCreate, ReadOnly };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file; false (with errors()) when it is missing or empty (unless created),
    // not a database or locked. Registers the program's SQL functions. A file that may not
    // be written opens read-only (see isReadOnly) and keeps its journal mode.
    bool open(const QString& path, OpenMode mode = OpenMode::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString dataSource() const { return m_path; }
    sqlite3* handle() const { return m_db; }
    // True while a statement made through prepare() is still alive: closing then leaves the
    // file open until it ends.
    bool hasOpenStatements() const;
    // True when the open database cannot be written (a read-only file or mode).
    bool isReadOnly() const;
    // SQLite's primary result code of the last failed open; 0 after a successful one.
    int lastErrorCode() const { return m_lastErrorCode; }

    // Runs one or more statements without results.
    bool exec(const QString& sql);
    Statement prepare(const QString& sql);
    // A statement kept prepared for reuse, reset and unbound; valid until close().
    Statement& cached(const QString& sql);
    // First column of the first row, or nullopt (also on errors).
    std::optional<qint64> scalarInt(const QString& sql);
    std::optional<QString> scalarText(const QString& sql);

    qint64 lastInsertId() const;
    int changes() const;

    // The error collection of the connection, filled by failing calls.
    const QStringList& errors() const { return m_errors; }
    bool hasErrors() const { return !m_errors.isEmpty(); }
    void clearErrors() { m_errors.clear(); }
    void addError(const QString& e);
    // The first error since forgetFailure(), kept after the collection is logged and cleared
    // (a step that failed tells the user why: "database or disk is full").
    QString failure() const { return m_failure; }
    void forgetFailure() { m_failure.clear(); }
    // True when the database rolled back the open transaction on its own after an error (a
    // full disk, an I/O error): until the transaction ends, statements on this connection
    // are refused, so that nothing is written outside it.
    bool transactionLost() const { return m_transactionLost; }

    // Milliseconds to wait for a lock held by another process.
    void setBusyTimeout(int ms);
    // Most memory SQLite keeps for pages of this connection, in KiB (pages beyond it are read
    // from the file again); 32 MB when opened.
    void setCacheSizeKiB(int kib);
    int cacheSizeKiB();

    // True while a transaction is open on this connection.
    bool inTransaction() const;
    // Called once when the outermost transaction has ended (committed or rolled back); the
    // log uses it to write the entries it held back meanwhile.
    void setIdleHook(std::function<void()> hook) { m_idleHook = std::move(hook); }
    void runIdleHook();

private:
    friend class Statement;
    void registerFunctions();
    sqlite3* m_db = nullptr;
    QString m_path;
    QStringList m_errors;
    QString m_failure;
    int m_lastErrorCode = 0;
    friend class Transaction;
    int m_savepoints = 0; // Transactions open
    bool m_transactionLost = false;
    // Refuses a statement while the transaction is lost (with an error); true when refused.
    bool refuseWhileLost();
    QHash<QString, Statement*> m_cache;
    // The statements last asked for, by the text object they were asked with: an import asks
    // for a few statements per row with the same (static) texts, and hashing the whole SQL
    // on every call cost more than the lookup. The kept copy holds the text's buffer, so the
    // same buffer means the same text.
    struct RecentStatement {
        QString sql;
        Statement* statement = nullptr;
    };
    std::array<RecentStatement, 8> m_recent;
    size_t m_recentNext = 0;
    std::function<void()> m_idleHook;
};

// A transaction (a savepoint, so it nests) that rolls back unless committed.
class Transaction final
{
public:
    explicit Transaction(Connection& con);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    void end();
    Connection& m_con;
    QString m_name;
    bool m_active = false;
};

// The program's one connection, for code that works on "the" database (importers, the
// page cache, static lookups); null when no database is set up. The application installs
// where it comes from.
Connection* AppConnection();
using ConnectionSource = Connection* (*)();
void SetAppConnectionSource(ConnectionSource source);

// How a trace entry shows a statement: its SQL with the bound values only when the log is
// told to record values (found by the log through argument-dependent lookup).
QString tvTraceText(const Statement& s, bool withValues);

} // namespace tv::db
