/*
 * SQL helpers over Connection: quoting of text, dates and money for statement text, an identifier
 * check, a median, catalogue queries, ORDER BY first-key flipping, statistics refresh, copying a
 * table definition and file compaction. A name that fails SQLIdentifier never enters statement
 * text; the caller gets an empty result, a false or an error on the connection. DBCompact writes a
 * vacuumed copy, swaps it in by renaming and keeps the previous file as the backup.
 */
#include "db/DBUtil.h"

#include "core/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace tv::db {

QString SQLQuote(const QString& text, bool enclose)
{
    // Trims before doubling single quotes, so " it's " enclosed gives 'it''s'.
    QString s = text.trimmed();
    s.replace(u'\'', QStringLiteral("''"));
    return enclose ? u'\'' + s + u'\'' : s;
}

QString SQLDateTime(const QDateTime& dt, bool enclose)
{
    const QString s = ToSqlText(dt);
    return enclose ? u'\'' + s + u'\'' : s;
}

QString SQLDate(const QDate& d)
{
    return u'\'' + d.toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

QString SQLMoney(Money m)
{
    // Writes the raw unit count of the Money value, not a decimal amount.
    return QString::number(m.units());
}

QString SQLIdentifier(const QString& name)
{
    // Only plain names pass; anything else yields an empty string, which callers treat as
    // rejection. Names that pass come back double-quoted, so keywords work too.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch())
        return QString();
    return u'"' + name + u'"';
}

double DBMedian(const QString& table, const QString& column, Connection& con, const QString& extraCondition)
{
    const QString t = SQLIdentifier(table);
    const QString c = SQLIdentifier(column);
    if (t.isEmpty() || c.isEmpty()) {
        con.addError(QStringLiteral("Invalid table or column name."));
        return 0;
    }
    QString where = QStringLiteral(" WHERE %1 IS NOT NULL").arg(c);
    if (!extraCondition.isEmpty())
        where += QStringLiteral(" AND ") + extraCondition;
    const auto count = con.scalarInt(QStringLiteral("SELECT COUNT(%1) AS RecCount FROM %2%3;").arg(c, t, where));
    // A failed count and an empty column both give 0.
    if (!count || *count == 0)
        return 0;
    const qint64 n = *count;
    // Read only the one or two middle values in ascending order.
    const qint64 offset = (n % 2 == 0) ? n / 2 - 1 : (n - 1) / 2;
    const qint64 take = (n % 2 == 0) ? 2 : 1;
    Statement s = con.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1 LIMIT %4 OFFSET %5;")
                                  .arg(c, t, where).arg(take).arg(offset));
    double sum = 0;
    qint64 got = 0;
    while (s.step()) {
        sum += s.real(0);
        ++got;
    }
    return got ? sum / double(got) : 0;
}

namespace {
template <typename F>
bool withCatalogue(const QString& dbFile, F&& f)
{
    Connection con;
    if (!con.open(dbFile, Connection::OpenMode::ReadOnly))
        return true;
    return f(con);
}
} // namespace

bool TableExists(Connection& con, const QString& table)
{
    // Views count as tables here, and the name is bound, so it needs no quoting.
    Statement s = con.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?;"));
    s.bind(1, table);
    return s.step();
}

bool ColumnExists(Connection& con, const QString& table, const QString& column)
{
    Statement s = con.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE;"));
    s.bindAll(table, column);
    return s.step();
}

namespace {
// Where the first key of "ORDER BY ..." starts and ends (the first comma outside brackets,
// or the end); false for a text that is no ORDER BY clause.
bool firstOrderKey(const QString& orderBy, qsizetype& begin, qsizetype& end)
{
    static const QString prefix = QStringLiteral("ORDER BY ");
    if (!orderBy.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    begin = prefix.size();
    // depth keeps commas inside calls such as COALESCE(a, b) from ending the first key.
    int depth = 0;
    for (end = begin; end < orderBy.size(); ++end) {
        const QChar c = orderBy.at(end);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if ((c == u',' || c == u';') && depth == 0)
            break;
    }
    return end > begin;
}
} // namespace

bool FirstOrderKeyDescending(const QString& orderBy)
{
    qsizetype b = 0, e = 0;
    if (!firstOrderKey(orderBy, b, e))
        return false;
    // For example, "ORDER BY Price DESC, ID" is descending; a first key with ASC or with no
    // direction is not.
    return orderBy.mid(b, e - b).trimmed().endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive);
}

