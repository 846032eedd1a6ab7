#include "tools/QorExport.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEChar.h"
#include "tools/AttachedFile.h"
#include "tools/QorFile.h"

#include <QHash>
#include <sqlite3.h>

namespace tv::tools {

using tv::db::Connection;
using tv::db::Statement;
using namespace tv::tools::qor;

namespace {
constexpr char TagImport[] = "frmDBImportExportHelper:DBIEImportData->";
// The function that checks each row of a set while it is imported.
constexpr char RowGuardFunction[] = "tv_qor_row_guard";

// Parameters of the import statement.
enum Param { PSet = 1, PUser, PHex, PChar, PCharName, PCorp, PCorpName, POwner };

struct ImportTarget {
    qint64 user = 0;
    QString hex;
    qint64 charID = 0;
    QString charName;
    qint64 corpID = 0;
    QString corpName;
};

QString p(Param n)
{
    return QStringLiteral("?%1").arg(int(n));
}

// The value of each target column for one set: the exported value unless the set's kind
// reassigns it to the importing character.
QHash<QString, QString> reassignments(QorContents kind, bool corporation, bool keepNames)
{
    QHash<QString, QString> e; // lower-case column -> expression over the source row x
    e.insert(QStringLiteral("eveuserid"), p(PUser));
    e.insert(QStringLiteral("hexid"), p(PHex));
    auto name = [&](const char* column, Param value) {
        if (!keepNames)
            e.insert(QString::fromLatin1(column).toLower(), p(value));
    };
    if (kind == QorContents::Transactions) {
        if (!corporation) {
            e.insert(QStringLiteral("characterid"), p(PChar));
            name("CharacterName", PCharName);
        } else {
            e.insert(QStringLiteral("corpid"), p(PCorp));
            name("corpName", PCorpName);
        }
    } else if (!corporation) {
        e.insert(QStringLiteral("characterid"), p(PChar));
        name("characterName", PCharName);
        for (const char* n : {"1", "2"}) {
            const QString id = QStringLiteral("ownerID") + QLatin1String(n);
            const QString owner = QStringLiteral("ownerName") + QLatin1String(n);
            e.insert(id.toLower(), QStringLiteral("CASE WHEN x.%1 = %2 THEN %3 ELSE x.%1 END").arg(id, p(POwner), p(PChar)));
            if (!keepNames)
                e.insert(owner.toLower(), QStringLiteral("CASE WHEN x.%1 = %2 THEN %3 ELSE x.%4 END").arg(id, p(POwner), p(PCharName), owner));
        }
    } else {
        e.insert(QStringLiteral("corpid"), p(PCorp));
        name("corpName", PCorpName);
        e.insert(QStringLiteral("characterid"), p(PCorp));
        name("characterName", PCorpName);
    }
    return e;
}

// "INSERT INTO main.T (...) SELECT ... FROM the file's T x WHERE <the set> AND <first of its
// key in the set> AND NOT EXISTS (<the duplicate test on the values as they will be stored>)".
QString importSql(QorContents kind, bool corporation, bool keepNames)
{
    const DataTable& t = dataTable(kind);
    const QHash<QString, QString> e = reassignments(kind, corporation, keepNames);
    QStringList names;
    QStringList values;
    for (const DataColumn& c : t.columns) {
        names << c.sql;
        values << e.value(c.bare.toLower(), QStringLiteral("x.") + c.sql);
    }
    QString key;
    QString duplicate;
    // IS, not =: a key without a value (a file from elsewhere) must find the row stored from it
    // by an earlier import, as the grouping below takes such rows for one.
    if (kind == QorContents::Transactions) {
        key = QStringLiteral("TransactionID, CharOrCorp, TransactionType");
        duplicate = QStringLiteral("t.TransactionID IS x.TransactionID AND t.CharOrCorp IS x.CharOrCorp "
                                   "AND t.TransactionType IS x.TransactionType");
    } else {
        key = QStringLiteral("refIDUnique, CharOrCorp, WalletID");
        duplicate = QStringLiteral("t.refIDUnique IS x.refIDUnique AND t.CharOrCorp IS x.CharOrCorp "
                                   "AND t.WalletID IS x.WalletID AND t.characterID IS ")
                    + e.value(QStringLiteral("characterid"));
    }
    // Every row of the set passes the row guard once, before anything is written: it counts
    // the rows and fails the statement at the first value of a wrong type (the guard is handed
    // the column's name, a constant of the column list).
    QStringList wrongType;
    for (const DataColumn& c : t.columns)
        wrongType << QStringLiteral("WHEN typeof(%1) NOT IN %2 THEN '%3'").arg(c.sql, allowedTypes(c.type), c.bare);
    const QString guard = QStringLiteral("%1(CASE %2 ELSE NULL END)").arg(QLatin1String(RowGuardFunction), wrongType.join(u' '));
    const QString src = QStringLiteral("%1.%2").arg(QLatin1String(ImportSchema), t.table);
    return QStringLiteral("INSERT INTO main.%1 (%2) SELECT %3 FROM %4 AS x WHERE x.IDExportTable = %5 "
                          "AND x.rowid IN (SELECT MIN(rowid) FROM %4 WHERE IDExportTable = %5 AND %8 GROUP BY %6) "
                          "AND NOT EXISTS (SELECT 1 FROM main.%1 AS t WHERE %7);")
        .arg(t.table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), src, p(PSet), key, duplicate, guard);
}

// Why the set's table cannot be read; empty when it can (the rows are checked by the import).
QString checkSetTable(Connection& con, const cQorExportSet& set)
{
    const DataTable& t = dataTable(QorContents(set.IDExportType));
    const TableShape shape = tableShape(con, QLatin1String(ImportSchema), t.table);
    if (!shape.exists)
        return QStringLiteral("the file has no table %1").arg(t.table);
    if (!shape.plain)
        return QStringLiteral("the table %1 of the file is not a plain table").arg(t.table);
    if (const QString missing = firstMissing(shape, dataColumnNames(t)); !missing.isEmpty())
        return QStringLiteral("the table %1 of the file has no column %2").arg(t.table, missing);

    return QString();
}

// The rows a set's import has read, and the first column found with a value of the wrong type.
struct RowGuard {
    qint64 rows = 0;
    QString wrongColumn;
};

void rowGuard(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* guard = static_cast<RowGuard*>(sqlite3_user_data(ctx));
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        guard->wrongColumn = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
        sqlite3_result_error(ctx, "a value of the wrong type", -1);
        return;
    }
    ++guard->rows;
    sqlite3_result_int(ctx, 1);
}

