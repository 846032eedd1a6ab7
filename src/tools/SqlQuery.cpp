/*
 * Lists the main database's tables and their columns, describes a column's declared type as an ADO
 * data type, and prepares a single statement typed by the user. ColumnTypeText parses the declared
 * type text through adoTypeOf and reports precision and scale for numeric types. PrepareUserQuery
 * compiles the text with SQLite and refuses an empty query, more than one statement, or
 * transaction control. It then marks whether running the statement may change data and hands the
 * prepared statement back inside the UserQuery.
 */
#include "tools/SqlQuery.h"

#include "core/AppLog.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace tv::tools {

using tv::db::Connection;
using tv::db::Statement;

QStringList CatalogueTables(Connection& con)
{
    QStringList out;
    // The ESCAPE makes "_" literal, so only SQLite's internal sqlite_ tables are excluded.
    // Ordering by rowid keeps the order of the schema table.
    Statement s = con.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid;"));
    while (s.step())
        out.append(s.text(0));
    return out;
}

QList<CatalogueColumn> CatalogueColumns(Connection& con, const QString& table)
{
    QList<CatalogueColumn> out;
    // The table-valued form takes the name as a bound value.
    Statement s = con.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid;"));
    // A failed prepare yields an empty list.
    if (!s.isValid())
        return out;
    s.bind(1, table);
    while (s.step())
        out.append(CatalogueColumn{s.text(0), s.text(1)});
    return out;
}

