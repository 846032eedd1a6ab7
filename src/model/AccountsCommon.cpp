/*
 * Implements the shared helpers: picking a connection, refusing work when none is open, finishing
 * a record's insert or update, and fetching one API page through the XML cache. RequireConnection
 * builds on ConnectionOf. ExecRecordSave relies on LogTarget::dbErrors to log and clear the
 * connection's errors before it logs anything else.
 */
#include "model/AccountsCommon.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLCacheFile.h"
#include "core/UserInterface.h"
#include "model/WalletImportCommon.h"

namespace tv::model {

tv::db::Connection* ConnectionOf(tv::db::Connection* own)
{
    if (own)
        return own;
    return tv::db::AppConnection();
}

tv::db::Connection* RequireConnection(tv::db::Connection* own, const LogTarget& log, const char* tag)
{
    tv::db::Connection* con = ConnectionOf(own);
    if (!con || !con->isOpen()) {
        log.error(tag, 91, QStringLiteral("Tallyvane"), QStringLiteral("The database is not open."));
        return nullptr;
    }
    return con;
}

bool ExecRecordSave(tv::db::Statement& st, tv::db::Connection& con, const LogTarget& log, const char* tag,
                    const QString& sql, bool isNew, int* newID)
{
    // The statement runs before the error check, so errors raised by exec itself are logged and
    // cleared. A failed exec that recorded no error still returns false.
    const bool ok = st.exec();
    if (log.dbErrors(con, tag) || !ok)
        return false;
    // When isNew, newID must point to writable storage. The id is taken from the connection right
    // after this insert.
    if (isNew) {
        *newID = int(con.lastInsertId());
        log.write(cAppLog::DBNewRecord, sql);
        log.write(cAppLog::DBNewRecord, QStringLiteral("SELECT last_insert_rowid() AS ID; ID: ") + QString::number(*newID));
    } else {
        log.write(cAppLog::DBUpdateRecord, sql);
    }
    return true;
}

bool FetchApiPage(cXMLCacheFile& cache, const char* path, const QString& params, tv::api::QueryType queryType,
                  const LogTarget& log, const cPageSchema* schema)
{
    RegisterRequestSecrets(params, log.get());
    cache.Log = log.get();
    cache.Schema = schema;
    const QString url = tv::api::EVEApiBaseURL() + QString::fromLatin1(path);
    if (cache.GetXML(url, params, tv::api::Stored(queryType)))
        return true;
    const QString text = DownloadFailureText(url, cache.Failure());
    log.write(cAppLog::XMLError, text);
    ShowStatusText(text);
    return false;
}

} // namespace tv::model
