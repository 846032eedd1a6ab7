#pragma once
// SQL text helpers and catalogue operations shared by every record class.

#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tv::db {

// Trims, doubles single quotes and optionally wraps the text in single quotes. Every text
// value that is inlined into SQL goes through here.
QString SQLQuote(const QString& text, bool enclose = true);
// "yyyy-mm-dd hh:nn:ss", optionally as a quoted SQL literal.
QString SQLDateTime(const QDateTime& dt, bool enclose = true);
// The date alone as a quoted SQL literal 'yyyy-mm-dd' (compares with stored date-times).
QString SQLDate(const QDate& d);
// An amount as an SQL integer literal of 1/10000 ISK.
QString SQLMoney(Money m);
// A column or table name checked to be a plain identifier, in double quotes; empty if not.
QString SQLIdentifier(const QString& name);
// An ORDER BY clause with the direction of its first key turned round ("ORDER BY a, b DESC"
// -> "ORDER BY a DESC, b DESC"); the other keys keep theirs. Anything else comes back as it is.
QString ReverseFirstOrderKey(const QString& orderBy);
// True when the first key of an ORDER BY clause sorts descending.
bool FirstOrderKeyDescending(const QString& orderBy);

// Median of the non-null values of a column, 0 when there are none.
double DBMedian(const QString& table, const QString& column, Connection& con,
                const QString& extraCondition = QString());

// Catalogue look-ups on a database file; true also when the file cannot be opened (as
// the callers treat an unreadable catalogue as "nothing to do").
bool DBTableExists(const QString& dbFile, const QString& table);
bool DBColumnExists(const QString& dbFile, const QString& table, const QString& column);
bool TableExists(Connection& con, const QString& table);
bool ColumnExists(Connection& con, const QString& table, const QString& column);
// Adds a column "name type DEFAULT x" (definition text after the name).
bool AddColumn(Connection& con, const QString& table, const QString& column, const QString& definition);

// Refreshes the query planner's statistics (ANALYZE; a fraction of a second per 100,000 rows), so
// that filters use the most selective index. Run after imports and when none exist yet.
bool UpdateStatistics(Connection& con);
bool HasStatistics(Connection& con);
// Gathers the statistics of the table again once it has grown by a quarter since they were
// last gathered (or it has none): gathering reads every row, so doing it after each retrieval
// would cost in proportion to the whole history. Its rows are counted by the highest ID (ids
// are never reused; deleted rows only bring the refresh forward). True when gathered.
bool UpdateStatisticsIfGrown(Connection& con, const QString& table);

// A copy of one table's definition without its auto-increment column.
struct ColumnDef {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue; // SQL text of the default, empty when none
};
struct IndexDef {
    QString name;
    QStringList columns;
    bool unique = false;
};
struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
    bool isValid() const { return !name.isEmpty(); }
    // CREATE TABLE (and CREATE INDEX) statements for this definition.
    QString createSql() const;
};
TableDef DBCopyTableDef(Connection& con, const QString& table, bool withIndexes);

// Compacts the database file in place: VACUUM INTO a ".Tmp" file, the file becomes the
// ".Bak" backup, the temporary file takes its name; the backup is renamed back if that
// fails. The passwords of the old engine have no meaning here and are ignored.
// Returns 0 on success; otherwise a non-zero code with the reason in *error.
int DBCompact(const QString& file, const QString& password = QString(),
              const QString& newPassword = QString(), QString* error = nullptr);

} // namespace tv::db
