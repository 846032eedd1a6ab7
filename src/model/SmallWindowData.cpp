/*
 * Runs the database work of the small tool windows over a connection the caller passes in. Each
 * function traces its tag, prepares and steps or executes its statements, then hands the
 * connection to LogDBErrors with that tag; whether errors were found decides the failure value it
 * returns. Reads turn rows into the plain structs of the header. The virtual-character writes run
 * inside one Transaction, which is rolled back when the connection has collected errors and
 * committed otherwise. Saving a virtual character rewrites its mapping rows in
 * mvnav_tRealToVirtChar as a whole.
 */
#include "model/SmallWindowData.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/DBUtil.h"
#include "db/Database.h"
#include "db/XMLCacheTable.h"
#include "model/ObjectDescription.h"

#include <sqlite3.h>

namespace tv::model {

using tv::db::Connection;
using tv::db::LogDBErrors;
using tv::db::Statement;

// Keeps the newest entries by ID distance, not by count: with MAX(ID) 500 and minRecords 100, IDs
// below 400 go and 400..500 stay, so gaps in the IDs leave fewer than 101 entries.
int TruncateAppLog(Connection& con, int minRecords)
{
    static const char* tag = "frmApplicationLogHelper:TruncateLog->"; // traced by the window's helper
    // The limit is bound; the logged text shows it as the statement ran.
    const QString logged = QStringLiteral("DELETE FROM tApplicationLog WHERE (ID < (SELECT MAX(ID) FROM tApplicationLog) - %1);")
                               .arg(minRecords);
    Statement s = con.prepare(QStringLiteral(
        "DELETE FROM tApplicationLog WHERE (ID < (SELECT MAX(ID) FROM tApplicationLog) - ?);"));
    s.bind(1, minRecords);
    // An unprepared statement is never executed; that case and a failed exec both give -1 below.
    const bool ok = s.isValid() && s.exec();
    // changes() is read right after the delete, before any logging statement runs on the
    // connection.
    const int deleted = ok ? con.changes() : -1;
    // Either a logged error or a failed exec returns -1, and the deletion is then not written to
    // the log.
    if (LogDBErrors(con, tag) || !ok)
        return -1;
    WriteLog(cAppLog::DBDeleteRecord, logged);
    return deleted;
}

// The display texts of all query types are read once into a hash; a type with no text gets an
// empty QueryTypeText from value(). Any database error drops the whole list.
QList<cXMLCacheListRow> ReadXMLCacheList(Connection& con)
{
    static const char* tag = "frmCachedXMLFilesHelper:FillLVWXMLFile->";
    Trace(tag);
    QList<cXMLCacheListRow> rows;
    const QHash<int, QString> texts = cObjectDescription(con).GetTextMap(cObjectDescription::XMLQueryType);
    Statement s = con.prepare(QStringLiteral(
        "SELECT URLHash, DateCachedUntil, XMLQueryType FROM mvnav_tXMLCache ORDER BY DateCachedUntil ASC;"));
    while (s.step()) {
        cXMLCacheListRow r;
        r.URLHash = s.text(0);
        r.DateCachedUntil = s.dateTime(1);
        r.XMLQueryType = s.integer(2);
        r.QueryTypeText = texts.value(r.XMLQueryType);
        rows.append(r);
    }
    if (LogDBErrors(con, tag))
        return {};
    return rows;
}

// Only the first matching row is read; no row gives nullopt, and so does an error even when a row
// was found.
std::optional<QString> ReadCachedXML(Connection& con, const QString& urlHash)
{
    static const char* tag = "frmCachedXMLFilesHelper:FillXMLFileTXTDescription->";
    Trace(tag, urlHash);
    Statement s = con.prepare(QStringLiteral("SELECT XMLFile FROM mvnav_tXMLCache WHERE URLHash = ?;"));
    s.bind(1, urlHash);
    std::optional<QString> xml;
    if (s.step())
        xml = tv::db::XMLCachePageText(s, 0);
    if (LogDBErrors(con, tag))
        return std::nullopt;
    return xml;
}

std::optional<QList<QPair<QString, QString>>> ReadRecordByID(Connection& con, const QString& table, qint64 id)
{
    static const char* tag = "frmDBRecordHelper:DBRecFillGrid->";
    Trace(tag, table, id);
    // The table name comes from the calling window; only real tables are read.
    const QString ident = tv::db::SQLIdentifier(table);
    if (ident.isEmpty() || !tv::db::TableExists(con, table)) {
        WriteLog(cAppLog::ApplicationError, QString::fromUtf8(tag) + QStringLiteral("Unknown table: ") + table);
        return std::nullopt;
    }
    Statement s = con.prepare(QStringLiteral("SELECT * FROM ") + ident + QStringLiteral(" WHERE ID = ?;"));
    s.bind(1, id);
    // No row and a failed step both end here; errors are logged, and either case gives nullopt.
    if (!s.step()) {
        LogDBErrors(con, tag);
        return std::nullopt;
    }
    QList<QPair<QString, QString>> fields;
    for (int c = 0; c < s.columnCount(); ++c) {
        QString value;
        if (!s.isNull(c)) {
            // Only columns declared CURRENCY and actually stored as integers are read as Money
            // with four decimals; a CURRENCY column holding text or a real shows its raw text.
            const bool amount = s.columnDeclType(c).compare(QLatin1String("CURRENCY"), Qt::CaseInsensitive) == 0
                                && s.columnType(c) == SQLITE_INTEGER;
            value = amount ? s.money(c).toString(4) : s.text(c);
        }
        fields.append({s.columnName(c), value});
    }
    return fields;
}

// Errors are logged but not acted on: the accounts read before a failure are still returned.
QList<cVCAccount> VCAccounts(Connection& con)
{
    static const char* tag = "frmVirtualChar:VCCBOFill->";
    Trace(tag);
    QList<cVCAccount> list;
    Statement s = con.prepare(QStringLiteral("SELECT EVEuserID, AccountName FROM mvnav_tEVEAPIKeys ORDER BY AccountName;"));
    while (s.step())
        list.append({s.integer(0), s.text(1)});
    LogDBErrors(con, tag);
    return list;
}

QList<cVCCharacter> VCCharacters(Connection& con, bool isVirtual)
{
    static const char* tag = "frmVirtualChar:VCLVWVirtualCharFill->";
    Trace(tag, isVirtual);
    QList<cVCCharacter> list;
    Statement s = con.prepare(QStringLiteral(
        "SELECT c.ID, c.EVEUserID, c.EVECharID, c.EVECharName, c.EVECorpName, "
        "(SELECT k.AccountName FROM mvnav_tEVEAPIKeys k WHERE k.EVEUserID = c.EVEUserID ORDER BY k.ID LIMIT 1) "
        "FROM mvnav_tEVEChar c WHERE c.IsVirtual = ? ORDER BY c.EVECharName;"));
    s.bind(1, isVirtual ? 1 : 0);
    while (s.step()) {
        cVCCharacter c;
        c.ID = s.int64(0);
        c.EVEUserID = s.integer(1);
        c.EVECharID = s.int64(2);
        // Character names are trimmed; corporation names are left as stored.
        c.EVECharName = s.text(3).trimmed();
        c.EVECorpName = s.text(4);
        c.AccountName = s.text(5);
        list.append(c);
    }
    LogDBErrors(con, tag);
    return list;
}

std::optional<cVirtualChar> LoadVirtualChar(Connection& con, qint64 id)
{
    static const char* tag = "cEVEChar:Load->";
    Trace(tag, id);
    // The row counts only when it is virtual and its account row still exists; otherwise nullopt.
    Statement s = con.prepare(QStringLiteral(
        "SELECT ID, EVECharName, EVEUserID, SLAccounting, SLBrokerRelations, SLMarginTrading FROM mvnav_tEVEChar "
        "WHERE ID = ? AND IsVirtual = 1 AND EXISTS (SELECT 1 FROM mvnav_tEVEAPIKeys k WHERE k.EVEUserID = mvnav_tEVEChar.EVEUserID);"));
    s.bind(1, id);
    if (!s.step()) {
        LogDBErrors(con, tag);
        return std::nullopt;
    }
    cVirtualChar vc;
    vc.ID = s.int64(0);
    vc.EVECharName = s.text(1).trimmed();
    vc.EVEUserID = s.integer(2);
    vc.SLAccounting = s.integer(3);
    vc.SLBrokerRelations = s.integer(4);
    vc.SLMarginTrading = s.integer(5);
    // A member stands for the first real character with its EVE id whose account exists.
    Statement m = con.prepare(QStringLiteral(
        "SELECT (SELECT c.ID FROM mvnav_tEVEChar c WHERE c.EVECharID = r.IDCharReal AND c.IsVirtual = 0 "
        "AND EXISTS (SELECT 1 FROM mvnav_tEVEAPIKeys k WHERE k.EVEUserID = c.EVEUserID) ORDER BY c.ID LIMIT 1) "
        "FROM mvnav_tRealToVirtChar r WHERE r.IDCharVirtual = ?;"));
    m.bind(1, id);
    // A mapping row whose real character is gone, or whose account is gone, yields NULL and is
    // skipped, so RealCharIDs can be shorter than the mapping rows.
    while (m.step())
        if (!m.isNull(0))
            vc.RealCharIDs.append(m.int64(0));
    // An error in either query discards the partly filled struct.
    if (LogDBErrors(con, tag))
        return std::nullopt;
    return vc;
}

qint64 SaveVirtualChar(Connection& con, const cVirtualChar& vc, const QList<cVCMember>& members)
{
    static const char* tag = "frmVirtualChar:VCSave->";
    Trace(tag, vc.ID, vc.EVECharName);
    tv::db::Transaction tx(con);
    qint64 id = vc.ID;
    // A non-negative ID updates the stored row; a negative one inserts a new virtual character
    // with a zero EVECharID and corporation fields.
    if (id >= 0) {
        // The old mapping rows are deleted first; the members are inserted again further down in
        // the same transaction.
        Statement d = con.prepare(QStringLiteral("DELETE FROM mvnav_tRealToVirtChar WHERE IDCharVirtual = ?;"));
        d.bind(1, id);
        d.exec();
        WriteLog(cAppLog::DBDeleteRecord, d.expandedSql());
        Statement u = con.prepare(QStringLiteral(
            "UPDATE mvnav_tEVEChar SET EVECharName = ?, EVEUserID = ?, SLAccounting = ?, SLBrokerRelations = ?, "
            "SLMarginTrading = ? WHERE ID = ? AND IsVirtual = 1;"));
        u.bindAll(vc.EVECharName.trimmed(), vc.EVEUserID, vc.SLAccounting, vc.SLBrokerRelations, vc.SLMarginTrading, id);
        // A successful UPDATE that touched no row means no virtual character has this ID; it is
        // recorded as a connection error, so the check below rolls back.
        if (u.exec() && con.changes() == 0)
            con.addError(QStringLiteral("The virtual character %1 no longer exists.").arg(id));
        WriteLog(cAppLog::DBUpdateRecord, u.expandedSql());
    } else {
        Statement i = con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, DefaultChar, EVECorpName, EVECorpID, "
            "SLAccounting, SLBrokerRelations, SLMarginTrading, IsVirtual) VALUES (?, 0, ?, 0, '', 0, ?, ?, ?, 1);"));
        i.bindAll(vc.EVEUserID, vc.EVECharName.trimmed(), vc.SLAccounting, vc.SLBrokerRelations, vc.SLMarginTrading);
        // Without a successful insert, id keeps the negative vc.ID.
        if (i.exec())
            id = con.lastInsertId();
        WriteLog(cAppLog::DBNewRecord, i.expandedSql() + QStringLiteral(" ID: ") + QString::number(id));
    }
    if (con.hasErrors()) {
        tx.rollback(); // before logging, so the error entries stay
        LogDBErrors(con, tag);
        return -1;
    }
    // One statement is reused for every member; errors are checked once after the loop, and any of
    // them rolls back the whole save.
    Statement ins = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tRealToVirtChar (IDCharVirtual, IDCharReal, IDEVEUserReal) VALUES(?, ?, ?);"));
    for (const cVCMember& m : members) {
        ins.reset();
        ins.bindAll(id, m.EVECharID, m.EVEUserID);
        ins.exec();
        WriteLog(cAppLog::DBNewRecord, ins.expandedSql());
    }
    if (con.hasErrors()) {
        tx.rollback();
        LogDBErrors(con, tag);
        return -1;
    }
    // A failed commit also gives -1.
    return tx.commit() ? id : -1;
}

// The mapping rows go first, then the character row. The IsVirtual condition leaves real
// characters untouched, yet the call still commits and returns true when there were no errors.
bool DeleteVirtualChar(Connection& con, qint64 id)
{
    static const char* tag = "cEVEChar:Delete->";
    Trace(tag, id);
    tv::db::Transaction tx(con);
    Statement m = con.prepare(QStringLiteral("DELETE FROM mvnav_tRealToVirtChar WHERE IDCharVirtual = ?;"));
    m.bind(1, id);
    m.exec();
    WriteLog(cAppLog::DBDeleteRecord, m.expandedSql());
    Statement c = con.prepare(QStringLiteral("DELETE FROM mvnav_tEVEChar WHERE ID = ? AND IsVirtual = 1;"));
    c.bind(1, id);
    c.exec();
    WriteLog(cAppLog::DBDeleteRecord, c.expandedSql());
    if (con.hasErrors()) {
        tx.rollback();
        LogDBErrors(con, tag);
        return false;
    }
    return tx.commit();
}

} // namespace tv::model
