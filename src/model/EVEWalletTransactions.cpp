/*
 * Imports the market transactions of the EVE API's wallet pages into mvnav_tWalletTransactions and
 * answers the plain queries over the stored rows. A download hands m_download the page callbacks
 * from pages(), whose parse step is ParseXML. ParseXML reads each element of a page's rowset into
 * the Row of one cWTPageStore and calls Store(), which tests for a duplicate, applies the import
 * filter, fills the looked-up and tax columns and inserts. The first page store creates the
 * importer's static lookup cache, and later pages reuse it. The query methods build their SQL from
 * caller texts through spaced() and ignoreFilter().
 */
#include "model/EVEWalletTransactions.h"

#include "api/ApiSettings.h"
#include "api/EVEAPICore.h"
#include "api/XMLUtil.h"
#include "core/AppLog.h"
#include "core/Settings.h"
#include "core/UserInterface.h"
#include "db/DBLog.h"
#include "db/DateTime.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransaction.h"
#include "model/ImportPages.h"
#include "model/WalletOwner.h"

#include <cstring>
#include <exception>

using tv::db::Connection;
using tv::db::Statement;

namespace {

// A condition given by a caller, with a leading blank.
QString spaced(const QString& condition)
{
    // A blank-only condition gives an empty string rather than a lone blank, so the SQL stays
    // unchanged.
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

// Adds the WTIgnore test to a caller's condition. Such a condition must begin with WHERE, because
// the test is joined to it with AND. For example, "WHERE CharacterID = 5" with wtIgnore 0 gives "
// WHERE CharacterID = 5 AND WTIgnore = 0", and an empty condition with 1 gives " WHERE WTIgnore =
// 1".
QString ignoreFilter(const QString& condition, int wtIgnore)
{
    // -1: ignored and normal rows alike (the item chart and price history show both).
    if (wtIgnore < 0)
        return condition.trimmed().isEmpty() ? QString() : spaced(condition);
    // Every non-zero value other than a negative one selects the ignored rows, so 2 acts like 1.
    const int n = wtIgnore != 0 ? 1 : 0;
    if (condition.trimmed().isEmpty())
        return QStringLiteral(" WHERE WTIgnore = %1").arg(n);
    return spaced(condition) + QStringLiteral(" AND WTIgnore = %1").arg(n);
}

// Read once per cWTPageStore, so a change to the setting during a page takes effect only on the
// next page.
int importFilter()
{
    return tv::core::Settings().WTImportFilter;
}

} // namespace

// Has no WHERE clause, so the mark changes on every stored transaction of every account.
bool cEVEWalletTransactions::SetIgnoreAll(tv::db::Connection& con, int ignore)
{
    Trace("cEVEWalletTransactions:SetIgnoreAll->", ignore);
    tv::db::Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tWalletTransactions SET WTIgnore = ?;"));
    // Any non-zero argument is stored as 1.
    s.bind(1, ignore != 0 ? 1 : 0);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    // True only when exec succeeded and LogDBErrors found no error on the connection.
    return !tv::db::LogDBErrors(con, "cEVEWalletTransactions:SetIgnoreAll->") && ok;
}

// The parse callback captures owner by reference, so the returned pages must not outlive the
// owner. The calls below use them within the same Download call. The callback turns the owner enum
// into its stored number before calling ParseXML.
tv::model::cWalletPages cEVEWalletTransactions::pages(const cWalletOwner& owner)
{
    return {m_con, WTCount, [this, &owner](const QString& xml, const pugi::xml_document* doc, tv::model::Owner whose, int walletID, int& rows, bool& ok) {
                return ParseXML(owner, xml, tv::model::Stored(whose), walletID, rows, &ok, doc);
            },
            &tv::model::TransactionsPage, "transactionID"};
}

const tv::model::cWalletWalkKind& cEVEWalletTransactions::WalkKind()
{
    // A function-local static, built on the first call and shared by the character and corporation
    // walks.
    static const tv::model::cWalletWalkKind kind{
        {"cEVEWalletTransactions", "cEVEWalletTransactionUtil:GetWalletTransactionCharXML->",
         "cEVEWalletTransactionUtil:GetWalletTransactionCorpXML->", "/char/WalletTransactions.xml.aspx",
         "/corp/WalletTransactions.xml.aspx", tv::api::QueryType::CharTransactions, tv::api::QueryType::CorpTransactions},
        false};
    return kind;
}

bool cEVEWalletTransactions::GetWalletTransactionCharXML(const cWalletOwner& owner)
{
    // The two walks differ only in the Owner value, which picks the character or corporation path
    // of WalkKind.
    return m_download.Download(pages(owner), owner, tv::model::Owner::Character, WalkKind());
}

bool cEVEWalletTransactions::GetWalletTransactionCorpXML(const cWalletOwner& owner)
{
    return m_download.Download(pages(owner), owner, tv::model::Owner::Corporation, WalkKind());
}

// The duplicate query keys on transactionID, CharOrCorp and TransactionType together. A character
// copy and a corporation copy of one transaction are therefore both stored, as are a sale and a
// purchase with the same id.
cWTPageStore::cWTPageStore(cEVEWalletTransactions& importer, Connection& con, const cWalletOwner& owner, int charOrCorp,
                           int accountKey)
    : cWalletPageTally(con, QStringLiteral(
          "SELECT COUNT(ID) AS RecCount FROM mvnav_tWalletTransactions WHERE transactionID = ? AND CharOrCorp = ? AND TransactionType = ?;")),
      Row(&con), m_importer(importer), m_filter(importFilter())
{
    using tv::model::Stored;
    if (!importer.m_lookup)
        importer.m_lookup = std::make_unique<tv::model::cStaticLookupCache>(con);
    // DateImported is taken from the same m_nowText that Store() passes to Insert, so the field
    // and the written text agree.
    Row.DateImported = tv::FromSqlText(m_nowText);
    Row.HexID = owner.HexID();
    Row.EVEUserID = owner.EVEUserID;
    Row.WalletID = accountKey;
    // Only a character page fixes the character columns here; a corporation page leaves
    // CharacterID and CharacterName for ParseXML to fill per row, and stores CorpID.
    if (tv::model::OwnerOf(charOrCorp) == tv::model::Owner::Character) {
        Row.CharacterID = int(owner.EVECharID);
        Row.CharacterName = owner.EVECharName;
        Row.CharOrCorp = Stored(tv::model::Owner::Character);
        Row.CorpID = -1;
    } else {
        Row.CharOrCorp = Stored(tv::model::Owner::Corporation);
        Row.CorpID = int(owner.EVECorpID);
        Row.CorpName = owner.EVECorpName;
    }
}

void cWTPageStore::Store()
{
    constexpr const char* tag = "cEVEWalletTransactions:ParseXML->";
    using tv::model::Stored;
    using tv::model::TransactionFilter;
    using tv::model::TransactionFor;
    using tv::model::TransactionKind;
    cEVEWalletTransaction& wt = Row;
    // The id goes to the tally before the duplicate and filter tests, so rows that are skipped are
    // counted too.
    count(wt.TransactionID);
    // Row is reused for every row of the page, so the columns that the reader does not set are
    // reset here. Without this, a previous row's ID, tax or ignore mark would carry into the next
    // insert.
    wt.ID = 0;
    wt.SalesTax = Money();
    wt.WTIgnore = 0;

    m_dup.bind(1, wt.TransactionID).bind(2, wt.CharOrCorp).bind(3, wt.TransactionType);
    if (isNew(tag)) {
        // Setting All stores every new row, PersonalOnly only personal ones and CorporationOnly
        // only corporation ones. A new row that the filter excludes is neither inserted nor
        // reported as written.
        const bool wanted = m_filter == Stored(TransactionFilter::All)
                            || (m_filter == Stored(TransactionFilter::PersonalOnly) && wt.TransactionFor == Stored(TransactionFor::Personal))
                            || (m_filter == Stored(TransactionFilter::CorporationOnly)
                                && wt.TransactionFor == Stored(TransactionFor::Corporation));
        if (wanted) {
            tv::model::cStaticLookupCache& lookup = *m_importer.m_lookup;
            std::tie(wt.SolarSystemID, wt.RegionID) = lookup.StationPlace(wt.StationID);
            std::tie(wt.GroupID, wt.MarketGroupID) = lookup.TypeGroups(wt.TypeID);
            // The date value is only written, so its text is made without a QDateTime.
            const QString dateText = tv::model::StoredDateText(wt.TransactionDateTimeStr);
            // A sale whose journal entries came first (an earlier run, a failed page)
            // takes its tax from them now.
            if (wt.TransactionType == Stored(TransactionKind::Sell)) {
                // With no matching journal tax, SalesTax stays at the zero set above.
                if (const auto tax = cEVEWalletJournals::SalesTaxOfSale(m_con, wt.TransactionDateTimeStr, wt.TransactionID))
                    wt.SalesTax = *tax;
            }
            // The insert result goes to the tally, which feeds AllStored() in ParseXML.
            written(wt.Insert(dateText, m_nowText));
        }
    }
    // Progress is reported for every row read, whether it was stored or skipped.
    m_importer.WTCount(cProgress::Kind::Row, Rows());
}

qint64 cEVEWalletTransactions::ParseXML(const cWalletOwner& owner, const QString& xml, int charOrCorp, int accountKey,
                                        int& rowsOut, bool* importOk, const pugi::xml_document* parsed)
{
    constexpr const char* tag = "cEVEWalletTransactions:ParseXML->";
    Trace(tag, charOrCorp, accountKey);
    // With no open connection, or no rowset found below, it returns 0 before rowsOut is touched.
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c || !c->isOpen())
        return 0;
    pugi::xml_document own;
    const pugi::xml_node rowset = tv::model::WalletPageRowset(xml, parsed, own, tag);
    if (!rowset)
        return 0;

