#include "model/EVEWalletTransactions.h"

#include "app/AppLog.h"
#include "db/DBLog.h"

bool cEVEWalletTransactions::SetIgnoreAll(tv::db::Connection& con, int ignore)
{
    Trace("cEVEWalletTransactions:SetIgnoreAll->", ignore);
    tv::db::Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tWalletTransactions SET WTIgnore = ?;"));
    s.bind(1, ignore != 0 ? 1 : 0);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    return !tv::db::LogDBErrors(con, "cEVEWalletTransactions:SetIgnoreAll->") && ok;
}
