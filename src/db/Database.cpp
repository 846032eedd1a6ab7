/*
 * Wraps the SQLite C API in three cooperating types. A Statement owns one sqlite3_stmt and reports
 * every failing call to its Connection through check() and addError(). The Connection opens and
 * tunes the file and keeps prepared statements in a hash plus an 8-entry ring of recently
 * asked-for texts. A Transaction is a named savepoint counted on the Connection. When SQLite rolls
 * back on its own while savepoints are open, addError() marks the transaction lost and both exec
 * paths refuse to run until the outermost Transaction ends. That end then clears the flag and runs
 * the idle hook.
 */
#include "db/Database.h"

#include "db/SqlFunctions.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <sqlite3.h>

namespace tv::db {

namespace {
// Uses the byte count from SQLite rather than scanning for a terminator, so the whole column value
// is converted.
QString fromUtf8(const unsigned char* p, int n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(p), n);
}
} // namespace

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection* con, sqlite3_stmt* stmt)
    : m_con(con), m_stmt(stmt)
{
}

// A moved-from or invalid Statement holds null, so only the current owner finalizes.
Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// The text buffers move with the handle: SQLite reads bound texts in place, and moving the vector
// keeps the element buffers where they were.
Statement::Statement(Statement&& o) noexcept
    : m_con(o.m_con), m_stmt(o.m_stmt), m_failed(o.m_failed), m_names(std::move(o.m_names)), m_texts(std::move(o.m_texts))
{
    o.m_stmt = nullptr;
}

// Finalizes its own statement before taking the other one's, so assigning over a live Statement
// leaks nothing.
Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_con = o.m_con;
        m_stmt = o.m_stmt;
        m_failed = o.m_failed;
        m_names = std::move(o.m_names);
        m_texts = std::move(o.m_texts);
        o.m_stmt = nullptr;
    }
    return *this;
}

// SQLITE_ROW and SQLITE_DONE count as success here because step() and exec() pass them through
// this check. Any other code sets m_failed; a Statement without a connection only sets the flag.
void Statement::check(int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    m_failed = true;
    if (m_con)
        m_con->addError(QString::fromUtf8(sqlite3_errmsg(m_con->m_db)));
}

Statement& Statement::bind(int index, int value)
{
    if (m_stmt)
        check(sqlite3_bind_int(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, qint64 value)
{
    if (m_stmt)
        check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    if (m_stmt)
        check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

// Text is bound with SQLITE_STATIC, so SQLite keeps a pointer into m_texts[index-1] instead of
// copying. That buffer must stay untouched until the parameter is bound again or the statement
// ends.
Statement& Statement::bind(int index, const QString& value)
{
    if (!m_stmt)
        return *this;
    // An index out of range goes to bind_null so that SQLite itself reports the range error,
    // without growing m_texts.
    if (index < 1 || index > sqlite3_bind_parameter_count(m_stmt)) {
        check(sqlite3_bind_null(m_stmt, index)); // SQLite's own range error
        return *this;
    }
    // Grows to the parameter count once, on the first text bound beyond the current size.
    if (m_texts.size() < size_t(index))
        m_texts.resize(size_t(sqlite3_bind_parameter_count(m_stmt)));
    QByteArray& u = m_texts[size_t(index - 1)];
    // Most texts are ASCII: copied into the parameter's own buffer, which keeps its room from
    // run to run instead of a new allocation per value.
    const qsizetype n = value.size();
    const QChar* c = value.constData();
    qsizetype i = 0;
    // resize keeps the existing capacity, so a loop that rebinds the same parameter allocates
    // nothing. For "Jita", all 4 characters are below 0x80 and are copied as bytes.
    u.resize(n);
    if (n > 0) {
        char* out = u.data();
        for (; i < n && c[i].unicode() < 0x80; ++i)
            out[i] = char(c[i].unicode());
    }
    // For a text like "Å…" the loop stops at i=0, and the whole value is re-encoded, discarding
    // the partial copy.
    if (i < n)
        u = value.toUtf8();
    check(sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_STATIC));
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's array may go away at once.
    if (m_stmt)
        check(sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, Money value)
{
    // Money is stored as its integer units.
    return bind(index, value.units());
}

Statement& Statement::bind(int index, const QDateTime& value)
{
    // Goes through the text overload, so dates share its buffer reuse.
    return bind(index, ToSqlText(value));
}

Statement& Statement::bindNull(int index)
{
    if (m_stmt)
        check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

// After a failure every step returns false until reset() or rewind() clears m_failed. A lost
// transaction also marks the statement failed.
bool Statement::step()
{
    if (!m_stmt || m_failed)
        return false;
    if (m_con && m_con->refuseWhileLost()) {
        m_failed = true;
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    check(rc);
    return false;
}

bool Statement::exec()
{
    if (!m_stmt || m_failed)
        return false;
    if (m_con && m_con->refuseWhileLost()) {
        m_failed = true;
        return false;
    }
    int rc;
    // Rows are drained and discarded; only the final code is checked.
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    check(rc);
    return !m_failed;
}

// The m_texts buffers are kept after unbinding, so their room is reused on the next run.
void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_failed = false;
}

void Statement::rewind()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_failed = false;
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int col) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, col)) : QString();
}

