/*
 * Reads the stored characters together with their accounts into cWalletOwner values, optionally
 * narrowed to one account, one character or both. The SQL is assembled step by step, and its
 * placeholders are bound in the same order they were added. Each row maps one character with its
 * account's keys and flags. A step failure or a logged database error returns nullopt instead of a
 * partial list.
 */
#include "model/WalletOwner.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/EVEAPIKey.h"

QString cWalletOwner::HexID() const
{
    // Negative ids are read as unsigned, so a user id of -1 gives "FFFFFFFF"; neither part is
    // padded, and nothing separates them.
    return QString::number(quint32(EVEUserID), 16).toUpper() + QString::number(quint64(EVECharID), 16).toUpper();
}

std::optional<QList<cWalletOwner>> LoadWalletOwners(tv::db::Connection& con, int eveUserID, qint64 eveCharID)
{
    Trace("cWalletOwner:LoadWalletOwners->", eveUserID, eveCharID);
    QString sql = QStringLiteral(
        "SELECT k.EVEUserID, k.AccountName, k.keyIDChar, k.vCodeChar, k.keyIDCorp, k.vCodeCorp, "
        "c.ID, c.EVECharID, c.EVECharName, c.EVECorpID, c.EVECorpName, c.IsVirtual, k.AccountKind, k.SignInNeeded "
        "FROM mvnav_tEVEChar c INNER JOIN mvnav_tEVEAPIKeys k ON k.EVEUserID = c.EVEUserID WHERE 1 = 1");
    // The counter i below binds the values in the order these placeholders were added, so with
    // only eveCharID given it is bound to position 1.
    if (eveUserID >= 0)
        sql += QStringLiteral(" AND c.EVEUserID = ?");
    if (eveCharID >= 0)
        sql += QStringLiteral(" AND c.EVECharID = ?");
    // IFNULL puts characters with a NULL IsVirtual among the real ones, ahead of the virtual ones.
    sql += QStringLiteral(" ORDER BY k.EVEUserID, IFNULL(c.IsVirtual, 0), c.EVECharName;");
    tv::db::Statement s = con.prepare(sql);
    int i = 1;
    if (eveUserID >= 0)
        s.bind(i++, eveUserID);
    if (eveCharID >= 0)
        s.bind(i++, eveCharID);
    QList<cWalletOwner> owners;
    while (s.step()) {
        cWalletOwner o;
        o.EVEUserID = s.integer(0);
        o.AccountName = s.text(1);
        // A NULL key id becomes -1, the struct's value for an account without that key.
        o.KeyIDChar = s.isNull(2) ? -1 : s.int64(2);
        o.VCodeChar = s.text(3);
        o.KeyIDCorp = s.isNull(4) ? -1 : s.int64(4);
        o.VCodeCorp = s.text(5);
        o.CharRecordID = s.integer(6);
        o.EVECharID = s.int64(7);
        o.EVECharName = s.text(8);
        o.EVECorpID = s.int64(9);
        o.EVECorpName = s.text(10);
        o.IsVirtual = s.integer(11) == 1;
        o.Esi = s.integer(12) == int(AccountKind::Esi);
        // Only ESI accounts can need a sign-in; for XML-key accounts the stored flag is ignored.
        o.SignInNeeded = o.Esi && s.integer(13) != 0;
        owners.append(o);
    }
    // A failure yields nullopt rather than the rows read so far, so callers can tell unreadable
    // tables apart from an empty list.
    if (s.failed() || tv::db::LogDBErrors(con, "cWalletOwner:LoadWalletOwners->"))
        return std::nullopt;
    return owners;
}
