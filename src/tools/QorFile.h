#pragma once
// The layout of an export file as the program declares it, and the checks of a file's
// catalogue against it (shared by the export and the import). Internal to tools/.

#include "db/Columns.h"
#include "tools/QorExport.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace tv::tools::qor {

// Names under which an export file is attached to the program's connection.
inline constexpr char ExportSchema[] = "qorexport";
inline constexpr char ImportSchema[] = "qorimport";

// A column of a data table: its name as SQL writes it, the bare name the catalogue lists,
// and its type.
struct DataColumn {
    QString sql;
    QString bare;
    tv::db::SqlType type;
};

// A data table as the program declares it: every column of the record class but the row id.
struct DataTable {
    QString table;
    std::vector<DataColumn> columns;
    const char* kindText; // " wallet transaction records to export." ...
};
const DataTable& dataTable(QorContents kind);

QString catalogueCreateSql(const QString& schema);
QString dataCreateSql(const QString& schema, const DataTable& t);
QStringList catalogueColumnNames();
// The data columns and IDExportTable.
QStringList dataColumnNames(const DataTable& t);
// The storage classes a column of the type may hold, as an SQL list: "('integer','null')".
QString allowedTypes(tv::db::SqlType type);

// How a file's table looks, from its catalogue: missing, not a plain table (a view, a table
// without row ids, generated columns: all of them would run or hide SQL that the file
// chose), or a plain table with these (lower-case) column names.
struct TableShape {
    bool exists = false;
    bool plain = false;
    QSet<QString> columns;
};
TableShape tableShape(tv::db::Connection& con, const QString& schema, const QString& table);
// The first required column the table lacks; empty when it has all.
QString firstMissing(const TableShape& shape, const QStringList& required);

// Reads the catalogue of the file attached as schema into sets (when given), each row
// checked; false when the file has no catalogue of the program's shape.
bool readCatalogue(tv::db::Connection& con, const QString& schema, QList<cQorExportSet>* sets);

// Logs the connection's errors and event 1001 with what failed.
void logFailure(const char* tag, tv::db::Connection& con, const QString& what);
bool isExistingFile(const QString& file);

} // namespace tv::tools::qor
