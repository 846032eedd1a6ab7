/*
 * Declares the layout of an export file, a catalogue table plus one data table per kind of
 * contents, and checks an attached file's tables against it. dataTable builds each data table once
 * from the record class's column list, and CatalogueColumns fixes the catalogue's columns. The
 * create statements and the required-name lists both come from these definitions, so a change to
 * them changes what is written and what a file must hold. tableShape and firstMissing decide
 * whether a file's table can be read. readCatalogue uses both before it reads each catalogue row
 * into an export set and checks it.
 */
#include "tools/QorFile.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEWalletJournal.h"
#include "model/EVEWalletTransaction.h"

#include <QFileInfo>
#include <QHash>

namespace tv::tools::qor {

using tv::db::ColumnInfo;
using tv::db::ColumnRole;
using tv::db::Connection;
using tv::db::SqlType;
using tv::db::Statement;

namespace {
constexpr char TagFill[] = "frmDBImportExportHelper:DBIOLVWFill->";
} // namespace

namespace {

QString bareName(const QString& name)
{
    // Strips one pair of surrounding double quotes, so "\"Date\"" becomes "Date". A name of two
    // characters or fewer, such as "\"\"", is returned unchanged.
    if (name.size() > 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

DataTable makeTable(const QString& table, const std::vector<ColumnInfo>& info, const char* kindText)
{
    DataTable t{table, {}, kindText};
    for (const ColumnInfo& c : info)
        if (c.role != ColumnRole::Key)
            t.columns.push_back({c.name, bareName(c.name), c.type});
    return t;
}

} // namespace

const DataTable& dataTable(QorContents kind)
{
    // Function-local statics are built once, on the first call, so the references returned stay
    // valid for the rest of the program.
    static const DataTable transactions = makeTable(cEVEWalletTransaction::Columns().table(),
                                                    cEVEWalletTransaction::Columns().info(), " wallet transaction records to export.");
    static const DataTable journal = makeTable(cEVEWalletJournal::Columns().table(), cEVEWalletJournal::Columns().info(),
                                               " wallet journal records to export.");
    // Any kind other than Transactions yields the journal table.
    return kind == QorContents::Transactions ? transactions : journal;
}

namespace {
// The catalogue's columns in their order, with their types.
struct CatalogueColumn {
    const char* name;
    SqlType type;
};
// The order matters. readCatalogue reads each value at index 2*i by this position, and the create
// statement and the name list follow the same order.
constexpr CatalogueColumn CatalogueColumns[] = {
    {"IDExportTable", SqlType::Integer}, {"EVEUserID", SqlType::Integer}, {"EVECharName", SqlType::Text},
    {"EVECharID", SqlType::Integer},     {"EVECorpName", SqlType::Text},  {"EVECorpID", SqlType::Integer},
    {"CharOrCorp", SqlType::Integer},    {"IDExportType", SqlType::Integer}, {"RecordCount", SqlType::Integer},
};
} // namespace

QString catalogueCreateSql(const QString& schema)
{
    QStringList cols;
    for (const CatalogueColumn& c : CatalogueColumns)
        cols << QStringLiteral("%1 %2").arg(QLatin1String(c.name), tv::db::SqlTypeName(c.type));
    // Each column becomes "name type", joined with commas inside a single CREATE TABLE on the
    // given schema.
    return QStringLiteral("CREATE TABLE %1.%2 (%3);").arg(schema, QLatin1String(QorCatalogueTable), cols.join(QStringLiteral(", ")));
}

QString dataCreateSql(const QString& schema, const DataTable& t)
{
    QStringList cols;
    for (const DataColumn& c : t.columns)
        cols << QStringLiteral("%1 %2").arg(c.sql, tv::db::SqlTypeName(c.type));
    // IDExportTable is not a record-class column. It is appended last to tie each row to its
    // catalogue set, matching dataColumnNames.
    cols << QStringLiteral("IDExportTable INTEGER");
    return QStringLiteral("CREATE TABLE %1.%2 (%3);").arg(schema, t.table, cols.join(QStringLiteral(", ")));
}

// The storage classes a column of the type may hold.
QString allowedTypes(SqlType type)
{
    // Currency values may only be integers and DateTime values only text. Real and Numeric also
    // accept integers. Any type not listed falls through to allowing null only.
    switch (type) {
    case SqlType::Integer:
    case SqlType::Currency:
        return QStringLiteral("('integer','null')");
    case SqlType::Text:
    case SqlType::DateTime:
        return QStringLiteral("('text','null')");
    case SqlType::Real:
    case SqlType::Numeric:
        return QStringLiteral("('integer','real','null')");
    }
    return QStringLiteral("('null')");
}

TableShape tableShape(Connection& con, const QString& schema, const QString& table)
{
    TableShape shape;
    // No row means the schema holds no table or view of that name, so exists stays false.
    Statement list = con.prepare(QStringLiteral("SELECT type, wr FROM pragma_table_list WHERE schema = ?1 AND name = ?2;"));
    list.bindAll(schema, table);
    if (!list.step())
        return shape;
    shape.exists = true;
    // A view, a virtual table or a WITHOUT ROWID table (wr not 0) counts as existing but not
    // plain.
    if (list.text(0) != QLatin1String("table") || list.int64(1) != 0)
        return shape;
    // The catalogue's name must match exactly; SQLite itself would also take another case.
    Statement exact = con.prepare(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ?1;").arg(schema));
    exact.bind(1, table);
    // Any count other than exactly one, for example a name differing only in case, is reported as
    // missing.
    if (!exact.step() || exact.int64(0) != 1) {
        shape.exists = false;
        return shape;
    }
    // The arguments are bound as table, then schema. table_xinfo also lists hidden and generated
    // columns, and any one of them makes the table not plain.
    Statement cols = con.prepare(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?1, ?2);"));
    cols.bindAll(table, schema);
    shape.plain = true;
    while (cols.step()) {
        if (cols.int64(1) != 0)
            shape.plain = false;
        // Names are lower-cased, so firstMissing matches them regardless of case.
        shape.columns.insert(cols.text(0).toLower());
    }
    return shape;
}

// The first required column the table lacks; empty when it has all.
QString firstMissing(const TableShape& shape, const QStringList& required)
{
    for (const QString& c : required)
        if (!shape.columns.contains(c.toLower()))
            return c;
    return QString();
}

QStringList catalogueColumnNames()
{
    QStringList out;
    for (const CatalogueColumn& c : CatalogueColumns)
        out << QLatin1String(c.name);
    return out;
}

QStringList dataColumnNames(const DataTable& t)
{
    QStringList out;
    for (const DataColumn& c : t.columns)
        out << c.bare;
    out << QStringLiteral("IDExportTable");
    return out;
}

void logFailure(const char* tag, Connection& con, const QString& what)
{
    // The joined errors are taken before LogDBErrors runs. When there are none, the logged text is
    // just what.
    QString detail = con.errors().join(QStringLiteral("; "));
    tv::db::LogDBErrors(con, tag);
    LogError(tag, 0, QStringLiteral("Tallyvane"), detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

bool isExistingFile(const QString& file)
{
    // A blank or whitespace-only path is rejected before the file system is asked, and a directory
    // does not count.
    return !file.trimmed().isEmpty() && QFileInfo(file).isFile();
}



bool readCatalogue(Connection& con, const QString& schema, QList<cQorExportSet>* sets)
{
    const TableShape cat = tableShape(con, schema, QLatin1String(QorCatalogueTable));
    // Extra columns in the file are allowed; a missing catalogue column makes the file unreadable.
    if (!cat.exists || !cat.plain || !firstMissing(cat, catalogueColumnNames()).isEmpty())
        return false;
    // With no list given, only the shape is checked.
    if (!sets)
        return true;
    Trace(TagFill, schema);
    QStringList cols;
    for (const CatalogueColumn& c : CatalogueColumns)
        cols << QLatin1String(c.name) << QStringLiteral("typeof(%1)").arg(QLatin1String(c.name));
    // The file's own collations are not used for the order.
    Statement s = con.prepare(QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY EVECorpName COLLATE BINARY, "
                                             "EVECharName COLLATE BINARY, IDExportType;")
                                  .arg(cols.join(QStringLiteral(", ")), schema, QLatin1String(QorCatalogueTable)));
    // The list is cleared only once the shape has passed; on an early false it is left untouched.
    sets->clear();
    while (s.step()) {
        cQorExportSet set;
        QStringList wrong;
        for (int i = 0; i < int(std::size(CatalogueColumns)); ++i) {
            const QString type = s.text(2 * i + 1);
            const bool number = CatalogueColumns[i].type == SqlType::Integer;
            // Integer columns must hold integers, and null is rejected. Text columns may hold text
            // or null. For example, an EVECharName stored as the integer 5 is listed as wrong.
            if (number ? type != QLatin1String("integer") : (type != QLatin1String("text") && type != QLatin1String("null")))
                wrong << QLatin1String(CatalogueColumns[i].name);
        }
        // The raw text form of the set number is kept alongside its integer value.
        set.IDExportTableText = s.text(0);
        set.IDExportTable = s.int64(0);
        set.EVEUserID = s.int64(2);
        set.EVECharName = s.text(4);
        set.EVECharID = s.int64(6);
        set.EVECorpName = s.text(8);
        set.EVECorpID = s.int64(10);
        set.CharOrCorp = int(s.int64(12));
        set.IDExportType = int(s.int64(14));
        set.RecordCount = s.int64(16);
        // Only the first problem found is recorded: wrong types, then a CharOrCorp other than 1 or
        // 2, then an IDExportType other than 0 or 1.
        if (!wrong.isEmpty())
            set.Problem = QStringLiteral("its catalogue row holds values of the wrong type in %1").arg(wrong.join(QStringLiteral(", ")));
        else if (set.CharOrCorp != 1 && set.CharOrCorp != 2)
            set.Problem = QStringLiteral("its catalogue row names no known data source");
        else if (set.IDExportType != 0 && set.IDExportType != 1)
            set.Problem = QStringLiteral("its catalogue row names no known contents");
        sets->append(set);
    }
    // A failed step returns false and leaves sets holding the rows read so far.
    if (s.failed())
        return false;
    // A set number listed twice cannot say which rows are whose.
    QHash<qint64, int> seen;
    // Only sets for which IsValid holds are counted, so an already flagged row never makes another
    // a duplicate.
    for (const cQorExportSet& set : std::as_const(*sets))
        if (set.IsValid())
            ++seen[set.IDExportTable];
    // For example, two valid rows both numbered 7 both get this problem, while an invalid row
    // numbered 7 keeps its own.
    for (cQorExportSet& set : *sets)
        if (set.IsValid() && seen.value(set.IDExportTable) > 1)
            set.Problem = QStringLiteral("its set number is listed more than once in the catalogue");
    return true;
}


} // namespace tv::tools::qor