QString ReverseFirstOrderKey(const QString& orderBy)
{
    qsizetype b = 0, e = 0;
    if (!firstOrderKey(orderBy, b, e))
        return orderBy;
    QString key = orderBy.mid(b, e - b).trimmed();
    // DESC is removed, ASC becomes DESC, and a bare key (ascending) gets DESC. For example, "ORDER
    // BY Name, ID" becomes "ORDER BY Name DESC, ID"; later keys and the tail stay as they were.
    if (key.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive))
        key.chop(5);
    else if (key.endsWith(QStringLiteral(" ASC"), Qt::CaseInsensitive))
        key = key.chopped(4) + QStringLiteral(" DESC");
    else
        key += QStringLiteral(" DESC");
    return orderBy.left(b) + key + orderBy.mid(e);
}

bool DBTableExists(const QString& dbFile, const QString& table)
{
    return withCatalogue(dbFile, [&](Connection& con) { return TableExists(con, table); });
}

bool DBColumnExists(const QString& dbFile, const QString& table, const QString& column)
{
    return withCatalogue(dbFile, [&](Connection& con) { return ColumnExists(con, table, column); });
}

bool AddColumn(Connection& con, const QString& table, const QString& column, const QString& definition)
{
    const QString t = SQLIdentifier(table);
    const QString c = SQLIdentifier(column);
    if (t.isEmpty() || c.isEmpty())
        return false;
    return con.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(t, c, definition));
}

bool UpdateStatistics(Connection& con)
{
    // A full pass: sampled statistics misjudge indexes whose first columns barely vary.
    return con.exec(QStringLiteral("ANALYZE;"));
}

bool UpdateStatisticsIfGrown(Connection& con, const QString& table)
{
    const QString t = SQLIdentifier(table);
    if (t.isEmpty())
        return false;
    qint64 analyzed = 0;
    // Without sqlite_stat1 nothing has been analysed yet, so analyzed stays 0 and the table is
    // analysed.
    if (TableExists(con, QStringLiteral("sqlite_stat1"))) {
        // The first number of an index's statistics is the number of rows it held.
        Statement s = con.prepare(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = ?;"));
        s.bind(1, table);
        while (s.step())
            analyzed = std::max(analyzed, s.text(0).section(u' ', 0, 0).toLongLong());
    }
    // The row figure is the largest ID. Errors from this query are cleared at once, so a failure
    // counts as 0 rows and leaves no trace in the caller's log.
    const qint64 rows = con.scalarInt(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1;").arg(t)).value_or(0);
    con.clearErrors();
    // Re-analysis waits until the table has grown by a quarter: with 1000 rows analysed, 1249 is
    // skipped and 1250 is analysed.
    if (analyzed > 0 && rows * 4 < analyzed * 5)
        return false;
    return con.exec(QStringLiteral("ANALYZE %1;").arg(t));
}

bool HasStatistics(Connection& con)
{
    return TableExists(con, QStringLiteral("sqlite_stat1"))
        && con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1;")).value_or(0) > 0;
}

QString TableDef::createSql() const
{
    QStringList cols;
    for (const ColumnDef& c : columns) {
        // Each name is double-quoted through SQLIdentifier; type, NOT NULL and DEFAULT follow only
        // when set, and the default goes in as raw SQL text.
        QString def = SQLIdentifier(c.name);
        if (!c.type.isEmpty())
            def += u' ' + c.type;
        if (c.notNull)
            def += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isEmpty())
            def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        cols.append(def);
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (%2);").arg(SQLIdentifier(name), cols.join(QStringLiteral(", ")));
    for (const IndexDef& ix : indexes) {
        QStringList ic;
        for (const QString& c : ix.columns)
            ic.append(SQLIdentifier(c));
        // Each index is a separate statement on its own line, so the result is a multi-statement
        // script.
        sql += QStringLiteral("\nCREATE %1INDEX %2 ON %3 (%4);")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), SQLIdentifier(ix.name),
                        SQLIdentifier(name), ic.join(QStringLiteral(", ")));
    }
    return sql;
}