namespace {

struct AdoType {
    const char* name;
    int precision; // -1: not a numeric type
    int scale;
};

// The declared types of SQLite columns as the ADO data types they stand for in this program's
// layout (INTEGER is its 32-bit integer, TEXT its short text, and so on).
AdoType adoTypeOf(const QString& declType, int* declPrecision, int* declScale)
{
    // Captures a base name of letters and spaces plus an optional (p) or (p,s). For example,
    // "decimal ( 10 , 2 )" gives DECIMAL, 10 and 2. A name with digits, such as "INT8", does not
    // match and is unknown.
    static const QRegularExpression re(QStringLiteral(R"(^\s*([A-Za-z ]+?)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = re.match(declType);
    *declPrecision = -1;
    *declScale = -1;
    if (!m.hasMatch())
        return {nullptr, -1, -1};
    // simplified collapses inner runs of spaces, so "double  precision" becomes "DOUBLE
    // PRECISION". That entry is not in the table, so the type is unknown.
    const QString base = m.captured(1).toUpper().simplified();
    if (!m.captured(2).isEmpty())
        *declPrecision = m.captured(2).toInt();
    if (!m.captured(3).isEmpty())
        *declScale = m.captured(3).toInt();
    struct Entry {
        const char* decl;
        AdoType type;
    };
    static const Entry table[] = {
        {"INTEGER", {"adInteger", 10, 0}},   {"INT", {"adInteger", 10, 0}},
        {"LONG", {"adInteger", 10, 0}},      {"SMALLINT", {"adSmallInt", 5, 0}},
        {"SHORT", {"adSmallInt", 5, 0}},     {"TINYINT", {"adUnsignedTinyInt", 3, 0}},
        {"BYTE", {"adUnsignedTinyInt", 3, 0}}, {"BIGINT", {"adBigInt", 19, 0}},
        {"REAL", {"adDouble", 15, 0}},       {"DOUBLE", {"adDouble", 15, 0}},
        {"FLOAT", {"adDouble", 15, 0}},      {"SINGLE", {"adSingle", 7, 0}},
        {"CURRENCY", {"adCurrency", 19, 4}}, {"MONEY", {"adCurrency", 19, 4}},
        {"NUMERIC", {"adNumeric", 18, 0}},   {"DECIMAL", {"adDecimal", 18, 0}},
        {"DATETIME", {"adDate", -1, -1}},    {"DATE", {"adDate", -1, -1}},
        {"TIMESTAMP", {"adDate", -1, -1}},   {"TEXT", {"adVarWChar", -1, -1}},
        {"VARCHAR", {"adVarWChar", -1, -1}}, {"NVARCHAR", {"adVarWChar", -1, -1}},
        {"CHAR", {"adWChar", -1, -1}},       {"NCHAR", {"adWChar", -1, -1}},
        {"MEMO", {"adLongVarWChar", -1, -1}}, {"LONGTEXT", {"adLongVarWChar", -1, -1}},
        {"CLOB", {"adLongVarWChar", -1, -1}}, {"BOOLEAN", {"adBoolean", -1, -1}},
        {"BIT", {"adBoolean", -1, -1}},      {"YESNO", {"adBoolean", -1, -1}},
        {"BLOB", {"adLongVarBinary", -1, -1}}, {"BINARY", {"adBinary", -1, -1}},
        {"VARBINARY", {"adVarBinary", -1, -1}}, {"GUID", {"adGUID", -1, -1}},
    };
    // Only an exact match counts; otherwise the name is null.
    for (const Entry& e : table)
        if (base == QLatin1String(e.decl))
            return e.type;
    return {nullptr, -1, -1};
}

// First keyword of a statement, after comments.
QString firstKeyword(const char* sql)
{
    static const QRegularExpression re(QStringLiteral(R"(^(?:\s+|--[^\n]*\n?|/\*.*?\*/)*([A-Za-z]+))"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(sql));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// The program's own refusals use error number 0.
UserQuery refused(int number, const QString& source, const QString& error)
{
    UserQuery q;
    q.errorNumber = number;
    q.errorSource = source;
    q.error = error;
    return q;
}

} // namespace

QString ColumnTypeText(const CatalogueColumn& column)
{
    int precision = -1, scale = -1;
    const AdoType t = adoTypeOf(column.declType, &precision, &scale);
    if (!t.name)
        return QStringLiteral("Column type: Other/Unknwon");
    QString out = QStringLiteral("Column type: ") + QLatin1String(t.name);
    if (t.precision >= 0) {
        // A declared NUMERIC(p,s) / DECIMAL(p,s) gives its own precision and scale.
        const int p = precision >= 0 ? precision : t.precision;
        const int s = precision >= 0 ? std::max(scale, 0) : t.scale;
        out += QStringLiteral(", Precision: %1, Numeric scale:%2").arg(p).arg(s);
    }
    return out;
}

UserQuery PrepareUserQuery(Connection& con, const QString& text)
{
    Trace("SqlQuery:PrepareUserQuery->", text);
    if (!con.handle())
        return refused(0, QStringLiteral("Tallyvane"), QStringLiteral("The database is not open."));
    const QByteArray u = text.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // The byte length is passed, and tail is left pointing just past the first statement.
    const int rc = sqlite3_prepare_v2(con.handle(), u.constData(), int(u.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        UserQuery q = refused(sqlite3_errcode(con.handle()), QStringLiteral("SQLite"), QString::fromUtf8(sqlite3_errmsg(con.handle())));
        sqlite3_finalize(stmt);
        return q;
    }
    // SQLITE_OK with no statement means the text held only whitespace or comments.
    if (!stmt)
        return refused(0, QStringLiteral("Tallyvane"), QStringLiteral("The query is empty."));
    // Whatever follows the first statement must be blank or a comment.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        // The tail is prepared only to test it. For example, "SELECT 1; -- note" passes, while
        // "SELECT 1; SELECT 2" is refused, and so is a tail that fails to prepare.
        const int rc2 = sqlite3_prepare_v2(con.handle(), tail, -1, &next, nullptr);
        const bool more = rc2 != SQLITE_OK || next != nullptr;
        sqlite3_finalize(next);
        if (more) {
            sqlite3_finalize(stmt);
            return refused(0, QStringLiteral("Tallyvane"),
                           QStringLiteral("The query holds more than one statement; run one statement at a time."));
        }
    }
    UserQuery q;
    // sqlite3_sql may begin with comments, which firstKeyword skips.
    q.kind = firstKeyword(sqlite3_sql(stmt));
    static const QStringList transactionWords{QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                              QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    if (transactionWords.contains(q.kind)) {
        sqlite3_finalize(stmt);
        return refused(0, QStringLiteral("Tallyvane"),
                       QStringLiteral("%1 cannot be run here: every statement of this window is a transaction of its own.").arg(q.kind));
    }
    // SQLite counts ATTACH, DETACH and pragmas as reading, but they change what the
    // program's connection sees or how it works.
    static const QStringList readWords{QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                       QStringLiteral("EXPLAIN")};
    q.changesData = sqlite3_stmt_readonly(stmt) == 0 || !readWords.contains(q.kind);
    // stmt is handed to the Statement and is not finalized here.
    q.statement = Statement(&con, stmt);
    return q;
}

} // namespace tv::tools