    using tv::model::Stored;
    using tv::model::TransactionFor;
    using tv::model::TransactionKind;
    // Only corporation pages carry characterID and characterName per row.
    const bool corp = tv::model::OwnerOf(charOrCorp) == tv::model::Owner::Corporation;
    cWTPageStore page(*this, *c, owner, charOrCorp, accountKey);
    cEVEWalletTransaction& wt = page.Row;
    for (pugi::xml_node row = rowset.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        // In the order of the page's attributes.
        tv::model::cRowAttributes a(row);
        wt.TransactionDateTimeStr = a.text("transactionDateTime");
        wt.TransactionID = tv::model::ReadInt64(a("transactionID"));
        wt.Quantity = tv::model::ReadInt32(a("quantity"));
        wt.TypeID = tv::model::ReadInt32(a("typeID"));
        wt.Price = tv::model::ReadMoney(a("price"));
        wt.ClientID = tv::model::ReadInt32(a("clientID"));
        wt.ClientName = a.text("clientName");
        if (corp) {
            wt.CharacterID = tv::model::ReadInt32(a("characterID"));
            wt.CharacterName = a.text("characterName");
        }
        wt.StationID = tv::model::ReadInt32(a("stationID"));
        // The compare ignores case, and any value other than "buy" (including a missing one) is
        // stored as a sale.
        wt.TransactionType = Stored(qstricmp(a("transactionType"), "buy") == 0 ? TransactionKind::Buy : TransactionKind::Sell);
        // This compare is case-sensitive, and anything other than "corporation" counts as
        // personal.
        wt.TransactionFor = Stored(std::strcmp(a("transactionFor"), "corporation") == 0 ? TransactionFor::Corporation
                                                                                           : TransactionFor::Personal);
        page.Store();
        // The page goes back whole: the rows after a failed one need not be tried.
        if (!page.AllStored())
            break;
    }
    // The count of rows the tally saw, including rows skipped as duplicates or by the filter.
    rowsOut = page.Rows();
    if (importOk)
        *importOk = page.AllStored();
    return page.Lowest();
}

