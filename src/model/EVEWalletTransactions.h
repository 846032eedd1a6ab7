#pragma once
// The wallet transactions as a whole: the import of the personal wallet and the seven
// corporation divisions from the EVE API, page by page back in time, and the plain queries
// over the stored rows.

#include "db/Database.h"
#include "model/EVEWalletTransaction.h"
#include "model/WalletImportCommon.h"
#include "model/WalletStatistics.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct cWalletOwner;
class cEVEWalletTransactions;

// The store step of one page of transactions, whichever source read its rows: the reader
// fills Row with a row's own columns and calls Store() for each. The owner's columns are set
// here (for a corporation the reader gives CharacterID and CharacterName). Store() skips a
// row already stored and one the import filter excludes, fills the derived columns (item
// groups, station places, the sales tax of a sale whose journal entries came first) and
// reports the row to the importer's WTCount. The caller holds the page's transaction.
class cWTPageStore final : public tv::model::cWalletPageTally
{
public:
    cWTPageStore(cEVEWalletTransactions& importer, tv::db::Connection& con, const cWalletOwner& owner, int charOrCorp,
                 int accountKey);
    cEVEWalletTransaction Row;
    void Store();

private:
    cEVEWalletTransactions& m_importer;
    int m_filter;
};

class cEVEWalletTransactions final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEWalletTransactions(tv::db::Connection* con = nullptr) : m_con(con) {}

    // Progress: Start, Wallet (the account key now downloaded), Page (its number in the
    // walk), Row (its number within the page).
    cProgressHandler WTCount;

    // Where the transactions' pages come from.
    static const tv::model::cWalletWalkKind& WalkKind();
    // The personal wallet of the character; false without a character key (or an internal
    // failure). A page that fails ends the walk and is reported (LastWalk).
    bool GetWalletTransactionCharXML(const cWalletOwner& owner);
    // The seven corporation divisions; false without a corporation key.
    bool GetWalletTransactionCorpXML(const cWalletOwner& owner);
    // How the walks of the last download ended (every division for a corporation).
    bool LastDownloadFailed() const { return m_download.Failed(); }
    // The server asked to stop sending requests (LastFailure says until when).
    bool LastDownloadStopped() const { return m_download.Stopped(); }
    int LastDownloadPages() const { return m_download.Pages(); }
    QString LastFailure() const { return m_download.Failure(); }

    // Stores the page's new transactions; the lowest transactionID of the page, -1 for an
    // empty rowset, 0 when the text is not XML or holds no rowset (rowsOut is then left
    // unchanged; otherwise it receives the number of rows). importOk (when given) turns
    // false when a row could not be stored.
    qint64 ParseXML(const cWalletOwner& owner, const QString& xml, int charOrCorp, int accountKey, int& rowsOut,
                    bool* importOk = nullptr, const pugi::xml_document* parsed = nullptr);

    // Deletes the account's rows; extraCondition (e.g. "AND characterID = 5") is appended.
    bool DeleteEVEWalletTransactionsForEVEUserID(int eveUserID, const QString& extraCondition = QString());

    // condition: an SQL text such as "WHERE CharacterID = 5" or empty; wtIgnore 0 selects
    // the normal rows, 1 the ignored ones, -1 both.
    int GetEVEWalletTransactionsCount(const QString& condition, int wtIgnore = 0);
    // The newest transaction time; the zero date when there is none.
    QDateTime GetNewestWTDate(const QString& condition, int wtIgnore = 0, const QString& extraTables = QString());
    // The rows as a statement ready to be stepped; an invalid statement after an error.
    tv::db::Statement GetEVEWalletTransactions(const QString& condition, const QString& orderBy = QString(),
                                               const QString& fields = QString(), const QString& fromClause = QString(),
                                               int wtIgnore = 0);

    // Sets (1) or clears (0) the "ignored" mark of every stored transaction.
    static bool SetIgnoreAll(tv::db::Connection& con, int ignore);

    // --- statistics for the reports ----------------------------------------------------------
    // key: an item type id (or group id), -1 any; type: 1 sale, 2 purchase, -1 both;
    // condition: an SQL condition without "WHERE" (the character selection), may be empty;
    // pastDays: -1 no limit, else from the start of the local day pastDays days ago; wtIgnore:
    // 0 the normal rows, 1 the ignored ones. Amounts are exact: averages and medians are
    // rounded half away from zero to 1/10000 ISK. A failure gives 0 (or an invalid
    // statement) and is logged.
    qint64 GetWTItemCount(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    qint64 GetWTItemGroupCount(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    qint64 GetWTItemTransactionCount(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    Money GetWTItemPriceHigh(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    Money GetWTItemPriceLow(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    // The price of the newest transaction (the highest row id among equal times).
    Money GetWTItemPriceLast(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    // The mean of the unit prices.
    Money GetWTItemPriceAverageTrans(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    // The quantity-weighted mean price.
    Money GetWTItemPriceAverageItem(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    // The median of the unit prices, each transaction counted once.
    Money GetWTItemPriceMedian(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    Money GetWTItemTotal(int key, int type, const QString& condition, int pastDays, int wtIgnore);
    Money GetWTItemGroupTotal(int group, int type, const QString& condition, int wtIgnore);
    // Distinct item types (groups) traded; characterID -1 any.
    qint64 GetWTItemCountDistinct(int type, int characterID, const QString& condition, int wtIgnore);
    qint64 GetWTItemGroupCountDistinct(int type, int characterID, const QString& condition, int wtIgnore);
    // Top n by turnover: (client name or id, count, total) ordered by the total, highest first.
    tv::db::Statement GetWTCustomerTopRS(int type, int n, const QString& condition, int wtIgnore);
    tv::db::Statement GetWTItemTopRS(int type, int n, const QString& condition, int wtIgnore);
    tv::db::Statement GetWTGroupTopRS(int type, int n, const QString& condition, int wtIgnore);
    tv::db::Statement GetWTRegionTopRS(int type, int n, const QString& condition, int wtIgnore);
    tv::db::Statement GetWTSolarSystemTopRS(int type, int n, const QString& condition, int wtIgnore);
    tv::db::Statement GetWTStationTopRS(int type, int n, const QString& condition, int wtIgnore);
    // (typeID, typeName) of the item types traded, names trimmed.
    tv::db::Statement GetWTItemTypeIDsDistinctRS(int type, int characterID, const QString& condition, int wtIgnore);
    // Every figure of an item-profit row for every item type traded under the condition, from
    // one pass over the matching rows (no per-type statements), ordered by type id; equal,
    // figure by figure, to the single operations above.
    std::vector<tv::model::cWTItemFigures> GetWTItemFigures(const QString& condition, int pastDays, int wtIgnore);
    // The same per item group (the groupID of the rows; typeID holds the group id, typeName
    // the group's name), equal to the single group operations.
    std::vector<tv::model::cWTItemFigures> GetWTGroupFigures(const QString& condition, int pastDays, int wtIgnore);

private:
    friend class cWTPageStore;
    std::vector<tv::model::cWTItemFigures> figuresBy(const char* tag, bool byGroup, const QString& condition, int pastDays,
                                                     int wtIgnore);
    std::optional<qint64> statScalar(const char* tag, const QString& sql);
    Money statAverage(const char* tag, const QString& sumExpr, const QString& countExpr, const QString& where);
    tv::db::Statement statTopList(const char* tag, const char* column, const char* countName, int type, int n,
                                  const QString& condition, int wtIgnore);
    qint64 statCountDistinct(const char* tag, const char* column, int type, int characterID, const QString& condition,
                             int wtIgnore);
    tv::model::cWalletPages pages(const cWalletOwner& owner);
    tv::db::Connection* m_con;
    std::unique_ptr<tv::model::cStaticLookupCache> m_lookup;
    tv::model::cWalletDownload m_download;
};