TableDef DBCopyTableDef(Connection& con, const QString& table, bool withIndexes)
{
    TableDef def;
    if (!TableExists(con, table))
        return def;
    // The auto-increment column is the INTEGER PRIMARY KEY of a table created with AUTOINCREMENT.
    const auto createSql = con.scalarText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=%1;").arg(SQLQuote(table)));
    const bool hasAutoInc = createSql && createSql->contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    Statement s = con.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?);"));
    s.bind(1, table);
    while (s.step()) {
        // With AUTOINCREMENT, the column whose pk position is 1 is left out of the copy.
        if (hasAutoInc && s.integer(4) == 1)
            continue;
        def.columns.append(ColumnDef{s.text(0), s.text(1), s.integer(2) != 0, s.text(3)});
    }
    def.name = table;
    if (withIndexes) {
        // origin 'c' keeps only indexes made by CREATE INDEX, not those that UNIQUE or PRIMARY KEY
        // constraints create.
        Statement ix = con.prepare(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c';"));
        ix.bind(1, table);
        while (ix.step()) {
            IndexDef id{ix.text(0), {}, ix.integer(1) != 0};
            Statement ic = con.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno;"));
            ic.bind(1, id.name);
            while (ic.step())
                id.columns.append(ic.text(0));
            def.indexes.append(id);
        }
    }
    // A missing table gives an empty definition with no name, because the name is set only after
    // the existence check.
    return def;
}

int DBCompact(const QString& file, const QString&, const QString&, QString* error)
{
    // Stores the reason when error is given and returns the code, so each failure exit is one
    // line.
    auto fail = [&](int code, const QString& why) {
        if (error)
            *error = why;
        return code;
    };
    const QFileInfo fi(file);
    if (fi.isDir())
        return fail(52, QStringLiteral("Bad file name or number"));
    if (!fi.isFile())
        return fail(53, QStringLiteral("File not found"));
    // Base name: the path without its extension, unless the last dot is in a folder name.
    const qsizetype dot = file.lastIndexOf(u'.');
    const qsizetype slash = file.lastIndexOf(u'/');
    // For example, /data/a.db gives /data/a, while /data/v.1/a keeps the whole path because its
    // last dot lies in a folder name.
    const QString base = (dot > slash) ? file.left(dot) : file;
    const QString tmp = base + QStringLiteral(".Tmp");
    const QString bak = base + QStringLiteral(".Bak");
    // A leftover temp file is removed first, because VACUUM INTO fails when its target already
    // exists.
    QFile::remove(tmp);
    {
        // The source connection lives in its own block, so it is closed before the files are
        // renamed.
        Connection con;
        if (!con.open(file))
            return fail(3051, con.errors().join(u'\n'));
        Statement s = con.prepare(QStringLiteral("VACUUM INTO ?;"));
        s.bind(1, tmp);
        if (!s.exec()) {
            QFile::remove(tmp);
            return fail(3049, con.errors().join(u'\n'));
        }
        // Fold the write-ahead log into the file so the backup is complete on its own.
        con.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    }
    {
        Connection check;
        // Sets the copy's journal mode to DELETE; if the copy will not open, this step is skipped
        // and the swap goes on.
        if (check.open(tmp))
            check.exec(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    }
    QFile::remove(bak);
    if (!QFile::rename(file, bak))
        return fail(75, QStringLiteral("Path/File access error: cannot rename to the backup name."));
    if (!QFile::rename(tmp, file)) {
        // The original is renamed back, so the database stays at its path.
        QFile::rename(bak, file);
        return fail(75, QStringLiteral("Path/File access error: cannot rename the compacted file."));
    }
    MakeOwnerOnly(file);
    return 0;
}

} // namespace tv::db
