#pragma once
// What the SQL query window needs of the database: the table and column lists of the
// catalogue, the type description of a column, and a user's statement prepared for running
// — one statement only, classified as reading or changing the database, so that the window
// can ask before a change and refuse what would leave the program's connection in a
// transaction.

#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tv::tools {

// The tables of the catalogue in catalogue order (SQLite's own tables left out).
QStringList CatalogueTables(tv::db::Connection& con);

struct CatalogueColumn {
    QString name;
    QString declType; // as declared, e.g. "INTEGER", "NUMERIC(18,0)"
};
// The columns of a table in catalogue order; empty for an unknown table.
QList<CatalogueColumn> CatalogueColumns(tv::db::Connection& con, const QString& table);

// "Column type: " and the column's type in the names of the ADO data types, with precision
// and scale for the numeric ones ("Column type: adCurrency, Precision: 19, Numeric scale:4"),
// or "Other/Unknwon" for a type that has no such name.
QString ColumnTypeText(const CatalogueColumn& column);

// A statement of the user, prepared on the connection.
struct UserQuery {
    tv::db::Statement statement; // valid when it may run
    bool changesData = false;    // it writes (or may write) the database
    QString kind;                // first keyword, upper case ("SELECT", "UPDATE", ...)
    int errorNumber = 0;         // when not valid: SQLite's code, or 0 for the program's own checks
    QString errorSource;         // "SQLite" or "Tallyvane"
    QString error;
    bool isValid() const { return statement.isValid(); }
};

// Prepares the one statement of the text. Refused with an error: an empty text, more than one
// statement, a statement SQLite rejects, and transaction statements (BEGIN, COMMIT, ...),
// which would leave the program's own work inside the user's transaction.
UserQuery PrepareUserQuery(tv::db::Connection& con, const QString& text);

} // namespace tv::tools
