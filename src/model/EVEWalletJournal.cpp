#include "model/EVEWalletJournal.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/WalletImportCommon.h"

using tv::db::Connection;
using tv::db::Statement;

namespace {

constexpr const char* InsertSql =
    "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, ownerName1, "
    "ownerID1, ownerName2, ownerID2, argName1, argID1, amount, balance, reason, DateImported, EVEUserID, CharOrCorp, "
    "characterID, characterName, WalletID, corpID, corpName, HexID) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* UpdateSql =
    "UPDATE mvnav_tWalletJournal SET journalDateTimeStr = ?, journalDateTime = ?, refID = ?, refIDUnique = ?, "
    "refTypeID = ?, ownerName1 = ?, ownerID1 = ?, ownerName2 = ?, ownerID2 = ?, argName1 = ?, argID1 = ?, amount = ?, "
    "balance = ?, reason = ?, DateImported = ?, EVEUserID = ?, CharOrCorp = ?, characterName = ?, characterID = ?, "
    "WalletID = ?, corpID = ?, corpName = ?, HexID = ? WHERE ID = ?;";

} // namespace

QString cEVEWalletJournal::MakeRefIDUnique(const QDateTime& date, qint64 refID)
{
    const QDateTime d = date.isValid() ? date : tv::ZeroDate();
    return d.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(refID);
}

QString cEVEWalletJournal::MakeRefIDUnique(const QString& dateText, qint64 refID)
{
    // Building the key from the text avoids a local-time conversion per row.
    if (dateText.size() == 19 && dateText[4] == u'-' && dateText[7] == u'-' && dateText[10] == u' ' && dateText[13] == u':'
        && dateText[16] == u':') {
        QString key;
        key.reserve(14 + 20);
        for (QChar ch : dateText)
            if (ch.isDigit())
                key.append(ch);
        if (key.size() == 14)
            return key + QString::number(refID);
    }
    return MakeRefIDUnique(tv::FromSqlText(dateText), refID);
}

void cEVEWalletJournal::readRow(const Statement& s)
{
    ID = s.integer(QStringLiteral("ID"));
    journalDateTimeStr = s.text(QStringLiteral("journalDateTimeStr"));
    journalDateTime = s.dateTime(QStringLiteral("journalDateTime"));
    refID = s.int64(QStringLiteral("refID"));
    refIDUnique = s.text(QStringLiteral("refIDUnique"));
    refTypeID = s.integer(QStringLiteral("refTypeID"));
    ownerName1 = s.text(QStringLiteral("ownerName1"));
    ownerID1 = s.integer(QStringLiteral("ownerID1"));
    ownerName2 = s.text(QStringLiteral("ownerName2"));
    ownerID2 = s.integer(QStringLiteral("ownerID2"));
    argName1 = s.text(QStringLiteral("argName1"));
    argID1 = s.integer(QStringLiteral("argID1"));
    amount = s.money(QStringLiteral("amount"));
    balance = s.money(QStringLiteral("balance"));
    reason = s.text(QStringLiteral("reason"));
    DateImported = s.dateTime(QStringLiteral("DateImported"));
    EVEUserID = s.integer(QStringLiteral("EVEUserID"));
    CharOrCorp = s.integer(QStringLiteral("CharOrCorp"));
    characterID = s.integer(QStringLiteral("characterID"));
    characterName = s.text(QStringLiteral("characterName"));
    WalletID = s.integer(QStringLiteral("WalletID"));
    corpID = s.integer(QStringLiteral("corpID"));
    corpName = s.text(QStringLiteral("corpName"));
    HexID = s.text(QStringLiteral("HexID"));
}

bool cEVEWalletJournal::Load(qint64 id)
{
    constexpr const char* tag = "cEVEWalletJournal:Load->";
    Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(QStringLiteral("SELECT * FROM mvnav_tWalletJournal WHERE ID = ?;"));
    s.bind(1, id == -1 ? qint64(ID) : id);
    const bool found = s.step();
    if (found)
        readRow(s);
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return found;
}

bool cEVEWalletJournal::LoadByRefIDUnique(const QString& key)
{
    constexpr const char* tag = "cEVEWalletJournal:LoadByRefIDUnique->";
    Trace(tag, key);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement& s = c->cached(QStringLiteral("SELECT * FROM mvnav_tWalletJournal WHERE refIDUnique = ?;"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    s.bind(1, key.trimmed());
    const bool found = s.step();
    if (found)
        readRow(s);
    s.reset();
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return found;
}

bool cEVEWalletJournal::Save(bool isNew)
{
    constexpr const char* tag = "cEVEWalletJournal:Save->";
    Trace(tag, isNew);
    if (isNew)
        return Insert(tv::ToSqlText(journalDateTime), tv::ToSqlText(DateImported));
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(QString::fromLatin1(UpdateSql));
    // Each column receives its own value (the name column is listed before the id).
    s.bindAll(journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, ownerName1, ownerID1, ownerName2,
              ownerID2, argName1, argID1, amount, balance, reason, DateImported, EVEUserID, CharOrCorp, characterName,
              characterID, WalletID, corpID, corpName, HexID);
    s.bind(24, ID);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    if (tv::db::LogDBErrors(*c, tag) || !ok)
        return false;
    afterStore();
    return true;
}

bool cEVEWalletJournal::Insert(const QString& dateTimeText, const QString& importedText)
{
    constexpr const char* tag = "cEVEWalletJournal:Save->";
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    static const QString sql = QString::fromLatin1(InsertSql);
    Statement& s = c->cached(sql);
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    s.bindAll(journalDateTimeStr, dateTimeText, refID, refIDUnique, refTypeID, ownerName1, ownerID1, ownerName2, ownerID2,
              argName1, argID1, amount, balance, reason, importedText, EVEUserID, CharOrCorp, characterID, characterName,
              WalletID, corpID, corpName, HexID);
    const bool ok = s.exec();
    if (ok) {
        ID = int(c->lastInsertId());
        if (gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord)) {
            WriteLog(cAppLog::DBNewRecord, s.expandedSql());
            WriteLog(cAppLog::DBNewRecord, QStringLiteral(" ID: ") + QString::number(ID));
        }
    }
    s.reset();
    if (tv::db::LogDBErrors(*c, tag) || !ok)
        return false;
    afterStore();
    return true;
}

void cEVEWalletJournal::afterStore()
{
    if (OnStored)
        OnStored(*this);
    if (refTypeID == 2 && WJOnMarketTransaction)
        WJOnMarketTransaction(refID + 1, MakeRefIDUnique(journalDateTimeStr, refID + 1), tv::model::ReadInt64(argName1));
}

bool cEVEWalletJournal::Delete(qint64 id)
{
    constexpr const char* tag = "cEVEWalletJournal:Delete->";
    Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const qint64 key = id == -1 ? ID : id;
    Statement s = c->prepare(QStringLiteral("DELETE FROM mvnav_tWalletJournal WHERE ID = ?;"));
    s.bind(1, key);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(key));
    return !tv::db::LogDBErrors(*c, tag) && ok;
}