// The result of one set's import: rows written, or why the set was refused, or a failure.
struct SetOutcome {
    qint64 written = -1;
    QString refusal;
};

// Imports one checked set in one transaction: all of its new rows, or none.
SetOutcome importSet(Connection& con, const ImportTarget& to, const cQorExportSet& set, bool keepNames)
{
    const QorContents kind = QorContents(set.IDExportType);
    const bool corporation = set.CharOrCorp == 2;
    SetOutcome out;
    RowGuard guard;
    // Only our own statements may call the guard, never the file's schema.
    if (sqlite3_create_function_v2(con.handle(), RowGuardFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &guard, rowGuard,
                                   nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return out;
    struct Unregister {
        Connection& con;
        ~Unregister() { sqlite3_create_function_v2(con.handle(), RowGuardFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr); }
    } unregister{con};

    tv::db::Transaction tx(con);
    if (!tx.isActive())
        return out;
    Statement s = con.prepare(importSql(kind, corporation, keepNames));
    const int params = s.isValid() ? sqlite3_bind_parameter_count(s.handle()) : 0;
    auto bind = [&](Param n, const auto& value) {
        if (int(n) <= params)
            s.bind(int(n), value);
    };
    bind(PSet, set.IDExportTable);
    bind(PUser, to.user);
    bind(PHex, to.hex);
    bind(PChar, to.charID);
    bind(PCharName, to.charName);
    bind(PCorp, to.corpID);
    bind(PCorpName, to.corpName);
    bind(POwner, set.EVECharID);
    const bool ran = s.isValid() && s.exec();
    if (!guard.wrongColumn.isEmpty()) {
        con.clearErrors();
        tx.rollback();
        out.refusal = QStringLiteral("its rows hold values of the wrong type in %1").arg(guard.wrongColumn);
        return out;
    }
    if (!ran)
        return out;
    if (guard.rows != set.RecordCount) {
        tx.rollback();
        out.refusal = QStringLiteral("it holds %1 rows where its catalogue row says %2").arg(guard.rows).arg(set.RecordCount);
        return out;
    }
    const qint64 written = con.changes();
    if (!tx.commit())
        return out;
    WriteLog(cAppLog::InfoMsg, QStringLiteral("%1%2: %3 records imported.").arg(QLatin1String(TagImport), set.Name()).arg(written));
    out.written = written;
    return out;
}

} // namespace

cQorImportResult DBIEImportData(Connection& con, const cEVEChar& character, const QString& file,
                                const QList<cQorExportSet>& sets, bool keepTransactionNames, bool keepJournalNames)
{
    Trace(TagImport, file, keepTransactionNames, keepJournalNames);
    cQorImportResult result;
    // A virtual character owns no rows: what is imported for it would belong to nobody.
    if (character.IsVirtualChar()) {
        ShowStatusText(QStringLiteral("Unable to import data into a virtual character."));
        return result;
    }
    cAttachedFile attached(con, QLatin1String(ImportSchema));
    if (!attached.Attach(file, cAttachedFile::Mode::ReadOnly)) {
        logFailure(TagImport, con, QStringLiteral("Can't open import file ") + file);
        ShowStatusText(QStringLiteral("An unknown error occured. Please check the application log for details."));
        return result;
    }
    // The file's schema may not call functions with side effects (its columns are checked as
    // well; this holds should a check ever miss something).
    const qint64 trusted = con.scalarInt(QStringLiteral("PRAGMA trusted_schema;")).value_or(1);
    con.exec(QStringLiteral("PRAGMA trusted_schema=OFF;"));

    // The catalogue is read again from the file itself: the list only says which sets to take.
    QList<cQorExportSet> catalogue;
    if (!readCatalogue(con, QLatin1String(ImportSchema), &catalogue)) {
        tv::db::LogDBErrors(con, TagImport);
        con.exec(QStringLiteral("PRAGMA trusted_schema=%1;").arg(trusted ? 1 : 0));
        ShowStatusText(QStringLiteral("File %1 is not a valid Qor export.").arg(file));
        return result;
    }
    QHash<qint64, const cQorExportSet*> byNumber;
    for (const cQorExportSet& c : std::as_const(catalogue))
        if (c.IsValid())
            byNumber.insert(c.IDExportTable, &c);

    const ImportTarget to{character.EVEUserID, character.HexID(), character.EVECharID, character.EVECharName.trimmed(),
                          character.EVECorpID, character.EVECorpName.trimmed()};
    result.ok = true;
    qint64 imported = 0;
    for (const cQorExportSet& chosen : sets) {
        const cQorExportSet* set = byNumber.value(chosen.IDExportTable);
        QString problem;
        if (!chosen.IsValid())
            problem = chosen.Problem;
        else if (!set || set->CharOrCorp != chosen.CharOrCorp || set->IDExportType != chosen.IDExportType
                 || set->EVECharID != chosen.EVECharID)
            problem = QStringLiteral("its catalogue row is not valid");
        else
            problem = checkSetTable(con, *set);
        if (!problem.isEmpty()) {
            tv::db::LogDBErrors(con, TagImport);
            const QString text = chosen.Name() + QStringLiteral(" was not imported: ") + problem + u'.';
            LogError(TagImport, 0, file, text);
            result.refused << text;
            continue;
        }
        const SetOutcome outcome = importSet(con, to, *set, set->IDExportType == 0 ? keepTransactionNames : keepJournalNames);
        if (!outcome.refusal.isEmpty()) {
            const QString text = chosen.Name() + QStringLiteral(" was not imported: ") + outcome.refusal + u'.';
            LogError(TagImport, 0, file, text);
            result.refused << text;
            continue;
        }
        const qint64 n = outcome.written;
        if (n < 0) {
            logFailure(TagImport, con, set->Name());
            ShowStatusText(set->Name()
                           + QStringLiteral(" could not be imported; none of its rows were stored (records imported: ")
                           + GroupedCount(imported)
                           + QStringLiteral("). Please check the application log for details."));
            result.ok = false;
            break;
        }
        imported += n;
        ShowStatusText(QStringLiteral("Records imported: ") + GroupedCount(imported));
    }
    con.exec(QStringLiteral("PRAGMA trusted_schema=%1;").arg(trusted ? 1 : 0));
    attached.Detach();
    result.imported = imported;
    if (!result.refused.isEmpty())
        Ui().MsgBox(result.refused.join(QStringLiteral("\r\n")), IUserInterface::Icon::Warning, IUserInterface::Buttons::Ok,
                    QStringLiteral("Qor data import"));
    if (result.ok)
        Ui().MsgBox(QStringLiteral("Import complete."), IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                    QStringLiteral("Qor data import"));
    return result;
}

} // namespace tv::tools
