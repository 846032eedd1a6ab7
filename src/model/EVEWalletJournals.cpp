/*
 * Imports wallet journal pages and answers queries on the stored journal. pages() gives m_download
 * a callback that runs ParseXML, which reads each row element into a cWJPageStore's reused Row and
 * calls Store(). Store() builds the unique key, checks for a duplicate and inserts new entries.
 * Each stored entry raises OnStored, which calls HandOverSalesTax to pair a sale's
 * market-transaction entry with the tax entry that has the next reference id, whichever of the two
 * is stored first. SalesTaxOfSale makes the same pairing in SQL for sales stored afterwards, and
 * the query methods build their SQL from condition text supplied by the caller.
 */
#include "model/EVEWalletJournals.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/DateTime.h"
#include "model/EVEWalletJournal.h"
#include "model/EVEWalletTransaction.h"
#include "model/ImportPages.h"
#include "model/WalletOwner.h"

#include <exception>
#include <optional>

using tv::db::Connection;
using tv::db::Statement;

namespace {

QString spaced(const QString& condition)
{
    // A blank condition adds nothing. Any other condition gets one leading space so it can be
    // appended straight after a table name.
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

Money absolute(Money m)
{
    // The tax is handed over as a magnitude, whatever the sign of the journal amount.
    return m < Money() ? -m : m;
}

} // namespace

tv::model::cWalletPages cEVEWalletJournals::pages(const cWalletOwner& owner)
{
    // The callback captures owner by reference, so the returned cWalletPages must not be used
    // after that owner is gone.
    return {m_con, WJCount, [this, &owner](const QString& xml, const pugi::xml_document* doc, tv::model::Owner whose, int walletID, int& rows, bool& ok) {
                return ParseXML(owner, xml, tv::model::Stored(whose), walletID, rows, &ok, doc);
            },
            &tv::model::JournalPage, "refID"};
}

const tv::model::cWalletWalkKind& cEVEWalletJournals::WalkKind()
{
    static const tv::model::cWalletWalkKind kind{
        {"cEVEWalletJournals", "cEVEWalletJournals:GetWalletJournalCharXML->", "cEVEWalletJournals:GetWalletJournalCorpXML->",
         "/char/WalletJournal.xml.aspx", "/corp/WalletJournal.xml.aspx", tv::api::QueryType::CharJournal,
         tv::api::QueryType::CorpJournal},
        true};
    return kind;
}

bool cEVEWalletJournals::GetWalletJournalCharXML(const cWalletOwner& owner)
{
    return m_download.Download(pages(owner), owner, tv::model::Owner::Character, WalkKind());
}

bool cEVEWalletJournals::GetWalletJournalCorpXML(const cWalletOwner& owner)
{
    return m_download.Download(pages(owner), owner, tv::model::Owner::Corporation, WalkKind());
}

cWJPageStore::cWJPageStore(cEVEWalletJournals& importer, Connection& con, const cWalletOwner& owner, int charOrCorp,
                           int walletID)
    // The unary plus keeps the planner on the key index: without it the character index
    // (characterID, CharOrCorp) looks as good and every row would scan the owner's history.
    : cWalletPageTally(con, QStringLiteral(
          "SELECT COUNT(ID) AS RecCount FROM mvnav_tWalletJournal WHERE refIDUnique = ? AND CharOrCorp = ? AND +WalletID = ? AND +characterID = ?;")),
      Row(&con), m_importer(importer)
{
    // The owner's columns are set once per page. ParseXML overwrites only the entry's own columns
    // for each row, so these values carry across every row of the page.
    cEVEWalletJournal& wj = Row;
    wj.OnStored = [&importer](const cEVEWalletJournal& e) { importer.HandOverSalesTax(e); };
    // Every row of the page shares one import time, the tally's m_nowText.
    wj.DateImported = tv::FromSqlText(m_nowText);
    wj.EVEUserID = owner.EVEUserID;
    wj.CharOrCorp = charOrCorp;
    wj.WalletID = walletID;
    wj.HexID = owner.HexID();
    // A corporation wallet puts the corporation into both the character columns and the corp
    // columns. A character's rows carry corpID -1.
    if (tv::model::OwnerOf(charOrCorp) == tv::model::Owner::Character) {
        wj.characterID = int(owner.EVECharID);
        wj.characterName = owner.EVECharName;
        wj.corpID = -1;
    } else {
        wj.characterID = int(owner.EVECorpID);
        wj.characterName = owner.EVECorpName;
        wj.corpID = int(owner.EVECorpID);
        wj.corpName = owner.EVECorpName;
    }
}

void cWJPageStore::Store()
{
    constexpr const char* tag = "cEVEWalletJournals:ParseXML->";
    cEVEWalletJournal& wj = Row;
    count(wj.refID);
    // Row is reused, so the ID assigned by the previous insert is cleared.
    wj.ID = 0;
    wj.refIDUnique = cEVEWalletJournal::MakeRefIDUnique(wj.journalDateTimeStr, wj.refID);
    // The duplicate check matches the key, the owner kind, the wallet and the character. The same
    // entry seen through another wallet or character is therefore still stored.
    m_dup.bind(1, wj.refIDUnique).bind(2, wj.CharOrCorp).bind(3, wj.WalletID).bind(4, wj.characterID);
    // The date value is only written, so its text is made without a QDateTime.
    if (isNew(tag))
        written(wj.Insert(tv::model::StoredDateText(wj.journalDateTimeStr), m_nowText));
    m_importer.WJCount(cProgress::Kind::Row, Rows());
}

qint64 cEVEWalletJournals::ParseXML(const cWalletOwner& owner, const QString& xml, int charOrCorp, int walletID,
                                    int& rowsOut, bool* importOk, const pugi::xml_document* parsed)
{
    constexpr const char* tag = "cEVEWalletJournals:ParseXML->";
    Trace(tag, charOrCorp, walletID);
    Connection* c = tv::model::WalletConnection(m_con);
    // A missing or closed connection returns 0, the same result as text that is not XML, and
    // leaves rowsOut unchanged.
    if (!c || !c->isOpen())
        return 0;
    pugi::xml_document own;
    // own must stay alive while rowset is in use, since the rowset may point into it.
    const pugi::xml_node rowset = tv::model::WalletPageRowset(xml, parsed, own, tag);
    if (!rowset)
        return 0;

    cWJPageStore page(*this, *c, owner, charOrCorp, walletID);
    cEVEWalletJournal& wj = page.Row;
    for (pugi::xml_node row = rowset.first_child(); row; row = row.next_sibling()) {
        // Nodes that are not elements, such as text or comments between rows, are skipped.
        if (row.type() != pugi::node_element)
            continue;
        // In the order of the page's attributes.
        tv::model::cRowAttributes a(row);
        // Each row overwrites every one of the entry's own columns, so no value carries over from
        // the previous row.
        wj.journalDateTimeStr = a.text("date");
        wj.refID = tv::model::ReadInt64(a("refID"));
        wj.refTypeID = tv::model::ReadInt32(a("refTypeID"));
        wj.ownerName1 = a.text("ownerName1");
        wj.ownerID1 = tv::model::ReadInt32(a("ownerID1"));
        wj.ownerName2 = a.text("ownerName2");
        wj.ownerID2 = tv::model::ReadInt32(a("ownerID2"));
        wj.argName1 = a.text("argName1");
        wj.argID1 = tv::model::ReadInt32(a("argID1"));
        wj.amount = tv::model::ReadMoney(a("amount"));
        wj.balance = tv::model::ReadMoney(a("balance"));
        wj.reason = a.text("reason");
        page.Store();
        // The page goes back whole: the rows after a failed one need not be tried.
        if (!page.AllStored())
            break;
    }
    // rowsOut and importOk reflect only the rows handled before any break.
    rowsOut = page.Rows();
    if (importOk)
        *importOk = page.AllStored();
    return page.Lowest();
}

namespace {

// What the hand-over needs of the entry with a unique key (the first such row).
struct PairEntry {
    int refTypeID = 0;
    QString argName1;
    Money amount;
};

// Reads only the three columns the hand-over needs, instead of a full row, for each stored entry
// that triggers a lookup.
std::optional<PairEntry> findEntry(Connection& c, const QString& refIDUnique)
{
    constexpr const char* tag = "cEVEWalletJournal:LoadByRefIDUnique->";
    Trace(tag, refIDUnique);
    Statement& s = c.cached(QStringLiteral("SELECT refTypeID, argName1, amount FROM mvnav_tWalletJournal WHERE refIDUnique = ? LIMIT 1;"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(c, tag);
        return std::nullopt;
    }
    s.bind(1, refIDUnique);
    std::optional<PairEntry> found;
    if (s.step())
        found = PairEntry{s.integer(0), s.text(1), s.money(2)};
    // The cached statement is rewound so the next lookup can bind it again; errors are checked
    // after the rewind.
    s.rewind();
    if (tv::db::LogDBErrors(c, tag))
        return std::nullopt;
    return found;
}

} // namespace

void cEVEWalletJournals::HandOverSalesTax(const cEVEWalletJournal& stored)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return;
    // For a sale, the lookup goes forward. A sale with refID 1000 pairs with the entry whose key
    // is the same second's digits followed by 1001. That entry's amount becomes the tax of the
    // transaction named in the sale's argName1.
    if (stored.refTypeID == tv::model::Stored(tv::model::RefType::MarketTransaction)) {
        // The tax entry follows its sale with the next reference id at the same second.
        if (const auto tax = findEntry(*c, cEVEWalletJournal::MakeRefIDUnique(stored.journalDateTimeStr, stored.refID + 1)))
            cEVEWalletTransaction(c).ApplySalesTax(tv::model::ReadInt64(stored.argName1), absolute(tax->amount));
        return;
    }
    // A tax entry stored after its sale (a later download, or a page listing the older
    // entry first) still reaches the sale.
    const auto sale = findEntry(*c, cEVEWalletJournal::MakeRefIDUnique(stored.journalDateTimeStr, stored.refID - 1));
    if (sale && sale->refTypeID == tv::model::Stored(tv::model::RefType::MarketTransaction))
        cEVEWalletTransaction(c).ApplySalesTax(tv::model::ReadInt64(sale->argName1), absolute(stored.amount));
}

std::optional<Money> cEVEWalletJournals::SalesTaxOfSale(Connection& c, const QString& saleDateText, qint64 transactionID)
{
    constexpr const char* tag = "cEVEWalletJournals:SalesTaxOfSale->";
    // The unique key of an entry is its date's digits followed by its reference id.
    const QString datePrefix = cEVEWalletJournal::MakeRefIDUnique(saleDateText, 0).chopped(1);
    Statement& s = c.cached(QStringLiteral(
        "SELECT t.amount FROM mvnav_tWalletJournal s JOIN mvnav_tWalletJournal t ON t.refIDUnique = ? || (s.refID + 1) "
        "WHERE s.journalDateTime = ? AND s.refTypeID = 2 AND CAST(s.argName1 AS INTEGER) = ? LIMIT 1;"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(c, tag);
        return std::nullopt;
    }
    // The date must be bound in the same stored text form as the journalDateTime column, or no
    // sale matches.
    s.bind(1, datePrefix).bind(2, tv::model::StoredDateText(saleDateText)).bind(3, transactionID);
    std::optional<Money> tax;
    if (s.step())
        tax = absolute(s.money(0));
    s.rewind();
    if (tv::db::LogDBErrors(c, tag))
        return std::nullopt;
    return tax;
}

int cEVEWalletJournals::GetEVEWalletJournalsCount(const QString& condition)
{
    constexpr const char* tag = "cEVEWalletJournals:GetEVEWalletJournalsCount->";
    Trace(tag, condition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    // The condition is pasted into the SQL as it is, so it must carry its own WHERE. A logged
    // error or a missing value gives 0.
    const auto n = c->scalarInt(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tWalletJournal") + spaced(condition)
                                + QStringLiteral(";"));
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(n.value_or(0));
}

QDateTime cEVEWalletJournals::GetNewestWJDate(const QString& condition)
{
    constexpr const char* tag = "cEVEWalletJournals:GetNewestWJDate->";
    Trace(tag, condition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return tv::ZeroDate();
    // A new statement is prepared for each call because the condition varies. A logged error gives
    // the zero date.
    Statement s = c->prepare(QStringLiteral("SELECT MAX(journalDateTime) AS DateLastOrder FROM mvnav_tWalletJournal")
                             + spaced(condition) + QStringLiteral(";"));
    QDateTime result = tv::ZeroDate();
    if (s.step())
        result = s.dateTime(0);
    if (tv::db::LogDBErrors(*c, tag))
        return tv::ZeroDate();
    return result;
}

Money cEVEWalletJournals::GetWJTotalByRefType(int refTypeID, const QString& extraCondition)
{
    constexpr const char* tag = "cEVEWalletJournals:GetWJTotalByRefType->";
    Trace(tag, refTypeID, extraCondition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Money();
    // refTypeID is formatted into the text. extraCondition is joined with AND, so it must not
    // start with WHERE.
    QString sql = QStringLiteral("SELECT SUM(amount) AS Total FROM mvnav_tWalletJournal WHERE refTypeID = %1").arg(refTypeID);
    if (!extraCondition.trimmed().isEmpty())
        sql += QStringLiteral(" AND ") + extraCondition.trimmed();
    // The sum is read as an integer count of Money units; a missing value gives 0 through
    // value_or.
    const auto total = c->scalarInt(sql + QStringLiteral(";"));
    if (tv::db::LogDBErrors(*c, tag))
        return Money();
    return Money::fromUnits(total.value_or(0));
}

tv::db::Statement cEVEWalletJournals::GetEVEWalletJournals(const QString& condition, const QString& orderBy,
                                                           const QString& fields, const QString& fromClause)
{
    constexpr const char* tag = "cEVEWalletJournalsRS:GetEVEWalletJournals->";
    Trace(tag, condition, orderBy, fields, fromClause);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Statement();
    // Blank fields select every column, and a blank from-clause uses the journal table. The caller
    // steps the returned statement; an empty Statement means a failure.
    const QString sql = QStringLiteral("SELECT ") + (fields.trimmed().isEmpty() ? QStringLiteral("*") : fields.trimmed())
                        + QStringLiteral(" FROM ")
                        + (fromClause.trimmed().isEmpty() ? QStringLiteral("mvnav_tWalletJournal") : fromClause.trimmed())
                        + spaced(condition) + spaced(orderBy) + QStringLiteral(";");
    Statement s = c->prepare(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return Statement();
    return s;
}

bool cEVEWalletJournals::DeleteEVEWalletJournalsForEVEUserID(int eveUserID, const QString& extraCondition)
{
    constexpr const char* tag = "cEVEWalletJournals:DeleteEVEWalletJournalsForEVEUserID->";
    Trace(tag, eveUserID, extraCondition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // extraCondition follows the user filter directly, so it must begin with AND or another
    // continuation.
    const QString sql = QStringLiteral("DELETE FROM mvnav_tWalletJournal WHERE EVEUserID = %1%2;").arg(eveUserID).arg(spaced(extraCondition));
    const bool ok = c->exec(sql);
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, sql);
    return !tv::db::LogDBErrors(*c, tag) && ok;
}