// Returns true in every case, even without a connection or when the delete fails; errors are only
// logged. extraCondition is appended after "EVEUserID = n", so it must start with AND or OR.
bool cEVEWalletTransactions::DeleteEVEWalletTransactionsForEVEUserID(int eveUserID, const QString& extraCondition)
{
    constexpr const char* tag = "cEVEWalletTransactions:DeleteEVEWalletTransactionsForEVEUserID->";
    Trace(tag, eveUserID, extraCondition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return true;
    const QString sql = QStringLiteral("DELETE FROM mvnav_tWalletTransactions WHERE EVEUserID = %1%2;")
                            .arg(eveUserID)
                            .arg(spaced(extraCondition));
    if (c->exec(sql))
        WriteLog(cAppLog::DBDeleteRecord, sql);
    tv::db::LogDBErrors(*c, tag);
    return true;
}

// Gives 0 both when there is no connection and after a logged database error, so a failure looks
// the same as an empty table.
int cEVEWalletTransactions::GetEVEWalletTransactionsCount(const QString& condition, int wtIgnore)
{
    constexpr const char* tag = "cEVEWalletTransactions:GetEVEWalletTransactionsCount->";
    Trace(tag, condition, wtIgnore);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    const auto n = c->scalarInt(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tWalletTransactions")
                                + ignoreFilter(condition, wtIgnore) + QStringLiteral(";"));
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(n.value_or(0));
}

// The extra tables are joined with a comma, which makes a cross join, so the condition must hold
// the join terms. With no rows, MAX gives NULL; with a failed step or an error, the zero date is
// returned.
QDateTime cEVEWalletTransactions::GetNewestWTDate(const QString& condition, int wtIgnore, const QString& extraTables)
{
    constexpr const char* tag = "cEVEWalletTransactions:GetNewestWTDate->";
    Trace(tag, condition, wtIgnore, extraTables);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return tv::ZeroDate();
    QString sql = QStringLiteral("SELECT MAX(TransactionDateTime) AS DateLastOrder FROM mvnav_tWalletTransactions");
    if (!extraTables.trimmed().isEmpty())
        sql += QStringLiteral(", ") + extraTables.trimmed();
    sql += ignoreFilter(condition, wtIgnore) + QStringLiteral(";");
    Statement s = c->prepare(sql);
    QDateTime result = tv::ZeroDate();
    if (s.step())
        result = s.dateTime(0);
    if (tv::db::LogDBErrors(*c, tag))
        return tv::ZeroDate();
    return result;
}

// fromClause replaces the table name entirely, and orderBy is appended with only a blank in front,
// so it must include "ORDER BY". The statement is returned unstepped for the caller to walk.
tv::db::Statement cEVEWalletTransactions::GetEVEWalletTransactions(const QString& condition, const QString& orderBy,
                                                                   const QString& fields, const QString& fromClause,
                                                                   int wtIgnore)
{
    constexpr const char* tag = "cEVEWalletTransactionsRS:GetEVEWalletTransactions->";
    Trace(tag, condition, orderBy, fields, fromClause, wtIgnore);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Statement();
    QString sql = QStringLiteral("SELECT ") + (fields.trimmed().isEmpty() ? QStringLiteral("*") : fields.trimmed())
                  + QStringLiteral(" FROM ")
                  + (fromClause.trimmed().isEmpty() ? QStringLiteral("mvnav_tWalletTransactions") : fromClause.trimmed())
                  + ignoreFilter(condition, wtIgnore) + spaced(orderBy) + QStringLiteral(";");
    Statement s = c->prepare(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return Statement();
    return s;
}