QString Statement::columnDeclType(int col) const
{
    const char* t = m_stmt ? sqlite3_column_decltype(m_stmt, col) : nullptr;
    return t ? QString::fromUtf8(t).toUpper() : QString();
}

int Statement::columnType(int col) const
{
    return m_stmt ? sqlite3_column_type(m_stmt, col) : SQLITE_NULL;
}

// The name map is built lazily from the first prepared result shape. Walking from the last column
// to the first lets insert() overwrite, so with duplicate names the lowest index wins.
int Statement::columnIndex(const QString& name) const
{
    if (!m_stmt)
        return -1;
    if (!m_names) {
        m_names = std::make_unique<QHash<QString, int>>();
        const int n = sqlite3_column_count(m_stmt);
        for (int i = n - 1; i >= 0; --i)
            m_names->insert(QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toLower(), i);
    }
    return m_names->value(name.toLower(), -1);
}

bool Statement::isNull(int col) const
{
    return col < 0 || !m_stmt || sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

// A float is rounded rather than truncated: 2.5 reads as 3 and -2.5 as -3. sqlite3_column_int64
// alone would give 2.
qint64 Statement::int64(int col) const
{
    if (col < 0 || !m_stmt)
        return 0;
    if (sqlite3_column_type(m_stmt, col) == SQLITE_FLOAT)
        return qint64(std::llround(sqlite3_column_double(m_stmt, col)));
    return sqlite3_column_int64(m_stmt, col);
}

double Statement::real(int col) const
{
    return (col < 0 || !m_stmt) ? 0.0 : sqlite3_column_double(m_stmt, col);
}

// A Null column yields a null pointer and reads as an empty QString.
QString Statement::text(int col) const
{
    if (col < 0 || !m_stmt)
        return QString();
    const unsigned char* p = sqlite3_column_text(m_stmt, col);
    return p ? fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArray Statement::blob(int col) const
{
    if (col < 0 || !m_stmt)
        return QByteArray();
    const void* p = sqlite3_column_blob(m_stmt, col);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

std::string_view Statement::textView(int col) const
{
    if (col < 0 || !m_stmt)
        return {};
    const unsigned char* p = sqlite3_column_text(m_stmt, col);
    return p ? std::string_view(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(m_stmt, col)))
             : std::string_view();
}

// Both Null and text that FromSqlText cannot parse come back as ZeroDate().
QDateTime Statement::dateTime(int col) const
{
    if (isNull(col))
        return ZeroDate();
    QDateTime dt = FromSqlText(text(col));
    return dt.isValid() ? dt : ZeroDate();
}

QString Statement::expandedSql() const
{
    if (!m_stmt)
        return QString();
    // If SQLite cannot expand the statement the plain SQL is used. sqlite3_free accepts the null
    // pointer in that case.
    char* p = sqlite3_expanded_sql(m_stmt);
    QString s = p ? QString::fromUtf8(p) : sql();
    sqlite3_free(p);
    return s;
}

QString Statement::sql() const
{
    return m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

// The existence and size checks apply only when not creating, because SQLite would otherwise
// silently create or fill the file.
bool Connection::open(const QString& path, OpenMode mode)
{
    close();
    m_errors.clear();
    m_lastErrorCode = 0;
    if (mode != OpenMode::ReadWriteCreate) {
        const QFileInfo fi(path);
        if (!fi.isFile()) {
            m_lastErrorCode = SQLITE_CANTOPEN;
            addError(QStringLiteral("Database file not found: %1").arg(path));
            return false;
        }
        // SQLite takes an empty file for a new database and writes one into it.
        if (fi.size() == 0) {
            m_lastErrorCode = SQLITE_NOTADB;
            addError(QStringLiteral("The file is empty (0 bytes): %1").arg(path));
            return false;
        }
    }
    // A connection is used by one thread at a time: SQLite's own locking of every call would
    // only cost time (several per cent of an import).
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    // SQLite's memory statistics take a global lock around every allocation; nothing here
    // reads them. Possible only before SQLite initialises, so the first open settles it (a
    // later call is refused by SQLite and changes nothing).
    static const bool memStatusOff = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)memStatusOff;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Masks to the primary code; callers compare against primary codes such as SqliteBusy.
        m_lastErrorCode = rc & 0xFF;
        addError(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        // open_v2 can return a handle even on failure; it must be closed, and closing null does
        // nothing.
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    // Turning extended codes off keeps sqlite3_errcode at primary values.
    sqlite3_extended_result_codes(m_db, 0);
    setBusyTimeout(2000);
    // Reading the schema proves that the file is a database and not locked exclusively.
    if (!exec(QStringLiteral("SELECT count(*) FROM sqlite_master;"))) {
        // The errors and the code are captured before close() frees the handle, so the caller
        // still sees why opening failed.
        QStringList errs = m_errors;
        const int code = sqlite3_errcode(m_db) & 0xFF;
        close();
        m_errors = errs;
        m_lastErrorCode = code;
        return false;
    }
    // Room for the static tables (about 20 MB): random item and station lookups then stay in
    // memory instead of reading pages from the file on every call.
    setCacheSizeKiB(32768);
    if (!isReadOnly()) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
        // An import commits once per downloaded page and rewrites the same index pages in every
        // commit; copying them back into the database every 4 MB of log (the default) wrote the
        // hot pages and synced the file a hundred times per 100k rows. 32 MB between copies.
        exec(QStringLiteral("PRAGMA wal_autocheckpoint=8192;"));
        m_errors.clear();
    }
    registerFunctions();
    return true;
}

// Lists every statement SQLite still holds on this handle and ignores the ones owned by the cache.
bool Connection::hasOpenStatements() const
{
    if (!m_db)
        return false;
    // The statements kept by cached() end with the connection.
    QSet<sqlite3_stmt*> cached;
    for (const Statement* s : std::as_const(m_cache))
        cached.insert(s->handle());
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (!cached.contains(s))
            return true;
    return false;
}

bool Connection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

// Cached statements are finalized first and the ring is emptied so it keeps no dangling pointers.
// sqlite3_close_v2 defers the real close while prepared statements remain. Errors and the
// savepoint count are not cleared here.
void Connection::close()
{
    for (Statement* s : std::as_const(m_cache))
        delete s;
    m_cache.clear();
    m_recent = {};
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::setCacheSizeKiB(int kib)
{
    // A negative cache_size means KiB to SQLite: 32768 becomes -32768, which is 32 MiB.
    if (m_db && kib > 0)
        exec(QStringLiteral("PRAGMA cache_size=-%1;").arg(kib));
}

// A positive value counts pages. For example, 2000 pages of 4096 bytes gives 2000*4096/1024 = 8000
// KiB; a missing page size is taken as 4096.
int Connection::cacheSizeKiB()
{
    const auto n = scalarInt(QStringLiteral("PRAGMA cache_size;"));
    if (!n)
        return 0;
    // Negative: KiB; positive: pages.
    if (*n < 0)
        return int(-*n);
    const auto pageSize = scalarInt(QStringLiteral("PRAGMA page_size;"));
    return int(*n * pageSize.value_or(4096) / 1024);
}

void Connection::setBusyTimeout(int ms)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

// m_failure keeps only the first error. Open savepoints while SQLite reports autocommit means
// SQLite has already ended the transaction.
void Connection::addError(const QString& e)
{
    m_errors.append(e);
    if (m_failure.isEmpty())
        m_failure = e;
    // After some errors SQLite rolls the whole transaction back itself; the statements that
    // follow would each commit on their own.
    if (m_savepoints > 0 && !m_transactionLost && m_db && sqlite3_get_autocommit(m_db)) {
        m_transactionLost = true;
        m_errors.append(QStringLiteral("The database rolled back the open transaction after this error; nothing more is "
                                       "written until it ends."));
    }
}

bool Connection::refuseWhileLost()
{
    if (!m_transactionLost)
        return false;
    addError(QStringLiteral("Not run: the database rolled back the open transaction."));
    return true;
}

// sqlite3_exec runs every statement in the text; SQLite allocates the message and sqlite3_free
// releases it.
bool Connection::exec(const QString& sql)
{
    if (!m_db) {
        addError(QStringLiteral("The database connection is closed."));
        return false;
    }
    if (refuseWhileLost())
        return false;
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        addError(err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Only the first statement of the text is compiled. On failure an invalid Statement is returned,
// and all its calls are no-ops that return false, 0 or empty.
Statement Connection::prepare(const QString& sql)
{
    if (!m_db) {
        addError(QStringLiteral("The database connection is closed."));
        return Statement();
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        addError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_finalize(stmt);
        return Statement();
    }
    return Statement(this, stmt);
}

// The ring is checked first by buffer pointer and length, not by content. The kept copy shares the
// buffer, which cannot be freed and reused for another text while it is held. Next comes the
// content hash, then a fresh prepare.
Statement& Connection::cached(const QString& sql)
{
    for (const RecentStatement& r : m_recent) {
        if (r.statement && r.sql.constData() == sql.constData() && r.sql.size() == sql.size()) {
            r.statement->reset();
            return *r.statement;
        }
    }
    auto remember = [&](Statement* s) {
        m_recent[m_recentNext] = {sql, s};
        // Round-robin: a ninth distinct text overwrites the oldest entry; the statement itself
        // stays in m_cache.
        m_recentNext = (m_recentNext + 1) % m_recent.size();
    };
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        (*it)->reset();
        remember(*it);
        return **it;
    }
    auto* s = new Statement(prepare(sql));
    if (!s->isValid()) {
        // Failed statements are not kept, so a later call retries (e.g. after a schema change).
        static thread_local Statement invalid;
        delete s;
        invalid = Statement();
        return invalid;
    }
    m_cache.insert(sql, s);
    remember(s);
    return *s;
}

// Returns nullopt for a Null value, for no row, and for a statement that failed to prepare.
std::optional<qint64> Connection::scalarInt(const QString& sql)
{
    Statement s = prepare(sql);
    if (s.step() && !s.isNull(0))
        return s.int64(0);
    return std::nullopt;
}

std::optional<QString> Connection::scalarText(const QString& sql)
{
    Statement s = prepare(sql);
    if (s.step() && !s.isNull(0))
        return s.text(0);
    return std::nullopt;
}

bool Connection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

// The hook is moved out and cleared before it is called, so it runs once and may install a new
// hook without that one being erased.
void Connection::runIdleHook()
{
    if (m_idleHook && !inTransaction()) {
        auto hook = std::move(m_idleHook);
        m_idleHook = nullptr;
        hook();
    }
}

qint64 Connection::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

void Connection::registerFunctions()
{
    RegisterSqlFunctions(m_db);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& con)
    : m_con(con)
{
    // The counter gives names like tv_sp1 and tv_sp2, so nested savepoints release their own
    // level.
    static int counter = 0;
    m_name = QStringLiteral("tv_sp%1").arg(++counter);
    // Only a savepoint that was actually opened is counted. A failed one stays inactive, so commit
    // returns false and the destructor does nothing.
    m_active = m_con.exec(QStringLiteral("SAVEPOINT %1;").arg(m_name));
    if (m_active)
        ++m_con.m_savepoints;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

// If RELEASE fails, the savepoint is rolled back and released, so it is not left open. The result
// is whether RELEASE succeeded.
bool Transaction::commit()
{
    if (!m_active)
        return false;
    // exec would refuse anyway, so the counting is simply closed off.
    if (m_con.m_transactionLost) {
        // Nothing of it is left to commit.
        end();
        return false;
    }
    const bool released = m_con.exec(QStringLiteral("RELEASE SAVEPOINT %1;").arg(m_name));
    if (!released && !m_con.m_transactionLost)
        m_con.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1;").arg(m_name));
    end();
    return released;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    if (!m_con.m_transactionLost)
        m_con.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1;").arg(m_name));
    end();
}

// The count is clamped at 0. When the outermost level ends, the lost flag clears, and the hook
// runs only if SQLite also reports no open transaction.
void Transaction::end()
{
    m_active = false;
    // The last open transaction ends: the connection works normally again.
    if (--m_con.m_savepoints <= 0) {
        m_con.m_savepoints = 0;
        m_con.m_transactionLost = false;
    }
    m_con.runIdleHook();
}

namespace {
// Stays null until SetAppConnectionSource is called; AppConnection then returns null.
ConnectionSource g_connectionSource = nullptr;
} // namespace

Connection* AppConnection()
{
    return g_connectionSource ? g_connectionSource() : nullptr;
}

void SetAppConnectionSource(ConnectionSource source)
{
    g_connectionSource = source;
}

// Bound values are appended only when asked for and when the statement is valid.
QString tvTraceText(const Statement& s, bool withValues)
{
    QString text = QStringLiteral("Command\nVarType: 9");
    if (withValues && s.isValid())
        text += u'\n' + s.expandedSql();
    return text;
}

} // namespace tv::db
