/*
 * Keeps one replaceable deletion function per character-data table and falls back to a direct
 * DELETE when none is installed. The function-local static array is indexed by the enum value, one
 * slot for each of the three tables. CharDataDelete returns either the installed function or a
 * lambda bound to DeleteCharRowsDirect.
 */
#include "model/CharDataDelete.h"

#include "core/AppLog.h"
#include "db/Database.h"

#include <array>

namespace tv::model {

namespace {

std::array<CharDataDeleteFn, 3>& installed()
{
    static std::array<CharDataDeleteFn, 3> fns;
    return fns;
}

const char* tableName(CharDataTable table)
{
    switch (table) {
    case CharDataTable::WalletJournal: return "mvnav_tWalletJournal";
    case CharDataTable::WalletTransactions: return "mvnav_tWalletTransactions";
    case CharDataTable::Assets: return "mvnav_tAssets";
    }
    return "";
}

} // namespace

void SetCharDataDelete(CharDataTable table, CharDataDeleteFn fn)
{
    installed()[size_t(table)] = std::move(fn);
}

CharDataDeleteFn CharDataDelete(CharDataTable table)
{
    if (const CharDataDeleteFn& fn = installed()[size_t(table)])
        return fn;
    return [table](tv::db::Connection& con, int eveUserID, int eveCharID) {
        return DeleteCharRowsDirect(con, table, eveUserID, eveCharID);
    };
}

bool DeleteCharRowsDirect(tv::db::Connection& con, CharDataTable table, int eveUserID, int eveCharID)
{
    // The ids are bound as parameters; only the table name, taken from tableName's fixed list, is
    // inserted into the text.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE EVEUserID = ? AND characterID = ? AND CharOrCorp = 1;")
                            .arg(QString::fromLatin1(tableName(table)));
    tv::db::Statement st = con.prepare(sql);
    st.bindAll(eveUserID, eveCharID);
    if (!st.exec())
        return false;
    // changes() is read right after exec, so the log gives the number of rows this statement
    // removed.
    WriteLog(cAppLog::DBDeleteRecord, sql + QStringLiteral(" EVEUserID: %1, characterID: %2, rows: %3")
                                                .arg(eveUserID).arg(eveCharID).arg(con.changes()));
    return true;
}

} // namespace tv::model
